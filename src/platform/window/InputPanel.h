#pragma once

#include "platform/drawing/Geometry.h"
#include "platform/window/Messages.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The simulated shell's soft input panel: a band that the shell keeps docked
// above the menu bar at the bottom of the screen (80 pixels high, 160 on a
// screen at least 480 wide), its button in the menu bar, the list of input
// methods and the full-screen flags that show or hide the drawn bars.
//
// The panel's keys type nothing: the keyboard (or the script runner) does.
// A press on the panel or a bar is the shell's own and reaches no window; a
// press on the button shows or hides the panel. Every change of the panel's
// visibility or place posts WM_SETTINGCHANGE with SPI_SETSIPINFO to every
// top-level window. A shell may have no panel or no button (tests): then every
// call on the missing part does nothing and answers false or empty.

// The menu bar at the bottom of the screen: as high as the task bar.
int MenuBarHeight();

bool HasInputPanel();
// The panel's rectangle in screen coordinates; nothing without a panel.
std::optional<Rect> GetInputPanelRect();
// The same, empty without a panel.
Rect InputPanelRect();
bool IsInputPanelVisible();
// Shows or hides the panel. Showing it docked puts it back at its usual place
// above the menu bar. False without a panel.
bool ShowInputPanel(bool visible, bool docked = false);
// Moves the panel (screen coordinates); false without a panel or for an empty rectangle.
bool MoveInputPanel(const Rect& rect);

bool HasInputPanelButton();
bool IsInputPanelButtonVisible();
// False without a button.
bool ShowInputPanelButton(bool visible);
// Where the button is drawn: the middle of the menu bar.
Rect InputPanelButtonRect();

// A 128-bit identifier of an input method.
struct Guid {
    uint32_t data1 { 0 };
    uint16_t data2 { 0 };
    uint16_t data3 { 0 };
    std::array<uint8_t, 8> data4 {};
    bool operator==(const Guid&) const = default;
};
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal digits.
std::u16string FormatGuid(const Guid& guid);
// Reads the form above (either letter case); nothing for anything else.
std::optional<Guid> ParseGuid(std::u16string_view text);

struct InputMethod {
    std::u16string name;
    Guid id;
};
// The shell's fixed list: "Keyboard", then "Handwriting".
const std::vector<InputMethod>& InputMethods();
// Makes a listed method current; false (and no change) for any other id.
bool SetCurrentInputMethod(const Guid& id);
// The current method's id ("Keyboard" at start).
Guid CurrentInputMethod();

// Full-screen flags, with the phone's values. Each pair shows or hides one
// drawn part; nothing else changes (no window moves, no message is sent).
namespace FullScreenFlags {
constexpr uint32_t ShowTaskBar = 0x1;
constexpr uint32_t HideTaskBar = 0x2;
constexpr uint32_t ShowSipButton = 0x4;
constexpr uint32_t HideSipButton = 0x8;
constexpr uint32_t ShowStartIcon = 0x10;
constexpr uint32_t HideStartIcon = 0x20;
}
// Applies the flags for a window; false for a handle that is not a live window.
bool SetFullScreen(WindowHandle window, uint32_t flags);
// The flags of the last successful call (0 before any), for tests.
uint32_t LastFullScreenFlags();
bool IsStartIconVisible();

// Takes the panel and the button away or gives them back. Tests only.
void SetInputPanelPresentForTests(bool panel, bool button);

}
