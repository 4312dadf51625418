/*
 * Drives the toolkit's header through direct calls and checks the rectangles, titles and pixels
 * that come back. Pointer, title and status tests build a bare screen with MakeScreen, while the
 * clock tick and caption tests need a real window, because update regions and window text belong
 * to one. A press sets a flag in the header and the next release spends it, so the order of calls
 * matters. Settings, registry values and the pinned local time are shared state, so they are put
 * in place before the layout or paint that reads them.
 */
#include "ToolkitFixture.h"

#include "core/DiagnosticLog.h"
#include "platform/files/Clock.h"
#include "platform/files/LocalClock.h"
#include "platform/registry/Registry.h"
#include "toolkit/BorderPanel.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/Panel.h"

namespace nimbrel::test {
namespace {

struct GaugeCase {
    const char* name;
    bool battery;
    uint32_t value;
    int width;
    int filled;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GaugeCase.
void PrintTo(const GaugeCase& c, std::ostream* out) { *out << c.name; }

class GaugeTable : public ::testing::TestWithParam<GaugeCase> { };

TEST_P(GaugeTable, FillsItsShareOfTheBoxAndNeverMore)
{
    const GaugeCase& c = GetParam();
    // The gauge starts at x 100 rather than 0, so a fill that forgot to add the left edge would
    // fail.
    const Rect gauge { 100, 5, 100 + c.width, 15 };
    const Rect fill = c.battery ? BatteryGaugeFill(gauge, c.value) : SignalGaugeFill(gauge, c.value);
    EXPECT_EQ(fill, (Rect { 100, 5, 100 + c.filled, 15 }));
}

// Signal is a percentage: 35 of 100 in 10 pixels is 3.5 and gives 4. Battery takes its level from
// the high word, with 81 as full: 41 in 40 pixels is 41 * 40 / 81 = 20.2 and gives 20, while
// 0xFFFF sits in the low word and gives 0.
INSTANTIATE_TEST_SUITE_P(Header, GaugeTable,
    ::testing::Values(GaugeCase { "signal half", false, 50, 40, 20 },
        GaugeCase { "signal empty", false, 0, 40, 0 },
        GaugeCase { "signal full", false, 100, 40, 40 },
        GaugeCase { "signal over full is clamped", false, 150, 40, 40 },
        GaugeCase { "signal of all bits is clamped", false, 0xFFFFFFFFu, 40, 40 },
        GaugeCase { "signal rounds halves up", false, 35, 10, 4 },
        GaugeCase { "battery 81 fills", true, 81u << 16, 40, 40 },
        GaugeCase { "battery 41 fills half, rounded", true, 41u << 16, 40, 20 },
        GaugeCase { "battery low word is no level", true, 0xFFFF, 40, 0 },
        GaugeCase { "battery unknown level is clamped", true, 0xFFFFu << 16, 40, 40 },
        GaugeCase { "battery over 81 is clamped", true, 200u << 16, 36, 36 }),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, and names must be unique:
        // "signal half" becomes "signal_half". Two cases that differ only in punctuation would
        // collide.
        std::string name = info.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

class HeaderTest : public ToolkitTest {
protected:
    // A screen laid out on the whole 480x640 screen: the header is {0,0,480,84},
    // its hit box x 80-400.
    std::unique_ptr<Panel> MakeScreen(WindowHandle owner = {})
    {
        auto panel = std::make_unique<Panel>(owner, u"screen");
        // No window lays this screen out, so it is done by hand; the header gets its bounds and
        // title here.
        panel->Layout({ 0, 0, 480, 640 });
        return panel;
    }
};

// The presses are sent in order, followed by a single release; opens tells whether that release
// must bring up the menu.
struct HitCase {
    const char* name;
    std::vector<Point> presses;
    Point release;
    bool opens;
};

TEST_F(HeaderTest, OnlyAPressAndAReleaseBothInTheHitBoxOpenTheMenu)
{
    const HitCase cases[] = {
        { "press and release in the hit box", { { 240, 40 } }, { 240, 40 }, true },
        { "release outside the hit box", { { 240, 40 } }, { 20, 40 }, false },
        { "press elsewhere in the header", { { 20, 40 } }, { 240, 40 }, false },
        { "press below the header keeps the flag", { { 240, 40 }, { 240, 300 } }, { 240, 40 }, true },
        { "press in the header outside the hit box clears it", { { 240, 40 }, { 450, 40 } }, { 240, 40 }, false },
    };
    for (const HitCase& c : cases) {
        // A new screen per case keeps a flag or an open menu from leaking into the next one.
        auto screen = MakeScreen();
        HeaderLabel* header = screen->Header();
        ASSERT_EQ(header->Bounds(), (Rect { 0, 0, 480, 84 }));
        for (Point press : c.presses)
            EXPECT_EQ(header->OnPointerDown(press.x, press.y), EmptyRect) << c.name << ": the header never takes a press";
        EXPECT_EQ(header->OnPointerUp(c.release.x, c.release.y), c.opens ? header->Bounds() : EmptyRect) << c.name;
        EXPECT_FALSE(header->IsPressedInHitBox()) << c.name;
        // The menu lies over the screen as its first child.
        auto* menu = dynamic_cast<BorderPanel*>(screen->ChildAt(0));
        // Without a menu the first child is the header itself, so the cast gives null.
        EXPECT_EQ(menu != nullptr, c.opens) << c.name;
        // The flag is spent: a second release opens nothing.
        EXPECT_EQ(header->OnPointerUp(c.release.x, c.release.y), EmptyRect) << c.name;
    }
}

TEST_F(HeaderTest, TheTitleComesFromTheTextSettingAtLayout)
{
    // Must come before MakeScreen, since the title is read during its layout.
    Settings({ u"header.screen.text=Contacts" });
    auto screen = MakeScreen();
    EXPECT_EQ(screen->Header()->Title(), u"Contacts");
    EXPECT_EQ(screen->Header()->Context(), u"screen");
    EXPECT_EQ(screen->ChildAt(0), screen->Header());
}

TEST_F(HeaderTest, TheClockTickRepaintsOnlyTheClockOfAnyVisibleHeader)
{
    GetUserSettings().Set(u"fullscreen", u"1");
    Panel* shown = nullptr;
    Panel* hidden = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        shown = w.Add<Panel>(w.Handle(), u"shown");
        hidden = w.Add<Panel>(w.Handle(), u"hidden");
    }));
    ASSERT_TRUE(window);
    Pump();
    hidden->SetVisible(false);
    // A hidden screen's header still claims the tick: its header itself is visible.
    EXPECT_EQ(hidden->OnTimer(HeaderClockTimerId), 1);
    EXPECT_EQ(hidden->OnTimer(HeaderClockTimerId + 1), 0);
    // Empties the update region, so that the rectangle read below comes from the next tick alone.
    ValidateRect(window->Handle(), nullptr);
    EXPECT_EQ(shown->Header()->OnTimer(HeaderClockTimerId), 1);
    // "time.box" of the toolkit's look: 0p,1p,-24p,10p of the header.
    EXPECT_EQ(UpdateRect(window->Handle()), (Rect { 0, 2, 432, 20 }));
    // Hiding the header itself does stop it from claiming the tick, unlike hiding its screen.
    shown->Header()->SetVisible(false);
    EXPECT_EQ(shown->Header()->OnTimer(HeaderClockTimerId), 0);
}

TEST_F(HeaderTest, TheClockShowsTheLayersLocalTimeAndMovesWithTheTickCount)
{
    SystemTime time;
    time.year = 2024;
    time.month = 3;
    time.day = 5;
    time.hour = 9;
    time.minute = 41;
    time.second = 30;
    SetLocalTimeForTests(time);
    EXPECT_EQ(HeaderClockText(), u"09:41");
    // The pinned time has 30 seconds, so 30000 ms reach 09:42:00 exactly. The 14 hours and then
    // the one hour below carry the clock past midnight.
    DisplayClock()->Advance(30000);
    EXPECT_EQ(HeaderClockText(), u"09:42");
    DisplayClock()->Advance(14u * 3600 * 1000);
    EXPECT_EQ(HeaderClockText(), u"23:42");
    DisplayClock()->Advance(3600 * 1000);
    EXPECT_EQ(HeaderClockText(), u"00:42");
    // Drops the pinned time so that it does not reach later tests.
    SetLocalTimeForTests(std::nullopt);
    EXPECT_EQ(ParseClockTime("23:59")->minute, 59);
    // Hour and minute out of range, a one-digit hour, a wrong separator and letters are refused
    // rather than corrected.
    for (const char* bad : { "24:00", "12:60", "1:30", "12-30", "ab:cd", "" })
        EXPECT_FALSE(ParseClockTime(bad)) << bad;
}

TEST_F(HeaderTest, TheCaptionFollowsTheVisibleScreenWhenATransitionEnds)
{
    Settings({ u"header.first.text=First", u"header.second.text=Second" });
    Panel* first = nullptr;
    Panel* second = nullptr;
    std::unique_ptr<TestWindow> window(MakeWindow([&](TestWindow& w) {
        first = w.Add<Panel>(w.Handle(), u"first");
        second = w.Add<Panel>(w.Handle(), u"second");
    }));
    Pump();
    // Both screens start visible; hiding the first leaves the second as the active one.
    first->SetVisible(false);
    EXPECT_EQ(FindActivePanel(window->Handle()), second);
    // The start of a transition must leave the caption alone, so it is compared with whatever
    // stood there before.
    const std::u16string before = GetWindowText(window->Handle());
    BroadcastTransitionStart(window->Handle());
    EXPECT_EQ(GetWindowText(window->Handle()), before);
    BroadcastTransitionEnd(window->Handle());
    EXPECT_EQ(GetWindowText(window->Handle()), u"Second");
    second->SetVisible(false);
    EXPECT_EQ(FindActivePanel(window->Handle()), nullptr);
    // A handle that names no window gives null as well, not a failure.
    EXPECT_EQ(FindActivePanel(WindowHandle { 12345 }), nullptr);
}

TEST_F(HeaderTest, TheStatusStripShowsTheRegistryStateAndNoNetworkWithoutAnOperator)
{
    ResetRegistryForTests();
    // The whole header in one colour per part, so the pixels tell what was painted.
    Settings({ u"header.*.info.background=fill(#0000FF)", u"header.*.network.font=9p,bold,Arial,#FFFFFF",
        u"header.*.nonetwork.text=XXXXXXXX" });
    Surface frame(480, 640);
    PaintContext context(frame);
    auto screen = MakeScreen();
    HeaderLabel* header = screen->Header();
    // Counts white pixels where the network text goes. The network font is white, so the count
    // measures how much text was drawn.
    auto whiteInNetworkBox = [&] {
        int white = 0;
        for (int y = 2; y < 20; ++y)
            for (int x = 46; x < 100; ++x)
                white += frame.PixelAt(x, y) == 0xFFFF;
        return white;
    };
    header->Paint(context, header->Bounds());
    const int noNetwork = whiteInNetworkBox();
    EXPECT_GT(noNetwork, 0) << "\"nonetwork.text\" is drawn";
    // No registry values: empty gauges, the info background inside them.
    EXPECT_EQ(frame.PixelAt(10, 10), 0x001F);

    ASSERT_TRUE(RegistrySetDWORD(RegistryRoot::LocalMachine, PhoneStateKey, SignalStrengthValue, 100));
    ASSERT_TRUE(RegistrySetString(RegistryRoot::LocalMachine, PhoneStateKey, OperatorNameValue, u"."));
    // Paints over the first result without clearing the surface, so the count can drop only if the
    // header covers its old text.
    header->Paint(context, header->Bounds());
    EXPECT_EQ(frame.PixelAt(10, 10), 0x0000) << "the full signal gauge";
    EXPECT_LT(whiteInNetworkBox(), noNetwork) << "the operator's short name replaces the long text";
    ResetRegistryForTests();
}

}
}
