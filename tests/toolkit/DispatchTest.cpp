/*
 * Checks how a window passes pointer, key, timer and transition events on to its child controls,
 * and which part of itself it then marks for repainting. A table of cases drives one parameterised
 * test for the search that stops at the first child to take an event; separate tests cover
 * broadcasts, capture, focus, deferred deletion and a few special messages. Fake controls answer
 * with rectangles the test has set and write their calls to a shared EventLog, in lines such as
 * "down a 7,8". Creating and painting a window can leave traces too, so tests clear the log, and
 * validate the window where repainting matters, before the event they are about.
 */
#include "ToolkitFixture.h"

#include "platform/window/EditBox.h"

#include "platform/window/Keys.h"

#include <algorithm>

namespace nimbrel::test {
namespace {

// Picks both the dispatch function a case calls and, through Verb, the word its log lines begin
// with.
enum class Event { Down, Move, Up, Key };

// One child of a case. The children are added in the order written, which is also the order in
// which they are asked.
struct ChildScript {
    const char* label;
    bool visible;
    Rect answer;   // what the child returns for the event under test
};

struct DispatchCase {
    const char* name;
    Event event;
    std::vector<ChildScript> children;
    // Must be a real string, since the test reads its first character to see whether a taker is
    // expected.
    const char* taker;          // the child whose answer ends the search, or "" for none
    // In client coordinates and already limited to the client area; an empty rectangle means that
    // nothing needs repainting.
    Rect invalidated;           // what the window must repaint
    std::vector<std::string> asked; // labels asked, in order
};

// Test output names the case rather than dumping its bytes.
void PrintTo(const DispatchCase& c, std::ostream* out) { *out << c.name; }

class DispatchTable : public ToolkitTest, public ::testing::WithParamInterface<DispatchCase> { };

// Picks the labels out of log lines of the form "verb label x,y". For "down a 7,8" and the verb
// "down" the label starts at index 5, the next space is at 6, and 6 - 4 - 1 gives a length of 1:
// "a". The space added to the verb makes it match as a whole word, and lines of other verbs, such
// as "cancel" or "paint", are left out.
std::vector<std::string> AskedLabels(const EventLog& log, const char* verb)
{
    std::vector<std::string> labels;
    for (const auto& line : log) {
        if (line.rfind(std::string(verb) + " ", 0) == 0)
            labels.push_back(line.substr(std::string(verb).size() + 1, line.find(' ', std::string(verb).size() + 1) - std::string(verb).size() - 1));
    }
    return labels;
}

// The words must be the ones the fake controls log, or AskedLabels finds nothing. The return after
// the switch is for a value outside the enum.
const char* Verb(Event event)
{
    switch (event) {
    case Event::Down: return "down";
    case Event::Move: return "move";
    case Event::Up: return "up";
    case Event::Key: return "key";
    }
    return "";
}

TEST_P(DispatchTable, FirstVisibleChildWithNonZeroRightEdgeTakesTheEvent)
{
    const DispatchCase& c = GetParam();
    // Declared before the window, so it is destroyed after it and the children can log right up to
    // their end.
    EventLog log;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        for (const auto& script : c.children) {
            auto* child = w.Add<FakeControl>(w.Handle(), script.label, &log);
            child->SetVisible(script.visible);
            // All children cover the same square, and the event at 7,8 lies inside it. Position
            // therefore cannot decide who takes the event, just visibility and the returned
            // rectangle.
            child->SetFixedBounds({ 0, 0, 10, 10 });
            // The same answer is given for all four kinds of event, so the case's event alone
            // decides which one is used.
            child->down = child->move = child->up = child->key = script.answer;
        }
    }));
    ASSERT_TRUE(window);
    // Gets the first painting out of the way. Validating then empties the update region, so what
    // UpdateRect reports at the end comes from the dispatched event.
    Pump();
    ValidateRect(window->Handle(), nullptr);
    log.clear();

    switch (c.event) {
    case Event::Down: DispatchPointerDown(window->Handle(), 7, 8); break;
    case Event::Move: DispatchPointerMove(window->Handle(), 7, 8); break;
    case Event::Up: DispatchPointerUp(window->Handle(), 7, 8); break;
    case Event::Key: DispatchKey(window->Handle(), static_cast<int>(VK_DOWN), 0); break;
    }

    const std::vector<std::string> asked = AskedLabels(log, Verb(c.event));
    EXPECT_EQ(asked, c.asked);
    // The search ends at the taker: nobody after it is asked.
    if (*c.taker != 0) {
        // Stops the test before back() is called on an empty vector, which would be undefined
        // behaviour.
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), c.taker);
    }
    EXPECT_EQ(UpdateRect(window->Handle()), c.invalidated);
}

