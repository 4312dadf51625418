#pragma once

#include "GalleryPage.h"

#include "app/DefaultSettingProvider.h"
#include "toolkit/Window.h"

namespace nimbrel::gallery {

// The gallery's one window: the Panel "gallery" filling it, with its header,
// filled by the page.
class GalleryWindow : public Window {
public:
    GalleryWindow(const GalleryPage& page, GalleryArguments arguments);
    void BuildUi() override;

private:
    const GalleryPage& m_page;
    GalleryArguments m_arguments;
};

// The built-in lines of a gallery run: the application's own, then the
// gallery's, then the page's, so the theme and "settings.ini" override all.
class GalleryDefaults : public IDefaultSettingProvider {
public:
    explicit GalleryDefaults(const GalleryPage& page);
    void AddDefaults(SettingsStore& store) override;

private:
    const GalleryPage& m_page;
    DefaultSettingProvider m_application;
};

// Feeds every line of a text of lines ("\n" between them) to the store.
void AddSettingsLines(SettingsStore& store, std::u16string_view lines);

}
