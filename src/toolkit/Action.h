#pragma once

#include "platform/threads/WorkerThread.h"

#include <cstdint>

namespace nimbrel {

class IListItem;

// A command: buttons, menus and screens hold one and run it. What the three
// words carry depends on the caller (a button's click passes 0 and the release
// point); most actions ignore them. Whoever holds an action owns it.
class Action {
public:
    virtual ~Action() = default;
    virtual void Execute(intptr_t a, intptr_t b, intptr_t c) = 0;
};

// A command run for one row of a list, with the point that chose it. A list
// holds its item action without owning it.
class ItemAction {
public:
    virtual ~ItemAction() = default;
    virtual void Execute(IListItem* row, int x, int y) = 0;
};

// Runs the action once on the calling thread with empty words and returns 0;
// the action is not destroyed. Worker threads start with it.
int ActionThreadProc(Action* action);

// Starts a thread that runs `ActionThreadProc` with the action at once and
// returns its handle. The handle may be dropped at once (fire and forget) or
// waited on with a bound; the program waits for running actions at exit with
// `WaitForWorkerThreads`. The caller keeps the action alive until the thread
// has ended.
WorkerThread RunActionOnThread(Action* action);

// Fades the main window out, hides it, gives the task bar back and ends the
// message loop.
class CloseAction final : public Action {
public:
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
};

}