// An answer counts as taken when its right edge is not 0, whatever the other edges say. So { 5, 5,
// 0, 9 } is passed over, while { -5, -5, -1, -1 } ends the search although it lies outside the
// client area and repaints nothing. The last argument turns each case name into part of the test
// name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Window, DispatchTable, ::testing::Values(
    DispatchCase { "PressTopMostWins", Event::Down,
        { { "a", true, { 1, 1, 9, 9 } }, { "b", true, { 2, 2, 8, 8 } } }, "a", { 1, 1, 9, 9 }, { "a" } },
    DispatchCase { "HiddenChildIsNotAsked", Event::Down,
        { { "a", false, { 1, 1, 9, 9 } }, { "b", true, { 2, 2, 8, 8 } } }, "b", { 2, 2, 8, 8 }, { "b" } },
    DispatchCase { "ZeroRightEdgeIsNotTaken", Event::Down,
        { { "a", true, { 5, 5, 0, 9 } }, { "b", true, { 2, 2, 8, 8 } } }, "b", { 2, 2, 8, 8 }, { "a", "b" } },
    DispatchCase { "ModalClaimCountsAsTaken", Event::Down,
        { { "a", true, { 0, 0, 1, 1 } }, { "b", true, { 2, 2, 8, 8 } } }, "a", { 0, 0, 1, 1 }, { "a" } },
    DispatchCase { "NobodyTakesThePress", Event::Down,
        { { "a", true, {} }, { "b", true, {} } }, "", {}, { "a", "b" } },
    DispatchCase { "MoveTakenByNegativeRectangle", Event::Move,
        { { "a", true, { -5, -5, -1, -1 } }, { "b", true, { 2, 2, 8, 8 } } }, "a", {}, { "a" } },
    DispatchCase { "ReleaseSkipsHidden", Event::Up,
        { { "a", false, { 1, 1, 9, 9 } }, { "b", true, { 3, 3, 6, 6 } } }, "b", { 3, 3, 6, 6 }, { "b" } },
    DispatchCase { "KeyToSecondChild", Event::Key,
        { { "a", true, {} }, { "b", true, { 4, 4, 5, 5 } }, { "c", true, { 1, 1, 2, 2 } } }, "b", { 4, 4, 5, 5 }, { "a", "b" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolkitTest, ReleaseSendsCancelToEveryVisibleChildAndRepaintsTheirAnswers)
{
    EventLog log;
    FakeControl* a = nullptr;
    FakeControl* b = nullptr;
    FakeControl* hidden = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        a = w.Add<FakeControl>(w.Handle(), "a", &log);
        hidden = w.Add<FakeControl>(w.Handle(), "h", &log);
        b = w.Add<FakeControl>(w.Handle(), "b", &log);
    }));
    hidden->SetVisible(false);
    // Child a takes the release, so b is not asked for it. The cancel that follows is a broadcast
    // and reaches both, but not the hidden child between them. The two answers, { 0, 0, 10, 10 }
    // from the release and { 20, 20, 30, 30 } from b's cancel, are joined into { 0, 0, 30, 30 }.
    a->up = { 0, 0, 10, 10 };
    b->cancel = { 20, 20, 30, 30 };
    Pump();
    ValidateRect(window->Handle(), nullptr);
    log.clear();

    DispatchPointerUp(window->Handle(), 4, 5);

    EXPECT_EQ(log, (EventLog { "up a 4,5", "cancel a 4,5", "cancel b 4,5" }));
    EXPECT_EQ(UpdateRect(window->Handle()), (Rect { 0, 0, 30, 30 }));
}

