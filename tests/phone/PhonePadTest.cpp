/*
 * Drives the phone pad in the program's own window: its key table, typing into the contact list's
 * filter, the ways to show and hide it, and its slide. Settings lines are parsed at run time, and
 * a new layout turns the key map into a table that readers hold through a shared pointer. Taps go
 * through the window to the pad and come out as the header's caption, which is what the typing
 * tests read. Slides are timed on the virtual clock, so their lengths can be checked against
 * bounds.
 */
#include "PhoneFixture.h"

#include "app/AppMessages.h"
#include "screens/ContactListFilters.h"
#include "screens/IconButton.h"
#include "screens/IconPanel.h"
#include "screens/PhonePadKeys.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/list/SmartListControl.h"

#include <atomic>
#include <thread>

namespace nimbrel::test {
namespace {

// The helpers reach through the open window, so each test calls Open() before using them.
class PhonePadTest : public PhoneTest {
protected:
    PhonePad& Pad() { return *m_window->PhonePad(); }
    std::u16string HeaderTitle() { return Container().Header()->Title(); }

    // Lays the pad out again after a settings line changed.
    void Relayout(std::u16string_view line)
    {
        // The order matters: the line goes into the store, the cached settings are dropped, and
        // only then does the layout build a table from the new value.
        GetSettingsStore().ParseLine(line);
        ResetAllSettingCaches();
        Pad().Layout(GetClientRect(m_handle));
    }

