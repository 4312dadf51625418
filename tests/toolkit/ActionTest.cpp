/*
 * Runs actions on worker threads and on the test's own thread, and checks what they and the
 * related window messages leave behind. The worker tests use small Action subclasses that record a
 * run or hold it at a gate; the action lives on the test's stack, so the worker has to be waited
 * for before the test returns. The window tests first bring window, task bar and message queue to
 * a known state, then pump or dispatch messages by hand, because several effects arrive through
 * the queue.
 */
#include "ToolkitFixture.h"

#include "toolkit/Action.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace nimbrel::test {
namespace {

// Keeps what a run received and where it ran. The words and the thread id are plain fields written
// by the worker, so read them after waiting for it.
class ObservedAction : public Action {
public:
    explicit ObservedAction(bool* destroyed = nullptr)
        : m_destroyed(destroyed)
    {
    }
    ~ObservedAction() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override
    {
        ++runs;
        // The OR is 0 only if all three words are 0, so one comparison covers them. The starting
        // value of -1 tells a missing run from a run with empty words.
        words = a | b | c;
        thread = std::this_thread::get_id();
    }
    std::atomic<int> runs { 0 };
    intptr_t words { -1 };
    std::thread::id thread;

private:
    bool* m_destroyed;
};

TEST_F(ToolkitTest, ActionThreadRunsTheActionOnceWithEmptyWordsAndLeavesItAlive)
{
    bool destroyed = false;
    ObservedAction action(&destroyed);
    WorkerThread worker = RunActionOnThread(&action);
    ASSERT_TRUE(worker.Wait(10000));
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(action.runs.load(), 1);
    EXPECT_EQ(action.words, 0);
    EXPECT_NE(action.thread, std::this_thread::get_id());
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(ActionThreadProc(nullptr), 0);
}

// Runs until the test opens the gate.
class GatedAction : public Action {
public:
    void Execute(intptr_t, intptr_t, intptr_t) override
    {
        std::unique_lock lock(m_mutex);
        // The condition covers a gate opened before the worker arrives and a wake-up without
        // cause. An open gate stays open, so later workers pass straight through.
        m_changed.wait(lock, [&] { return m_open; });
        ++runs;
    }
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        // Two workers can be waiting on the same gate, and waking one of them would leave the
        // other blocked.
        m_changed.notify_all();
    }
    std::atomic<int> runs { 0 };

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open { false };
};

TEST_F(ToolkitTest, ActionThreadWhoseHandleIsDroppedRunsOnAndTheProgramCanWaitForIt)
{
    GatedAction action;
    // The send path starts its worker and closes the handle at once: that must
    // neither end the process nor the action.
    RunActionOnThread(&action);
    { WorkerThread dropped = RunActionOnThread(&action); }
    // Neither worker can finish before the gate opens, so both must still be counted although no
    // handle to them is left.
    EXPECT_GE(RunningWorkerThreadCount(), 2u);
    // Waiting at exit is bounded while an action still runs.
    EXPECT_FALSE(WaitForWorkerThreads(30));
    action.Open();
    ASSERT_TRUE(WaitForWorkerThreads(10000));
    EXPECT_EQ(action.runs.load(), 2);
    EXPECT_EQ(RunningWorkerThreadCount(), 0u);
}

TEST_F(ToolkitTest, WaitingForOneActionThreadIsBoundedAndEndsWhenItEnds)
{
    GatedAction action;
    WorkerThread worker = RunActionOnThread(&action);
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_FALSE(worker.Wait(30));
    action.Open();
    EXPECT_TRUE(worker.Wait(10000));
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(WaitForWorkerThreads(10000));
}

TEST_F(ToolkitTest, CloseActionHidesTheMainWindowGivesTheTaskBarBackAndEndsTheLoop)
{
    GetUserSettings().Set(u"fullscreen", u"1");
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    Pump();
    // Hidden on purpose, so that a visible task bar afterwards can be put down to the action.
    SetTaskBarVisible(false);
    CloseAction close;
    close.Execute(0, 0, 0);
    EXPECT_FALSE(IsWindowVisible(window->Handle()));
    EXPECT_TRUE(IsTaskBarVisible());
    bool quit = false;
    Message message;
    // The limit of 100 messages makes a missing WM_QUIT fail the test instead of looping on; an
    // empty queue ends the loop too.
    for (int i = 0; i < 100 && !quit && PeekMessage(message); ++i) {
        if (message.id == WM_QUIT)
            quit = true;
        else
            DispatchMessage(message);
    }
    EXPECT_TRUE(quit);
}

TEST_F(ToolkitTest, WorkerRepaintRequestReachesTheMainWindowWithItsRectangle)
{
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    Pump();
    // Clears the update area left by showing the window, so the rectangle read at the end comes
    // from the worker's request.
    ValidateRect(window->Handle(), nullptr);
    std::thread worker([] {
        Rect part { 3, 4, 50, 60 };
        RequestMainWindowRepaint(&part);
        // The rectangle was copied: changing it now changes nothing.
        part = { 0, 0, 1, 1 };
    });
    worker.join();
    Message message;
    // The same id as lower and upper limit picks out this one message. Dispatching it on the
    // test's thread marks the area.
    ASSERT_TRUE(PeekMessage(message, window->Handle(), RepaintRequestMessage, RepaintRequestMessage));
    DispatchMessage(message);
    EXPECT_EQ(UpdateRect(window->Handle()), (Rect { 3, 4, 50, 60 }));
}

TEST_F(ToolkitTest, RotationWithoutAMainWindowResetsCachesWithoutPostingAnywhere)
{
    EventLog log;
    auto* first = MakeWindow([](TestWindow&) { });
    std::unique_ptr<TestWindow> second(MakeWindow([&](TestWindow& w) { w.Add<FakeControl>(w.Handle(), "a", &log); }, u"second"));
    // The first window was the main one. With it gone there is no main window, although the second
    // is still open and its control must still be reset.
    delete first;
    ASSERT_EQ(GetMainWindow(), nullptr);
    Pump();
    log.clear();
    RotateScreen();
    Pump();
    EXPECT_TRUE(GetSettingsStore().IsLandscape());
    EXPECT_NE(std::find(log.begin(), log.end(), "reset a 0,0"), log.end());
}

TEST_F(ToolkitTest, FullScreenMessageForAHiddenWindowHasNoEffect)
{
    GetUserSettings().Set(u"fullscreen", u"1");
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    Pump();
    window->Hide();
    SetTaskBarVisible(true);
    WindowProc(Msg(window->Handle(), DoFullScreenMessageId(), 0, 0));
    EXPECT_TRUE(IsTaskBarVisible());
    // The same message now takes effect, which shows that it was the hidden window that stopped it
    // before.
    window->Show();
    WindowProc(Msg(window->Handle(), DoFullScreenMessageId(), 0, 0));
    EXPECT_FALSE(IsTaskBarVisible());
}

}
}