TEST_F(ToolkitTest, PressThatNobodyTakesStillCapturesUntilTheRelease)
{
    EventLog log;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) { w.Add<FakeControl>(w.Handle(), "a", &log); }));
    // The child has no answer set and refuses the press. The window captures the pointer all the
    // same, so that the matching release reaches it even from outside.
    DispatchPointerDown(window->Handle(), 1, 1);
    EXPECT_EQ(GetCapture(), window->Handle());
    DispatchPointerUp(window->Handle(), 1, 1);
    EXPECT_FALSE(GetCapture());
    EXPECT_EQ(log.back(), "cancel a 1,1");
}

TEST_F(ToolkitTest, PointerMessagesStoreTheLastPositionAndReachTheChildren)
{
    EventLog log;
    FakeControl* a = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        a = w.Add<FakeControl>(w.Handle(), "a", &log);
    }));
    a->SetFixedBounds({ 0, 0, 100, 100 });
    // Claims the press with a rectangle that has a right edge of 100.
    a->down = a->Bounds();
    Pump();
    log.clear();
    // The injected positions are in screen coordinates, so the window's corner is added here and
    // has to be taken off again on the way to the children. Each step uses a different offset,
    // which makes a stale position show up in the log.
    const Rect bounds = GetWindowRect(window->Handle());
    InjectPointer(PointerAction::Press, { bounds.left + 30, bounds.top + 40 });
    InjectPointer(PointerAction::Move, { bounds.left + 31, bounds.top + 42 });
    InjectPointer(PointerAction::Release, { bounds.left + 32, bounds.top + 44 });
    Pump();
    EXPECT_EQ(window->LastPointerX(), 32);
    EXPECT_EQ(window->LastPointerY(), 44);
    std::vector<std::string> input;
    // Drops the paint lines, because how often the window repaints in between is not what this
    // test is about.
    std::copy_if(log.begin(), log.end(), std::back_inserter(input), [](const std::string& line) { return line.rfind("paint", 0) != 0; });
    EXPECT_EQ(input, (EventLog { "down a 30,40", "move a 31,42", "up a 32,44", "cancel a 32,44" }));
}

TEST_F(ToolkitTest, KeyDownIsDispatchedOnlyWhileTheWindowHasTheFocusButCharactersAlways)
{
    EventLog log;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) { w.Add<FakeControl>(w.Handle(), "a", &log); }));
    Pump();
    log.clear();
    // The messages go straight to WindowProc, past the queue, so the focus set here is the one in
    // force when they are handled.
    SetFocus(window->Handle());
    WindowProc(Msg(window->Handle(), WM_KEYDOWN, VK_UP, 0));
    WindowProc(Msg(window->Handle(), WM_CHAR, u'x', 0));
    // A key press arrives with its code first, VK_UP being 38. A character arrives with key code 0
    // and its value second, 120 for 'x', so a control can tell the two apart.
    EXPECT_EQ(log, (EventLog { "key a 38,0", "key a 0,120" }));

    log.clear();
    // Without the focus the key press is dropped, but the input method's character still gets
    // through, in the same form as a plain WM_CHAR.
    SetFocus({});
    WindowProc(Msg(window->Handle(), WM_KEYDOWN, VK_UP, 0));
    WindowProc(Msg(window->Handle(), WM_IME_CHAR, u'y', 0));
    EXPECT_EQ(log, (EventLog { "key a 0,121" }));
}

