#pragma once

#include "GalleryPage.h"

#include "app/DefaultSettingProvider.h"
#include "toolkit/Window.h"

#include <functional>

namespace nimbrel::gallery {

// The gallery's one window: the Panel "gallery" filling it, with its header,
// filled by the page.
class GalleryWindow : public Window {
public:
    GalleryWindow(const GalleryPage& page, GalleryArguments arguments);
    void BuildUi() override;
    // Shows the page's listener every message first; it answers whether it took it.
    intptr_t OnMessage(MessageId message, uintptr_t wParam, intptr_t lParam) override;

    // A page that hears the window's messages (the contacts store's change
    // notifications) sets its listener here while it builds.
    using MessageListener = std::function<bool(MessageId message, uintptr_t wParam, intptr_t lParam)>;
    void SetMessageListener(MessageListener listener) { m_listener = std::move(listener); }

private:
    const GalleryPage& m_page;
    GalleryArguments m_arguments;
    MessageListener m_listener;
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
