// A press that the window loses before its release (a dialog or another page
// hides the control it began on, another window takes the pointer, the
// window is deactivated) ends without a click for every control it began on.

#include "ToolkitFixture.h"

#include <algorithm>

namespace nimbrel::test {
namespace {

// The log's lines that start with the verb.
EventLog Lines(const EventLog& log, const std::string& verb)
{
    EventLog lines;
    std::copy_if(log.begin(), log.end(), std::back_inserter(lines), [&](const std::string& line) { return line.rfind(verb + " ", 0) == 0; });
    return lines;
}

TEST_F(ToolkitTest, AChildThatADialogHidMidPressHearsTheCancelAtTheRelease)
{
    EventLog log;
    FakeControl* page = nullptr;
    FakeControl* asleep = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        page = w.Add<FakeControl>(w.Handle(), "page", &log);
        asleep = w.Add<FakeControl>(w.Handle(), "asleep", &log);
    }));
    asleep->SetVisible(false);
    page->down = { 0, 0, 10, 10 };
    Pump();
    DispatchPointerDown(window->Handle(), 4, 5);
    // What a long press does while the finger is down: a dialog over the page.
    auto* dialog = window->Add<FakeControl>(window->Handle(), "dialog", &log);
    page->SetVisible(false);
    dialog->up = { 0, 0, 20, 20 };
    log.clear();

    DispatchPointerUp(window->Handle(), 4, 5);

    EXPECT_EQ(Lines(log, "up"), (EventLog { "up dialog 4,5" })) << "the release goes to the dialog";
    EXPECT_EQ(Lines(log, "cancel"), (EventLog { "cancel page 4,5", "cancel dialog 4,5" }))
        << "the hidden page lets go too; a child hidden all along is not asked";
    EXPECT_FALSE(GetCapture());

    // The press is over: the next release, without a press, reaches no hidden child.
    log.clear();
    DispatchPointerUp(window->Handle(), 4, 5);
    EXPECT_EQ(Lines(log, "cancel"), (EventLog { "cancel dialog 4,5" }));
}

TEST_F(ToolkitTest, LosingThePointerMidPressCancelsItOnceWithoutARelease)
{
    struct Case {
        const char* name;
        std::function<void(WindowHandle self, WindowHandle other)> lose;
    };
    const Case cases[] = {
        { "a modal state begins", [](WindowHandle self, WindowHandle) { SendMessage(self, WM_CANCELMODE, 0, 0); } },
        { "another window takes the capture", [](WindowHandle, WindowHandle other) { SetCapture(other); } },
        { "the window is deactivated", [](WindowHandle self, WindowHandle other) {
             SendMessage(self, WM_ACTIVATE, WA_INACTIVE, static_cast<LParam>(other.value));
         } },
        { "a message box of the window opens", [](WindowHandle self, WindowHandle) {
             MessageBox(self, u"text", u"caption", MB_OK);
             // Only what the box left in the queue, so the repaint stays pending.
             Message message;
             while (PeekMessage(message, self, WM_CANCELMODE, WM_CANCELMODE, PeekMode::Remove))
                 DispatchMessage(message);
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog log;
        FakeControl* a = nullptr;
        FakeControl* b = nullptr;
        std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
            a = w.Add<FakeControl>(w.Handle(), "a", &log);
            b = w.Add<FakeControl>(w.Handle(), "b", &log);
        }));
        std::unique_ptr<TestWindow> other(MakeWindow([](TestWindow&) { }, u"other"));
        ASSERT_TRUE(window && other);
        a->down = { 0, 0, 10, 10 };
        a->cancel = { 0, 0, 10, 10 };
        Pump();
        ReleaseCapture();
        ValidateRect(window->Handle(), nullptr);

        // Without a press nothing is cancelled.
        log.clear();
        c.lose(window->Handle(), other->Handle());
        EXPECT_TRUE(Lines(log, "cancel").empty());

        DispatchPointerMove(window->Handle(), 6, 7);
        DispatchPointerDown(window->Handle(), 6, 7);
        ASSERT_EQ(GetCapture(), window->Handle());
        window->SetLastPointer(8, 9);
        b->SetVisible(false);
        ValidateRect(window->Handle(), nullptr);
        log.clear();
        c.lose(window->Handle(), other->Handle());
        EXPECT_EQ(Lines(log, "cancel"), (EventLog { "cancel a 8,9", "cancel b 8,9" })) << "at the last pointer position";
        EXPECT_TRUE(Lines(log, "up").empty()) << "no release, so no click";
        EXPECT_NE(GetCapture(), window->Handle());
        EXPECT_EQ(UpdateRect(window->Handle()), (Rect { 0, 0, 10, 10 })) << "the pressed look is repainted away";

        log.clear();
        c.lose(window->Handle(), other->Handle());
        EXPECT_TRUE(Lines(log, "cancel").empty()) << "the press ended once";
        ReleaseCapture();
    }
}

TEST_F(ToolkitTest, AChildRemovedMidPressIsNotCancelledAfterwards)
{
    EventLog log;
    FakeControl* keep = nullptr;
    FakeControl* leaving = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        leaving = w.Add<FakeControl>(w.Handle(), "leaving", &log);
        keep = w.Add<FakeControl>(w.Handle(), "keep", &log);
    }));
    Pump();
    DispatchPointerDown(window->Handle(), 1, 1);
    // Closed by its own press, as a dialog's button closes it, and freed.
    std::unique_ptr<LightControl> removed = window->RemoveChild(leaving);
    removed.reset();
    log.clear();
    DispatchPointerUp(window->Handle(), 1, 1);
    EXPECT_EQ(Lines(log, "cancel"), (EventLog { "cancel keep 1,1" }));
}

}
}