TEST_F(ToolkitTest, TimerTickGoesToHiddenChildrenUntilClaimedAndAnUnclaimedTimerIsKilled)
{
    EventLog log;
    FakeControl* a = nullptr;
    FakeControl* b = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        a = w.Add<FakeControl>(w.Handle(), "a", &log);
        b = w.Add<FakeControl>(w.Handle(), "b", &log);
    }));
    a->SetVisible(false);
    // Only b knows timer 77. The hidden a is asked before it and does not claim the tick, so the
    // search goes on; unlike pointer events, timers do not pass over hidden children.
    b->timerId = 77;
    log.clear();
    DispatchTimer(window->Handle(), 77);
    EXPECT_EQ(log, (EventLog { "timer a 77,0", "timer b 77,0" }));

    // Nobody claims 78: its timer stops.
    SetTimer(window->Handle(), 78, 10);
    log.clear();
    DispatchTimer(window->Handle(), 78);
    // KillTimer returns false when there is no such timer, which shows that the unclaimed tick has
    // already stopped it.
    EXPECT_FALSE(KillTimer(window->Handle(), 78));
}

TEST_F(ToolkitTest, TimerTicksAreIgnoredWhileTheWindowIsHidden)
{
    EventLog log;
    FakeControl* a = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) { a = w.Add<FakeControl>(w.Handle(), "a", &log); }));
    a->timerId = 5;
    window->Hide();
    log.clear();
    // Sent through WindowProc and not through DispatchTimer, so that the message handling is what
    // decides. The same message is repeated after Show to prove that hiding the window was the
    // reason for the silence.
    WindowProc(Msg(window->Handle(), WM_TIMER, 5, 0));
    EXPECT_TRUE(log.empty());
    window->Show();
    WindowProc(Msg(window->Handle(), WM_TIMER, 5, 0));
    EXPECT_EQ(log, (EventLog { "timer a 5,0" }));
}

TEST_F(ToolkitTest, TransitionBroadcastsRunFromTheLastChildToTheFirst)
{
    EventLog log;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        w.Add<FakeControl>(w.Handle(), "a", &log)->SetVisible(false);
        w.Add<FakeControl>(w.Handle(), "b", &log);
    }));
    log.clear();
    // The children are called from the highest index down, and a hears both broadcasts although it
    // is hidden. The start has reached all of them before the first end is sent.
    BroadcastTransitionStart(window->Handle());
    BroadcastTransitionEnd(window->Handle());
    EXPECT_EQ(log, (EventLog { "start b 0,0", "start a 0,0", "end b 0,0", "end a 0,0" }));
}

TEST_F(ToolkitTest, ControlThatRetiresItselfInItsActionStaysAliveUntilTheMessageEnds)
{
    EventLog log;
    bool destroyed = false;
    FakeControl* dialog = nullptr;
    FakeControl* below = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        dialog = w.Add<FakeControl>(w.Handle(), "dialog", &log);
        below = w.Add<FakeControl>(w.Handle(), "below", &log);
    }));
    // The flag is declared before the window, so the control can still write to it if it is
    // destroyed along with the window.
    dialog->m_destroyed = &destroyed;
    dialog->SetFixedBounds({ 0, 0, 50, 50 });
    below->SetFixedBounds({ 0, 0, 50, 50 });
    Pump();
    // The dialog closes itself from its release: it leaves the list and is
    // handed to the window instead of deleting itself.
    dialog->onUp = [&] {
        // RemoveWindowChild gives the control back to the caller, and DeleteAfterMessage passes it
        // on to the window. Deleting it here would destroy the very onUp function that is running,
        // as well as the control whose release handler called it.
        window->DeleteAfterMessage(RemoveWindowChild(window->Handle(), dialog));
        EXPECT_FALSE(destroyed);
    };
    const Rect bounds = GetWindowRect(window->Handle());
    InjectPointer(PointerAction::Press, { bounds.left + 5, bounds.top + 5 });
    InjectPointer(PointerAction::Release, { bounds.left + 5, bounds.top + 5 });
    Pump();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(window->ChildCount(), 1u);
    // The pending list is emptied at the end of the message, so nothing is left for the window's
    // destructor to free again.
    EXPECT_EQ(window->PendingDeleteCount(), 0u);
    // The list was read afresh: the control that moved up to index 0 got the cancel.
    EXPECT_NE(std::find(log.begin(), log.end(), "cancel below 5,5"), log.end());
}

