/*
 * Runs a command once, directly or on a new thread, and holds the command that closes the program.
 */
#include "toolkit/Action.h"

#include "platform/window/WindowSystem.h"
#include "toolkit/Window.h"
#include "toolkit/WindowProc.h"
#include "toolkit/animation/ScreenTransitions.h"

namespace nimbrel {

int ActionThreadProc(Action* action)
{
    // A null action is skipped and still gives 0.
    if (action)
        action->Execute(0, 0, 0);
    return 0;
}

std::thread RunActionOnThread(Action* action)
{
    return std::thread([action] { ActionThreadProc(action); });
}

void CloseAction::Execute(intptr_t, intptr_t, intptr_t)
{
    Window* main = GetMainWindow();
    // Without a main window only the quit message is posted.
    if (main) {
        FadeWindowToColor(main->Handle());
        main->Hide();
        ApplyFullScreen(*main, false);
    }
    PostQuitMessage(0);
}

}
