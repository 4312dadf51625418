#pragma once

#include "platform/drawing/Geometry.h"
#include "platform/window/InputPanel.h"
#include "platform/window/Messages.h"

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The parts of the phone's shell the system relies on, simulated: the task
// bar above the work area, full-screen mode, screen rotation, message boxes
// and the wait cursor. The soft input panel is in InputPanel.h.

// The task bar's height: 26 pixels, doubled on a screen at least 480 wide.
int TaskBarHeight();
// The screen between the task bar and the menu bar at the bottom (both count
// even while hidden).
Rect WorkArea();
// Full-screen mode hides the simulated task bar; the work area is unchanged.
void SetTaskBarVisible(bool visible);
bool IsTaskBarVisible();

// Swaps the screen's sides and tells every top-level window
// (WM_SETTINGCHANGE with SETTINGCHANGE_RESET, then WM_DISPLAYCHANGE).
void RotateScreen();
bool IsScreenLandscape();

// Message box flags and answers, with the phone's values.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_ICONHAND = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a modal box (SDL, on the display thread, when no script runs) and
// returns the chosen answer; every box is also recorded. Otherwise the answer
// is the one set for tests (default: the first button).
int MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption, uint32_t flags);

struct RecordedMessageBox {
    WindowHandle owner;
    std::u16string text;
    std::u16string caption;
    uint32_t flags { 0 };
};
std::vector<RecordedMessageBox> RecordedMessageBoxes();
void ClearRecordedMessageBoxes();
// The answer headless boxes give; 0 restores the default.
void SetMessageBoxAnswerForTests(int answer);

// The wait cursor: shown (SDL) and counted for tests.
void SetWaitCursor(bool waiting);
bool IsWaitCursorShown();
int WaitCursorShowCount();

}