TEST_F(ToolkitTest, RemovingAControlThatIsNotAChildShowsTheErrorBoxAndChangesNothing)
{
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow& w) { w.Add<FakeControl>(w.Handle(), "a", nullptr); }));
    // Lives on the stack and belongs to no child list, although it was made with this window's
    // handle. Holding the handle is not enough to be a child.
    FakeControl stranger(window->Handle(), "s", nullptr);
    // Clears boxes recorded earlier, so the count of 1 below belongs to this call.
    ClearRecordedMessageBoxes();
    EXPECT_EQ(RemoveWindowChild(window->Handle(), &stranger), nullptr);
    ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(RecordedMessageBoxes()[0].text, u"error");
    EXPECT_EQ(RecordedMessageBoxes()[0].caption, u"errro");
    EXPECT_EQ(window->ChildCount(), 1u);
}

TEST_F(ToolkitTest, RepaintRequestTakesItsRectangleFromTheQueueEntryNeverFromWParam)
{
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow& w) { w.Add<FakeControl>(w.Handle(), "a", nullptr); }));
    Pump();
    ValidateRect(window->Handle(), nullptr);
    const Rect part { 10, 20, 30, 40 };
    // The rectangle travels with the queue entry, and DispatchMessage below is given that entry.
    // The filter in PeekMessage names the same message as lower and upper bound, so nothing else
    // in the queue can be picked up.
    ASSERT_TRUE(PostRepaintRequest(window->Handle(), &part));
    Message message;
    ASSERT_TRUE(PeekMessage(message, window->Handle(), RepaintRequestMessage, RepaintRequestMessage));
    DispatchMessage(message);
    EXPECT_EQ(UpdateRect(window->Handle()), part);

    // A watch posts a value in wParam: the whole client repaints and the value is never a rectangle.
    ValidateRect(window->Handle(), nullptr);
    // This message is built by hand and has no queue entry, so it brings no rectangle and the
    // whole client area is used. Treating the number in wParam as a pointer would read from an
    // arbitrary address.
    WindowProc(Msg(window->Handle(), RepaintRequestMessage, 0xDEADBEEF, 0));
    EXPECT_EQ(UpdateRect(window->Handle()), GetClientRect(window->Handle()));
}

class ColouredTextInput : public ITextInputOwner {
public:
    ColorRef GetTextColor() override { return 0x123456; }
    // Hands out the address of its own member, so the test can compare pointers, and the object
    // must outlive any use of the brush.
    const Surface* GetEditBrush() override { return &brush; }
    bool ShowsInputPanelOnFocus() override { return true; }
    bool IsEditing() override { return editing; }
    void SetEditing(bool value) override { editing = value; }
    bool editing { true };
    Surface brush { 2, 2 };
};

TEST_F(ToolkitTest, EditColourMessageAnswersOnlyForEditBoxesRegisteredByThisWindow)
{
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    std::unique_ptr<TestWindow> other(MakeWindow([](TestWindow&) { }, u"other"));
    ColouredTextInput input;
    // The other window's handle serves as the edit box: the registration is looked up by handle,
    // so any valid one will do.
    const WindowHandle editBox = other->Handle();
    EditBoxColors colors;
    // The message carries the address of the record the window is to fill in, so the record has to
    // live for as long as messages are sent.
    const WParam record = reinterpret_cast<WParam>(&colors);
    EXPECT_EQ(WindowProc(Msg(window->Handle(), WM_CTLCOLOREDIT, record, HandleToParam(editBox))), 0);
    window->RegisterEditBox(editBox, &input);
    // Registered, but with no record to fill in: the answer is 0 and nothing may be written.
    EXPECT_EQ(WindowProc(Msg(window->Handle(), WM_CTLCOLOREDIT, 0, HandleToParam(editBox))), 0);
    EXPECT_EQ(WindowProc(Msg(window->Handle(), WM_CTLCOLOREDIT, record, HandleToParam(editBox))), 1);
    EXPECT_EQ(colors.textColor, 0x123456u);
    EXPECT_EQ(colors.brush, &input.brush);
    // Another window's registration does not count here.
    colors = {};
    EXPECT_EQ(WindowProc(Msg(other->Handle(), WM_CTLCOLOREDIT, record, HandleToParam(editBox))), 0);
    window->UnregisterEditBox(editBox);
    EXPECT_EQ(WindowProc(Msg(window->Handle(), WM_CTLCOLOREDIT, record, HandleToParam(editBox))), 0);
    // The record was emptied before the last two calls, so a null brush shows that neither of them
    // wrote to it.
    EXPECT_EQ(colors.brush, nullptr);
}

