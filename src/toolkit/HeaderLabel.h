#pragma once

#include "toolkit/ContainerPanel.h"

#include "platform/window/InputPanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel {

class MenuNode;
class Panel;

// The timer that refreshes the header clock, shared by every screen's header.
inline constexpr uintptr_t HeaderClockTimerId = 99546;
inline constexpr uint32_t HeaderClockPeriod = 6000;

// Where the header reads the phone's state, at every paint.
inline constexpr std::u16string_view PhoneStateKey = u"System\\State\\Phone";
inline constexpr std::u16string_view BatteryStateKey = u"System\\State\\Battery";
inline constexpr std::u16string_view SignalStrengthValue = u"Signal Strength Raw";
inline constexpr std::u16string_view OperatorNameValue = u"Current Operator Name";
inline constexpr std::u16string_view BatteryMainValue = u"Main";
// The battery level (high 16 bits of "Main") that fills the gauge.
inline constexpr uint32_t FullBatteryLevel = 81;

// The title bar of a screen: its title and the phone's status strip (signal
// gauge, battery gauge, operator name and a clock refreshed every few
// seconds). A tap on its "hit.box" opens the header menu over the screen.
class HeaderLabel : public ContainerPanel {
public:
    HeaderLabel(Panel* ownerPanel, WindowHandle ownerWindow, std::u16string_view name);
    ~HeaderLabel() override;

    void Layout(const Rect& reference) override;
    int Paint(PaintContext& context, const Rect& clip) override;
    Rect OnPointerDown(int x, int y) override;
    Rect OnPointerUp(int x, int y) override;
    int OnTimer(uintptr_t timerId) override;

    const std::u16string& Title() const { return m_title; }
    // Shows a title of the program's own in place of the "text" setting, from
    // now on (a list puts its filter's caption here).
    void SetTitle(std::u16string_view title);
    Panel* OwnerPanel() const { return m_ownerPanel; }
    bool IsPressedInHitBox() const { return m_pressedInHitBox; }

private:
    bool m_pressedInHitBox { false };
    Panel* m_ownerPanel { nullptr };
    std::u16string m_title;
    bool m_titleSet { false };
};

// The filled part of the signal gauge for the raw strength, a percentage
// (clamped to 0-100, so the fill never leaves the gauge).
Rect SignalGaugeFill(const Rect& gauge, uint32_t signalStrength);
// The filled part of the battery gauge for the "Main" value, whose high 16
// bits are the level (clamped to 0-81; 81 fills the gauge).
Rect BatteryGaugeFill(const Rect& gauge, uint32_t batteryMain);
// The header menu of a screen: the screen's own entries, then "choosesip"
// ("nosip" and every input method by its name), "showsip" and "cancel".
std::unique_ptr<MenuNode> BuildHeaderMenu(Panel* screen, WindowHandle ownerWindow);
// The shell's input methods, asked once per process (under the wait cursor).
const std::vector<InputMethod>& InputMethodList();

// The clock text of the current local time, "HH:MM" on a 24-hour clock.
std::u16string HeaderClockText();

}
