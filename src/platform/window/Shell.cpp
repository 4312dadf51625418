/*
 * Simulates the phone's shell: it computes the task bar and work area from the current screen
 * size, and keeps the bar's visibility, the message boxes and the wait cursor in one mutex-guarded
 * state. A change is made under that mutex, which is released before the display, the back end or
 * another window is told, so those calls may come back here without deadlock. The screen size is
 * not kept in this state but asked for anew, so results follow a rotation at once.
 */
#include "platform/window/Shell.h"

#include "platform/files/Screen.h"
#include "platform/window/ShellOverlays.h"
#include "platform/window/Trace.h"
#include "platform/window/WindowSystemInternal.h"

#include <mutex>

namespace nimbrel {

namespace {

struct ShellState {
    std::mutex mutex;
    bool taskBarVisible { true };
    std::vector<RecordedMessageBox> boxes;
    int answer { 0 };
    bool waitCursor { false };
    int waitCursorShows { 0 };
};

ShellState& Shell()
{
    // Never deleted, so threads or static destructors still running at exit can use the mutex and
    // the state.
    static ShellState* state = new ShellState;
    return *state;
}

void TellTopLevelWindows(MessageId id, WParam wParam, LParam lParam)
{
    for (WindowHandle window : detail::TopLevelWindows())
        PostMessage(window, id, wParam, lParam);
}

}

int TaskBarHeight()
{
    return IsVgaScreen(ScreenSize()) ? 52 : 26;
}

Rect WorkArea()
{
    Size screen = ScreenSize();
    return { 0, TaskBarHeight(), screen.width, screen.height - MenuBarHeight() };
}

void SetTaskBarVisible(bool visible)
{
    {
        std::lock_guard lock(Shell().mutex);
        Shell().taskBarVisible = visible;
    }
    detail::ShellChanged();
}

bool IsTaskBarVisible()
{
    std::lock_guard lock(Shell().mutex);
    return Shell().taskBarVisible;
}

void RotateScreen()
{
    Size old = ScreenSize();
    Size turned { old.height, old.width };
    // The new size is set before the panel, the frame and the windows hear of it, so a handler
    // that asks for ScreenSize or WorkArea gets the turned values: 240 by 320 is already 320 by
    // 240.
    SetScreenSize(turned);
    detail::InputPanelScreenChanged();
    detail::ResizeFrame(turned);
    TellTopLevelWindows(WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
    TellTopLevelWindows(WM_DISPLAYCHANGE, 16, MakeLParam(turned.width, turned.height));
}

bool IsScreenLandscape()
{
    Size screen = ScreenSize();
    return screen.width > screen.height;
}

int MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption, uint32_t flags)
{
    int answer = 0;
    {
        std::lock_guard lock(Shell().mutex);
        Shell().boxes.push_back({ owner, std::u16string(text), std::u16string(caption), flags });
        // Copied now because the lock is not held while a box is open, which can last as long as
        // the user likes.
        answer = Shell().answer;
    }
    TraceLine("messagebox", std::u16string(caption) + u": " + std::u16string(text));
    // The box's modal state takes the pointer from its owner, whose press
    // under way will not see its release. Posted, so a box shown from any
    // thread never waits for the owner's thread; it arrives before input.
    if (owner && IsWindow(owner))
        PostMessage(owner, WM_CANCELMODE, 0, 0);
    // An answer from a box really shown wins over the one set for tests; no value means none was
    // shown, and the choice falls through to the defaults.
    if (std::optional<int> shown = detail::BackendMessageBox(text, caption, flags))
        return *shown;
    if (answer != 0)
        return answer;
    // The low four bits hold the button set, the next four the icon: 0x34 is MB_YESNO with
    // MB_ICONEXCLAMATION, masks to 4 and gives IDYES.
    switch (flags & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

std::vector<RecordedMessageBox> RecordedMessageBoxes()
{
    std::lock_guard lock(Shell().mutex);
    return Shell().boxes;
}

void ClearRecordedMessageBoxes()
{
    std::lock_guard lock(Shell().mutex);
    Shell().boxes.clear();
}

void SetMessageBoxAnswerForTests(int answer)
{
    std::lock_guard lock(Shell().mutex);
    Shell().answer = answer;
}

void SetWaitCursor(bool waiting)
{
    {
        std::lock_guard lock(Shell().mutex);
        // Counts only changes from hidden to shown, so two calls with true in a row add one.
        if (waiting && !Shell().waitCursor)
            ++Shell().waitCursorShows;
        Shell().waitCursor = waiting;
    }
    detail::BackendWaitCursor(waiting);
}

bool IsWaitCursorShown()
{
    std::lock_guard lock(Shell().mutex);
    return Shell().waitCursor;
}

int WaitCursorShowCount()
{
    std::lock_guard lock(Shell().mutex);
    return Shell().waitCursorShows;
}

namespace detail {

void ResetShellForTests()
{
    ResetInputPanelForTests();
    std::lock_guard lock(Shell().mutex);
    ShellState& shell = Shell();
    shell.taskBarVisible = true;
    shell.boxes.clear();
    shell.answer = 0;
    shell.waitCursor = false;
    shell.waitCursorShows = 0;
}

}

}