TEST_F(ToolkitTest, FlushKeyMessagesDropsOnlyTheWindowsKeyMessages)
{
    std::unique_ptr<TestWindow> window(MakeWindow([](TestWindow&) { }));
    // Empties the queue first, so the three messages posted next are all that FlushKeyMessages can
    // find.
    Pump();
    PostMessage(window->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    PostMessage(window->Handle(), WM_CHAR, u'a', 0);
    PostMessage(window->Handle(), WM_USER + 5, 0, 0);
    FlushKeyMessages(window->Handle());
    Message message;
    // Reads with no filter, so the first message of any kind comes out. It is the user message,
    // although it was posted last, because both key messages in front of it are gone.
    ASSERT_TRUE(PeekMessage(message, window->Handle(), 0, 0, PeekMode::Remove));
    EXPECT_EQ(message.id, WM_USER + 5);
    EXPECT_FALSE(PeekMessage(message, window->Handle(), WM_KEYFIRST, WM_KEYLAST, PeekMode::Remove));
}

TEST_F(ToolkitTest, MessagesForUnknownHandlesDoNothing)
{
    // Uses the empty handle as well as a number that belongs to no window. For most of these
    // calls, getting through without a crash is the whole check.
    DispatchPointerDown({}, 1, 1);
    DispatchPointerUp(WindowHandle { 12345 }, 1, 1);
    DispatchKey({}, 1, 0);
    DispatchTimer({}, 1);
    BroadcastTransitionStart({});
    FlushKeyMessages({});
    EXPECT_EQ(FindWindowObject(WindowHandle { 12345 }), nullptr);
    // A width of -1 marks a context that has no back buffer behind it.
    EXPECT_EQ(GetBackBufferContext(WindowHandle { 12345 }).width, -1);
    EXPECT_EQ(RemoveWindowChild(WindowHandle { 12345 }, nullptr), nullptr);
}

}
}

namespace nimbrel::test {
namespace {

// The window asks only for a right edge other than 0; a container in it asks
// its children for a positive bottom edge on a press.
TEST_F(ToolkitTest, ContainerInTheWindowPassesAPressOnByTheBottomEdgeButTakesAMoveByTheRightEdge)
{
    EventLog log;
    FakeControl* inner = nullptr;
    FakeControl* below = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        auto* panel = w.Add<ContainerPanel>(w.Handle(), u"panel", u"p");
        inner = panel->Add<FakeControl>(w.Handle(), "inner", &log);
        below = w.Add<FakeControl>(w.Handle(), "below", &log);
    }));
    // The right edge is 30 and the bottom edge -5, so the two rules disagree about this answer. On
    // the press the container looks for a positive bottom edge, finds -5 and passes the event on,
    // and the window goes on to ask below. On the move a right edge other than 0 is enough, so
    // below is not asked.
    inner->down = inner->move = { 10, -20, 30, -5 };
    below->down = below->move = { 1, 1, 2, 2 };
    Pump();
    log.clear();

    DispatchPointerDown(window->Handle(), 5, 5);
    EXPECT_EQ(log, (EventLog { "down inner 5,5", "down below 5,5" }));

    log.clear();
    DispatchPointerMove(window->Handle(), 6, 6);
    EXPECT_EQ(log, (EventLog { "move inner 6,6" }));
    // Ends the capture that the press began, so it does not stay behind for later tests.
    DispatchPointerUp(window->Handle(), 6, 6);
}

}
}
