#pragma once

#include "theme/IDefaultSettingProvider.h"
#include "toolkit/ContainerPanel.h"
#include "toolkit/LightControl.h"
#include "toolkit/Window.h"

namespace nimbrel {

// A box that places itself by its "box" setting and paints its "background",
// or its "background.toggled" once a tap has toggled it.
class DemoBox : public LightControl {
public:
    DemoBox(WindowHandle owner, std::u16string_view name);

    int Paint(PaintContext& context, const Rect& clip) override;
    Rect OnPointerDown(int x, int y) override;
    Rect OnPointerUp(int x, int y) override;
    Rect OnPointerCancel(int x, int y) override;

    bool IsToggled() const { return m_toggled; }

private:
    bool m_toggled { false };
    bool m_pressed { false };
};

// A plain label drawing its "text" setting in its "font".
class DemoLabel : public LightControl {
public:
    DemoLabel(WindowHandle owner, std::u16string_view name);
    int Paint(PaintContext& context, const Rect& clip) override;
};

// The demo's window: "a" on its own, "b" and "c" inside the container
// "panel", and the label "title".
class DemoWindow : public Window {
public:
    DemoWindow();
    void BuildUi() override;
};

// The demo's built-in layout, which the program folder's "settings.ini" overrides.
class DemoDefaults : public IDefaultSettingProvider {
public:
    void AddDefaults(SettingsStore& store) override;
};

}
