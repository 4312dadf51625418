/*
 * Tests the base control: its defaults, its layout by a box setting, and above all its cache of
 * settings. An accessor takes a key and a slot number; a slot inside the cache keeps its first
 * answer, and one outside it asks the store again. Lines are found as type.name.key, optionally
 * under a context. Parsing a new line does not refresh a filled slot, which the tests use to tell
 * cached answers from fresh ones. A reset, a cleared store or a turned screen makes the control
 * look its values up again.
 */
#include "ToolkitFixture.h"

#include "theme/Box.h"

#include <atomic>
#include <thread>

namespace nimbrel::test {
namespace {

TEST_F(ToolkitTest, NewControlIsVisibleWithEmptyBoundsAndContext)
{
    LightControl control({}, u"label", u"title");
    EXPECT_TRUE(control.IsVisible());
    EXPECT_EQ(control.Bounds(), EmptyRect);
    EXPECT_TRUE(control.Context().empty());
    EXPECT_EQ(control.Type(), u"label");
    EXPECT_EQ(control.Name(), u"title");
}

TEST_F(ToolkitTest, BaseControlTakesNoInputAndPaintsNothing)
{
    LightControl control({}, u"label", u"x");
    Surface surface(4, 4);
    PaintContext context(surface);
    // Zero from Paint and OnTimer and EmptyRect from the input methods are how a control says it
    // did nothing. Derived controls override what they need.
    EXPECT_EQ(control.Paint(context, { 0, 0, 4, 4 }), 0);
    EXPECT_EQ(control.OnPointerDown(0, 0), EmptyRect);
    EXPECT_EQ(control.OnPointerMove(0, 0), EmptyRect);
    EXPECT_EQ(control.OnPointerUp(0, 0), EmptyRect);
    EXPECT_EQ(control.OnPointerCancel(0, 0), EmptyRect);
    EXPECT_EQ(control.OnKey(0, u'a'), EmptyRect);
    // Even a timer whose id is the control's own address is not claimed by the base class.
    EXPECT_EQ(control.OnTimer(reinterpret_cast<uintptr_t>(&control)), 0);
}

TEST_F(ToolkitTest, IntegerSlotRemembersItsFirstAnswerWhateverKeyALaterCallNames)
{
    Settings({ u"label.x.five=5", u"label.x.seven=7" });
    LightControl control({}, u"label", u"x");
    EXPECT_EQ(control.GetInt(u"five", 3), 5);
    // The slot number alone identifies a cached value, so slot 3 still answers 5 for another key.
    // Code that shares a slot between two keys gets the first one's value until a reset.
    EXPECT_EQ(control.GetInt(u"seven", 3), 5);
    EXPECT_EQ(control.GetInt(u"seven", 4), 7);
    control.ResetSettingCache();
    EXPECT_EQ(control.GetInt(u"seven", 3), 7);
}

TEST_F(ToolkitTest, IntegerZeroAndTextMinusOneAreLookedUpEveryTime)
{
    Settings({ u"label.x.n=0", u"label.x.t=-1" });
    LightControl control({}, u"label", u"x");
    EXPECT_EQ(control.GetInt(u"n", 2), 0);
    // Integers and texts have separate caches, so both can use slot 2 without disturbing each
    // other.
    EXPECT_EQ(control.GetString(u"t", 2), u"-1");
    Settings({ u"label.x.n=9", u"label.x.t=now" });
    // No reset was asked for: a 0 or a "-1" does not count as a filled slot, so the new values
    // show at once.
    EXPECT_EQ(control.GetInt(u"n", 2), 9);
    EXPECT_EQ(control.GetString(u"t", 2), u"now");
}

TEST_F(ToolkitTest, MissingTextIsItsOwnKeyAndStaysCachedUntilTheReset)
{
    LightControl control({}, u"menubutton", u"foo");
    EXPECT_EQ(control.GetString(u"text", 0), u"menubutton.foo.text");
    GetSettingsStore().ParseLine(u"menubutton.foo.text=Foo");
    EXPECT_EQ(control.GetString(u"text", 0), u"menubutton.foo.text");
    control.ResetSettingCache();
    EXPECT_EQ(control.GetString(u"text", 0), u"Foo");
}

struct UncachedCase {
    const char* name;
    int slot;
};

// Test output names the case rather than dumping its bytes.
void PrintTo(const UncachedCase& c, std::ostream* out) { *out << c.name; }

// ToolkitTest is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class UncachedSlots : public ToolkitTest, public ::testing::WithParamInterface<UncachedCase> { };

TEST_P(UncachedSlots, SlotOutsideTheCacheReadsTheStoreEveryTime)
{
    const int slot = GetParam().slot;
    Settings({ u"label.x.n=1", u"label.x.t=a", u"label.x.box=1,1,2,2" });
    LightControl control({}, u"label", u"x");
    EXPECT_EQ(control.GetInt(u"n", slot), 1);
    EXPECT_EQ(control.GetString(u"t", slot), u"a");
    // Compares resolved rectangles, not pointers, because the point is which line was read rather
    // than which object holds it.
    EXPECT_EQ(control.GetBox(u"box", slot)->Resolve({ 0, 0, 100, 100 }), (Rect { 1, 1, 2, 2 }));
    GetSettingsStore().ParseLine(u"label.x.n=2");
    GetSettingsStore().ParseLine(u"label.x.t=b");
    GetSettingsStore().ParseLine(u"label.x.box=3,3,4,4");
    EXPECT_EQ(control.GetInt(u"n", slot), 2);
    EXPECT_EQ(control.GetString(u"t", slot), u"b");
    EXPECT_EQ(control.GetBox(u"box", slot)->Resolve({ 0, 0, 100, 100 }), (Rect { 3, 3, 4, 4 }));
}

INSTANTIATE_TEST_SUITE_P(Slots, UncachedSlots, ::testing::Values(
    UncachedCase { "MinusOne", -1 }, UncachedCase { "PastTheIntegerCache", 20 }, UncachedCase { "Huge", 1000 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolkitTest, TextSlotsStopAtNine)
{
    Settings({ u"label.x.t=a" });
    LightControl control({}, u"label", u"x");
    EXPECT_EQ(control.GetString(u"t", 10), u"a");
    GetSettingsStore().ParseLine(u"label.x.t=b");
    EXPECT_EQ(control.GetString(u"t", 10), u"b");
    // Slot 9 is the last cached one and is first filled here, with "b". The later "c" therefore
    // does not show through it, whereas slot 10 had followed the store from "a" to "b".
    EXPECT_EQ(control.GetString(u"t", 9), u"b");
    GetSettingsStore().ParseLine(u"label.x.t=c");
    EXPECT_EQ(control.GetString(u"t", 9), u"b");
}

TEST_F(ToolkitTest, ObjectSlotsHoldTheStoresObjectUntilTheReset)
{
    Settings({ u"label.x.box=1,2,3,4" });
    LightControl control({}, u"label", u"x");
    const Box* box = control.GetBox(u"box", 5);
    // The control hands out the store's own object, not a copy, so the pointer is good only as
    // long as the store keeps that box.
    EXPECT_EQ(box, GetSettingsStore().GetBox(u"", u"label", u"x", u"box"));
    // The same slot answers with the same object, whatever key it names.
    EXPECT_EQ(control.GetBox(u"other", 5), box);
    // A missing box is the store's default, and is cached like a found one.
    const Box* fallback = control.GetBox(u"missing", 6);
    // The default box covers the whole parent area.
    EXPECT_EQ(fallback->Resolve({ 0, 0, 10, 20 }), (Rect { 0, 0, 10, 20 }));
    control.ResetSettingCache();
    EXPECT_NE(control.GetBox(u"other", 5), box);
}

TEST_F(ToolkitTest, AccessorsWithContextPreferTheLineUnderThatContext)
{
    Settings({ u"button.ok.n=1", u"options.button.*.n=2" });
    LightControl control({}, u"button", u"ok");
    // Slot -1 avoids the cache; with a cached slot the first answer would hide the effect of the
    // context.
    EXPECT_EQ(control.GetInt(u"n", -1), 1);
    // The line under the context wins although it matches the name by a wildcard and the plain
    // line names "ok" exactly.
    EXPECT_EQ(control.GetIntWithContext(u"options", u"n", -1), 2);
    control.SetContext(u"options");
    EXPECT_EQ(control.GetInt(u"n", -1), 2);
}

TEST_F(ToolkitTest, UncachedAccessorsFollowTheStoresRules)
{
    Settings({ u"label.x.flag=1", u"label.x.flag2=01", u"label.x.flag3=yes", u"label.x.c=#102030", u"label.x.f=2.5" });
    LightControl control({}, u"label", u"x");
    EXPECT_TRUE(control.GetBool(u"flag"));
    // "01" counts as true, so the value is not simply compared with "1"; a word such as "yes" is
    // false.
    EXPECT_TRUE(control.GetBool(u"flag2"));
    EXPECT_FALSE(control.GetBool(u"flag3"));
    // A ColorRef keeps red in its lowest byte, so #102030 turns into 0x302010.
    EXPECT_EQ(control.GetColor(u"c"), 0x302010u);
    EXPECT_FLOAT_EQ(control.GetFloat(u"", u"f"), 2.5f);
}

TEST_F(ToolkitTest, LayoutPlacesTheControlByItsBoxSetting)
{
    Settings({ u"label.x.box=10,20,-10,50%" });
    LightControl control({}, u"label", u"x");
    control.Layout({ 0, 0, 200, 100 });
    // Within 200x100 the right edge is 200 - 10 = 190, as a negative value counts from the far
    // side, and the bottom is 50% of 100.
    EXPECT_EQ(control.Bounds(), (Rect { 10, 20, 190, 50 }));
}

TEST_F(ToolkitTest, ResetAllSettingCachesReachesEveryControlOfEveryWindow)
{
    // Declared before the windows so that it outlives the controls that write to it.
    EventLog log;
    std::unique_ptr<TestWindow> first(MakeWindow([&](TestWindow& w) { w.Add<FakeControl>(w.Handle(), "a", &log); }));
    std::unique_ptr<TestWindow> second(MakeWindow([&](TestWindow& w) {
        auto* panel = w.Add<ContainerPanel>(w.Handle(), u"panel", u"p");
        panel->Add<FakeControl>(w.Handle(), "nested", &log);
    }, u"second"));
    log.clear();
    ResetAllSettingCaches();
    // The order in which windows are visited is not part of the contract, so the log is sorted
    // before comparing.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (EventLog { "reset a 0,0", "reset nested 0,0" }));
}

// A control kept aside, in no window (a list's spare row, say), is not
// reached by the reset: it drops what it cached from a cleared store at its
// next look-up, rather than hand out objects the clear freed, and a turn of
// the screen gives it the other orientation's values too.
TEST_F(ToolkitTest, AControlNoResetReachesLooksItsSettingsUpAgainAfterAClearOrATurn)
{
    Settings({ u"label.x.box=1,2,3,4", u"landscape.label.x.box=5,6,7,8", u"label.x.n=42", u"label.x.t=old" });
    LightControl control({}, u"label", u"x");
    // Fills slot 1 of three separate caches: boxes, integers and texts.
    ASSERT_EQ(control.GetBox(u"box", 1)->X1(), 1);
    EXPECT_EQ(control.GetInt(u"n", 1), 42);
    EXPECT_EQ(control.GetString(u"t", 1), u"old");

    // Clearing frees the box behind the cached pointer. No reset follows on purpose: the control
    // has to notice by itself.
    GetSettingsStore().Clear();
    for (auto line : { u"label.x.box=9,2,3,4", u"label.x.n=43", u"label.x.t=new" })
        GetSettingsStore().ParseLine(line);
    EXPECT_EQ(control.GetBox(u"box", 1)->X1(), 9);
    EXPECT_EQ(control.GetInt(u"n", 1), 43);
    EXPECT_EQ(control.GetString(u"t", 1), u"new");

    GetSettingsStore().ParseLine(u"landscape.label.x.box=5,6,7,8");
    const bool landscape = GetSettingsStore().IsLandscape();
    GetSettingsStore().SetLandscape(!landscape);
    // Slot 1 holds 9 from before the turn. Going from portrait to landscape must give 5 from the
    // landscape line; the other way round the plain line's 9 applies.
    EXPECT_EQ(control.GetBox(u"box", 1)->X1(), landscape ? 9 : 5);
    // Turns the store back, since later tests share it.
    GetSettingsStore().SetLandscape(landscape);
}

// Worker threads read a list's cached settings while the user interface
// thread resets them: every answer is a whole value, never a freed one.
TEST_F(ToolkitTest, CachedSettingsCanBeReadByAWorkerWhileTheyAreReset)
{
    Settings({ u"label.x.t=some text long enough to live on the heap", u"label.x.n=42", u"label.x.box=1,2,3,4" });
    LightControl control({}, u"label", u"x");
    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    std::thread worker([&] {
        // The worker holds this lock for its whole run, and stop is set only after the resets. A
        // reset that waited for the lock to be released would therefore never return.
        SettingsStore::ReadLock lock(GetSettingsStore());
        while (!stop.load()) {
            // Mismatches are only counted here and judged after the join, which keeps a failure
            // from flooding the output.
            if (control.GetString(u"t", 1) != u"some text long enough to live on the heap")
                ++bad;
            if (control.GetInt(u"n", 1) != 42)
                ++bad;
            if (control.GetBox(u"box", 1)->X1() != 1)
                ++bad;
        }
    });
    for (int i = 0; i < 2000; ++i)
        control.ResetSettingCache();
    // Has to come before the join, or the worker would loop forever.
    stop = true;
    worker.join();
    EXPECT_EQ(bad.load(), 0);
}

}
}