    // Milliseconds of the virtual clock one toggle takes.
    uint32_t TimedToggle()
    {
        // Pump() lies inside the measured span, so the repaint after the slide counts too.
        const uint32_t start = GetTickCount();
        m_window->TogglePhonePad(m_handle);
        Pump();
        return GetTickCount() - start;
    }
};

TEST_F(PhonePadTest, KeysMapPiecesBecomeTheKeyTable)
{
    // A piece's first character is its key and the whole piece is its group: "1,2abc" gives two
    // keys, and the group of 2 is "2abc". In "a,,b" the second comma starts a new piece, so the
    // keys are "a" and "," with the group ",b".
    struct Case {
        const char* name;
        std::u16string_view line; // empty: the built-in value
        size_t keys;
        char16_t key;
        std::u16string_view group;
    };
    const Case cases[] = {
        { "built-in: 1-9, # and *, no 0", {}, 11, u'3', u"3deféèëê" },
        { "built-in: * is the long press of #", {}, 11, u'*', u"*" },
        { "built-in: no entry for 0", {}, 11, u'0', u"" },
        { "two pieces", u"phonepad.*.keys.map=1,2abc", 2, u'2', u"2abc" },
        { "an empty map has no usable key", u"phonepad.*.keys.map=", 0, u'1', u"" },
        { "a doubled comma joins the next piece", u"phonepad.*.keys.map=a,,b", 2, u',', u",b" },
    };
    Open();
    for (const Case& c : cases) {
        // Nothing restores the built-in map between rows, so the rows without a line have to come
        // before the first one that sets a map.
        if (!c.line.empty())
            Relayout(c.line);
        std::shared_ptr<const PhonePadKeys> table = Pad().KeyTable();
        ASSERT_TRUE(table) << c.name;
        EXPECT_EQ(table->KeyCount(), c.keys) << c.name;
        EXPECT_EQ(table->Group(c.key), c.group) << c.name;
    }
}

TEST_F(PhonePadTest, AReaderKeepsAWholeTableWhileLayoutsReplaceIt)
{
    Open();
    // Holding this pointer keeps the first table alive while the layouts below put others in its
    // place.
    std::shared_ptr<const PhonePadKeys> before = Pad().KeyTable();
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    std::thread reader([&] {
        while (!stop) {
            std::shared_ptr<const PhonePadKeys> table = Pad().KeyTable();
            const size_t count = table->KeyCount();
            // Both maps set below have a piece for 2, and they count 11 and 2 keys, as the
            // built-in one counts 11. Another count or an empty group would be a table seen half
            // built.
            if ((count != 11 && count != 2) || table->Group(u'2').empty())
                ++torn;
        }
    });
    // Even rounds lay out the eleven-piece map and odd rounds the two-piece one, so the size
    // changes each round and round 99 ends on two keys.
    for (int i = 0; i < 100; ++i)
        Relayout(i % 2 ? u"phonepad.*.keys.map=1,2abc" : u"phonepad.*.keys.map=1,2abc,3def,4ghi,5jkl,6mno,7pqrs,8tuv,9wxyz,#,*");
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(before->KeyCount(), 11u) << "a table taken before stays as it was";
    // The eleven-piece map above has plain "3def", so the accented letters prove this is still the
    // built-in table and not a later one of the same size.
    EXPECT_EQ(before->Group(u'3'), u"3deféèëê");
}

TEST_F(PhonePadTest, TheMainPadTypesIntoTheListFilterAndCDeletesOneDigit)
{
    Open();
    DisplayClock()->Advance(10000);
    EXPECT_FALSE(Pad().IsVisible()) << "the pad starts hidden";
    m_window->TogglePhonePad(m_handle);
    Pump();
    ASSERT_TRUE(Pad().IsVisible());

    TapControl(KeyOf(Pad(), u'5'));
    TapControl(KeyOf(Pad(), u'3'));
    EXPECT_EQ(HeaderTitle(), u"> 53");
    TapControl(KeyOf(Pad(), u'C'));
    EXPECT_EQ(HeaderTitle(), u"> 5") << "one backspace removes exactly one digit";
    EXPECT_EQ(GetFocus(), m_handle) << "taps on the pad leave the focus where it was";
    EXPECT_TRUE(Pad().IsVisible());
}

TEST_F(PhonePadTest, AKeyTappedJustBeforeTheListIsFilteredAgainStartsTheText)
{
    Open();
    DisplayClock()->Advance(10000);
    m_window->TogglePhonePad(m_handle);
    Pump();
    ContactSmartListControl& list = *Container().ContactList();

    // The first digit creates the typed filter. Filtering again must keep that text, or the next
    // tap would start over and the header would read "> 3".
    TapControl(KeyOf(Pad(), u'5'));
    // What the loading thread's last pass and the counters do between two taps.
    list.ReapplyFilter();
    Pump();
    TapControl(KeyOf(Pad(), u'3'));
    EXPECT_EQ(HeaderTitle(), u"> 53");
    ASSERT_NE(list.TypedFilter(), nullptr);
    EXPECT_EQ(list.TypedFilter()->Text(), u"53");
    list.ReapplyFilter();
    Pump();
    // The filter was applied again with two digits typed, and C still takes off just the last:
    // "53" becomes "5".
    TapControl(KeyOf(Pad(), u'C'));
    EXPECT_EQ(HeaderTitle(), u"> 5");
}

TEST_F(PhonePadTest, ThePhoneButtonAndTheDialpadSwitchShowThePad)
{
    Open(u"-dialpad");
    EXPECT_TRUE(Pad().IsVisible()) << "-dialpad";
    // No Pump() follows, so the visibility has to change within the call itself.
    m_window->TogglePhonePad(m_handle);
    EXPECT_FALSE(Pad().IsVisible());
    // A tap on the icon bar's phone button.
    TapControl(*Container().Icons()->PhoneButton());
    EXPECT_TRUE(Pad().IsVisible()) << "the phone button";
    TapControl(*Container().Icons()->PhoneButton());
    EXPECT_FALSE(Pad().IsVisible());
    // A posted message waits in the queue, so the pad changes only once Pump() has run.
    PostMessage(m_handle, GoToDialpadMessageId(), 0, 0);
    Pump();
    EXPECT_TRUE(Pad().IsVisible());
    PostMessage(m_handle, GoToContactsMessageId(), 0, 0);
    Pump();
    EXPECT_FALSE(Pad().IsVisible()) << "-contacts puts the pad away";
}

TEST_F(PhonePadTest, AReleaseOverThePadClicksNoKeyBeforeAPressLandedInside)
{
    Open();
    m_window->TogglePhonePad(m_handle);
    Pump();
    // Taken while the pad is shown, since a hidden pad has its bounds lower down.
    const Point five = Centre(KeyOf(Pad(), u'5'));
    EXPECT_FALSE(Pad().PressedInside());
    // Called on the pad directly, with no press before it. The empty rectangle says there is
    // nothing to repaint.
    EXPECT_EQ(Pad().OnPointerUp(five.x, five.y), EmptyRect);
    Pump();
    EXPECT_EQ(HeaderTitle(), ContactListViewCaption(ContactListView::All)) << "nothing was typed";

    Press(five.x, five.y);
    EXPECT_TRUE(Pad().PressedInside());
    Release(five.x, five.y);
    // The point lies outside the pad. Once a press has landed inside, neither the release nor this
    // outside press resets the flag.
    Pad().OnPointerDown(-5, -5);
    EXPECT_TRUE(Pad().PressedInside()) << "never cleared";
}

TEST_F(PhonePadTest, TogglingSlidesBetweenTheShownPlaceAndJustBelowIt)
{
    Open();
    const Rect hidden = Pad().Bounds();
    m_window->TogglePhonePad(m_handle);
    Pump();
    const Rect shown = Pad().Bounds();
    // Shown is hidden moved up by the pad's own height: a pad 200 high with its hidden top at 320
    // would stand at 120.
    EXPECT_EQ(shown, hidden.Offset(0, -hidden.Height()));
    m_window->TogglePhonePad(m_handle);
    Pump();
    EXPECT_EQ(Pad().Bounds(), hidden);
    EXPECT_FALSE(Pad().IsVisible());
    // A layout keeps a hidden pad below its place.
    Pad().Layout(GetClientRect(m_handle));
    EXPECT_EQ(Pad().Bounds(), hidden);
}

TEST_F(PhonePadTest, ShowingTakesHideDurationAndHidingShowDurationBoundedToTenSeconds)
{
    struct Case {
        const char* name;
        std::u16string_view show;
        std::u16string_view hide;
        uint32_t inAtLeast, inAtMost; // the slide in ("hide.duration")
        uint32_t outAtLeast, outAtMost; // the slide out ("show.duration")
    };
    // The first row slides in for the 300 of "hide.duration" and out for the 0 of "show.duration".
    // In the second, -20 is raised to 0 and 99999999 is cut to 10000.
    const Case cases[] = {
        // The upper bounds allow the few frames the toggle and the repaint after it present.
        { "swapped durations", u"0", u"300", 300, 364, 0, 64 },
        { "huge values stop at ten seconds", u"99999999", u"-20", 0, 64, 10000, 10064 },
    };
    Open();
    for (const Case& c : cases) {
        GetSettingsStore().ParseLine(u"phonepad.*.show.duration=" + std::u16string(c.show));
        GetSettingsStore().ParseLine(u"phonepad.*.hide.duration=" + std::u16string(c.hide));
        ResetAllSettingCaches();
        // The pad starts hidden, so the first toggle slides in and the second out. The pair leaves
        // it hidden again for the next row.
        const uint32_t in = TimedToggle();
        EXPECT_GE(in, c.inAtLeast) << c.name;
        EXPECT_LE(in, c.inAtMost) << c.name;
        const uint32_t out = TimedToggle();
        EXPECT_GE(out, c.outAtLeast) << c.name;
        EXPECT_LE(out, c.outAtMost) << c.name;
    }
    EXPECT_EQ(ClampSlideDuration(-1), 0);
    EXPECT_EQ(ClampSlideDuration(INT32_MAX), PhonePad::MaxSlideMilliseconds);
}

}
}
