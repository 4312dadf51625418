/*
 * Drives a contact list key by key and checks which rows typing leaves on show. With no typed
 * filter installed, a first key after a pause only scrolls to a matching row; a key soon after it
 * makes a filter from both, and Backspace shortens that text until all contacts return. Tests
 * choose between these paths by moving the fixture's clock with Advance, then compare Shown,
 * TopRow and TypedFilter with the expected state. Several tests also change rows or filter again
 * between keys, and the last one filters from a second thread at the same time.
 */
#include "ContactListFixture.h"

#include <atomic>
#include <functional>
#include <thread>

namespace nimbrel::test {
namespace {

using Names = std::vector<std::string>;

// A list that tells its owner of each change of the rows shown by typing, as
// the gallery's contacts page does.
class NotifyingList final : public ContactSmartListControl {
public:
    using ContactSmartListControl::ContactSmartListControl;
    // Atomic because the last test filters the list from a second thread while keys are typed on
    // the first, so a notification may come from either.
    std::atomic<int> changes { 0 };

protected:
    void OnFilterChanged() override { ++changes; }
};

class ContactTypingTest : public ContactListTest {
protected:
    void SetUp() override
    {
        ContactListTest::SetUp();
        // The first key of a test comes long after any other.
        Advance(10000);
    }

    // The first row whose bottom the list's view starts above: where a jump ended.
    std::string TopRow()
    {
        SmartListControl::RowLock lock(List());
        int position = 0;
        for (IListItem* row : List().VisibleItems()) {
            // A row cut by the view's upper edge is passed over. With rows 32 high and an offset
            // of 64, the tops 0 and 32 are too small and the third row is returned.
            if (position >= List().ScrollOffset())
                return Describe(row);
            position += row->Height();
        }
        // Reached when the list shows no rows, or when each row's top lies above the scroll
        // offset.
        return "(end)";
    }
};

TEST_F(ContactTypingTest, PhonePadKeysSpellWordStartsAndNumbersMatchTheirDigits)
{
    for (const char16_t* name : { u"John Smith", u"Ann Johnson", u"Jo", u"Jo Smith", u"Mojo", u"Joanna" })
        Add({ name, { u"030 1234" } });
    Add({ u"Zeta", { u"+33 (0)6 12-34 56" } });
    Add({ u"Yan", { u"06 13" } });

    // The first key jumps and the next three join it as "5646", which spells "John": J on 5, o on
    // 6, h on 4, n on 6. It is found at the start of a later word too, as in "Ann Johnson".
    Type(u"5");
    Type(u"646");
    EXPECT_EQ(Shown(), (Names { "Ann Johnson", "Jo", "John Smith" }));
    EXPECT_EQ(GetSettingsStore().GetGlobalText(u"filter.letter.text"), u"> %s");

    Advance(5000);
    Type(u"0");
    // Only digits count when numbers are compared: Zeta's number reads 3306123456 and contains
    // 0612, while Yan's reads 0613 and does not.
    Type(u"612");
    EXPECT_EQ(Shown(), (Names { "Zeta" }));
}

TEST_F(ContactTypingTest, AKeyAfterAPauseJumpsAndASecondKeySoonAfterFiltersWithBoth)
{
    for (const char16_t* name : { u"Adam", u"Bart", u"Bob", u"Carl", u"Dora", u"Eve", u"Fritz", u"Gus", u"Hal", u"Ida", u"Jan", u"Kai" })
        Add({ name });
    // Row 1 is Bart in the sorted list. Without the unread message the jump for "b" would have no
    // reason to go past him to Bob.
    static_cast<ContactListItem*>(List().GetVisibleItemAt(1))->SetUnreadCount(1);
    List().OnKey(0, u'b');
    Pump();
    EXPECT_EQ(TopRow(), "Bob") << "Bart has unread messages and is passed over";
    EXPECT_EQ(Shown().size(), 12u) << "a jump filters nothing";
    EXPECT_EQ(List().LastTypedChar(), u'b');

    // The jump's own animation counts toward the pause.
    Advance(1000);
    List().OnKey(0, u'o');
    EXPECT_EQ(Shown(), (Names { "Bob" }));
    EXPECT_EQ(List().TypedFilter()->Text(), u"bo");

    // With a typed filter installed, a long pause starts a new text.
    Advance(4001);
    // Unlike the first "b", this key does not jump: a typed filter is installed, so the pause
    // replaces "bo" with "a" and filters at once.
    Type(u"a");
    EXPECT_EQ(List().TypedFilter()->Text(), u"a");
    Advance(4000);
    Type(u"d");
    EXPECT_EQ(List().TypedFilter()->Text(), u"ad") << "exactly 4000 ms goes on with the text";
}

TEST_F(ContactTypingTest, TheKeyAJumpTookStartsTheTextWhateverRefreshedTheRowsBeforeTheNextKey)
{
    // Kerstin is saved in the store before the loop but gets no row, so she appears just in the
    // case that hands her over by her id.
    const ContactOid kerstin = AddContact(u"Kerstin", { { ContactProperty::MobilePhone, u"0170 9" } });
    struct Case {
        const char* between;
        std::function<void()> apply;
        Names shown;
    };
    // Each case is something that can happen after the jump took "5" and before "3" arrives. "53"
    // fits Jeff, Kevin, Lena and Kerstin, as J, K and L share key 5 and E is on 3; Lars begins
    // with 52 and Dora with 36.
    const Case cases[] = {
        { "nothing", [] { }, { "Jeff", "Kevin" } },
        // The loading thread after its cache pass, and the counters after counting.
        { "the rows filtered again", [this] { List().ReapplyFilter(); }, { "Jeff", "Kevin" } },
        { "rows handed over by the loading thread", [this] {
             SmartListControl::RowLock lock(List());
             List().AddItem(MakeRow({ u"Lena", { u"0170 5" } }));
         }, { "Jeff", "Kevin", "Lena" } },
        { "a contact saved in the store", [&] { List().AddOrUpdateContact(kerstin); }, { "Jeff", "Kerstin", "Kevin" } },
    };
    for (const Case& c : cases) {
        // Rows and filter of the previous case have to go, or an added Lena would show up in the
        // next case and the leftover filter would keep "5" from jumping.
        List().RemoveAllItems();
        List().ClearFilter();
        for (const char16_t* name : { u"Dora", u"Jeff", u"Kevin", u"Lars" })
            Add({ name, { u"0170 1" } });
        Advance(5000);
        Type(u"5");
        ASSERT_EQ(List().TypedFilter(), nullptr) << "a first key after a pause jumps";
        // The change runs while the jump's key is still waiting for a second one. If filtering
        // again or adding rows dropped that key, the text below would be "3" instead of "53".
        c.apply();
        Pump();
        Type(u"3");
        ASSERT_NE(List().TypedFilter(), nullptr) << c.between;
        EXPECT_EQ(List().TypedFilter()->Text(), u"53") << c.between;
        EXPECT_EQ(Shown(), c.shown) << c.between;
    }
}

TEST_F(ContactTypingTest, AJumpFindsItsLetterInAnyAlphabetAndDigitsGoToTheHashRows)
{
    for (const char16_t* name : { u"Émile", u"emma", u"Иван", u"Борис", u"7 Eleven", u"Zoë" })
        Add({ name });
    // Rows after the last jump target, so the view can scroll to each.
    for (int i = 0; i < 12; ++i)
        Add({ u"Яков " + std::u16string(1, static_cast<char16_t>(u'a' + i)) });
    auto* hash = new SeparatorItem(&List(), u'#');
    List().AddItem(hash);
    List().OnItemsChanged();
    // An accented letter finds its row, and the plain "E" further down lands on the same one,
    // because Émile sorts before emma and the accent does not keep it from matching.
    List().OnKey(0, u'é');
    Pump();
    EXPECT_EQ(TopRow(), "Émile");
    Advance(5000);
    List().OnKey(0, u'и');
    Pump();
    EXPECT_EQ(TopRow(), "Иван");
    Advance(5000);
    List().OnKey(0, u'4');
    Pump();
    // A digit goes to the "#" separator, not to a row whose name begins with a digit, such as "7
    // Eleven".
    EXPECT_EQ(TopRow(), "[#]");
    // The index strip's letter jumps and never starts a text.
    Advance(100);
    List().OnKey(-2, u'E');
    Pump();
    EXPECT_EQ(TopRow(), "Émile");
    // The strip's letter comes just 100 ms after "4", yet it neither joins it nor stays behind as
    // a typed key, so a later key cannot combine with either.
    EXPECT_EQ(List().LastTypedChar(), ContactSmartListControl::NoTypedChar);
}

TEST_F(ContactTypingTest, BackspaceWidensTheTextAndEmptyingItGivesAllContactsBack)
{
    Add({ u"Anna" });
    Add({ u"Annabel" });
    Add({ u"Bert" });
    Type(u"a");
    Type(u"nnab");
    EXPECT_EQ(Shown(), (Names { "Annabel" }));
    Backspace();
    EXPECT_EQ(Shown(), (Names { "Anna", "Annabel" }));
    // "anna" is four characters long, so the fourth Backspace empties the text. That removes the
    // typed filter altogether instead of leaving one with an empty text.
    for (int i = 0; i < 4; ++i)
        Backspace();
    EXPECT_EQ(Shown(), (Names { "Anna", "Annabel", "Bert" }));
    EXPECT_EQ(List().TypedFilter(), nullptr);
    EXPECT_EQ(List().GetFilter()->GetCaption(), u"All Contacts");
    // With no text left, a further Backspace must leave the rows as they are.
    Backspace();
    EXPECT_EQ(Shown().size(), 3u);
}

TEST_F(ContactTypingTest, TypingNarrowsTheViewShownAndBackspaceFiltersAllContactsAfresh)
{
    Add({ u"Anna", {}, {}, {}, {}, true });
    Add({ u"Bert", {}, {}, {}, {}, true });
    Add({ u"Andy" });
    Add({ u"Dan" });
    List().SetFilter(new FavoriteFilterItem);
    // A jump, then a second key soon after: "an" among the favourites.
    Type(u"a");
    Type(u"n");
    EXPECT_EQ(Shown(), (Names { "Anna" }));
    Backspace();
    // Letters also match inside a word, so Dan is found by "a". Andy and Dan are no favourites:
    // their return shows that the shorter text is no longer limited to the view in which typing
    // began.
    EXPECT_EQ(Shown(), (Names { "Andy", "Anna", "Dan" })) << "the text \"a\" over all contacts";
    Backspace();
    EXPECT_EQ(Shown(), (Names { "Andy", "Anna", "Bert", "Dan" }));
    EXPECT_EQ(List().GetFilter()->GetCaption(), u"All Contacts");

    List().SetFilter(new FavoriteFilterItem);
    Advance(5000);
    Type(u"a");
    Type(u"n");
    EXPECT_EQ(Shown(), (Names { "Anna" }));
    // A letter of the strip jumps within the typed rows and leaves the filter.
    List().OnKey(-2, u'A');
    EXPECT_NE(List().TypedFilter(), nullptr);
    EXPECT_EQ(Shown(), (Names { "Anna" }));
}

TEST_F(ContactTypingTest, HostileTypingChangesNothingItShouldNot)
{
    Add({ u"Anna" });
    // A control character, half of a surrogate pair, a tab and a key code without a character:
    // none of them may start a text, jump to a filter or hide Anna.
    List().OnKey(0, 0x01);
    List().OnKey(0, 0xD800);
    List().OnKey(0, u'\t');
    List().OnKey(0x41, 0);
    EXPECT_EQ(Shown(), (Names { "Anna" }));
    EXPECT_EQ(List().TypedFilter(), nullptr);
    Type(u"a");
    for (int i = 0; i < 1000; ++i)
        Type(u"0");
    // Nothing matches the 1001 characters, so the list offers its Add, Call and SMS rows, which
    // carry the text in full.
    EXPECT_EQ(Shown(), (Names { "(Add a" + std::string(1000, '0') + ")", "(Call a" + std::string(1000, '0') + ")",
                           "(SMS a" + std::string(1000, '0') + ")" }));
}


TEST_F(ContactTypingTest, RowsChangedAddedAndRemovedWhileTypingAreTestedAsTheyAreNow)
{
    Add({ u"Anna" });
    ContactListItem* andy = Add({ u"Andy" });
    ContactListItem* dan = Add({ u"Dan", { u"030 1" } });
    Add({ u"Hans" });
    Add({ u"Zoe" });
    Type(u"a");
    Type(u"n");
    EXPECT_EQ(Shown(), (Names { "Andy", "Anna", "Dan", "Hans" }));

    // What the loading thread does between two keys, under the list's lock:
    // a row read again, then rows leaving and arriving.
    {
        SmartListControl::RowLock lock(List());
        std::unique_ptr<ContactListItem> loaded(MakeRow({ u"Rand", { u"040 2" } }));
        // The row object stays the same while its contents change from Dan to Rand, so results
        // kept from the earlier "an" still hold this pointer but must be tested against the new
        // name.
        dan->TakeLoadedFields(*loaded);
    }
    Type(u"d");
    EXPECT_EQ(Shown(), (Names { "Andy", "Rand" }));
    Backspace();
    {
        SmartListControl::RowLock lock(List());
        // RemoveItem only takes the row out of the list; the test then disposes of it, still under
        // the lock. The pointer must not be used after that.
        ASSERT_TRUE(List().RemoveItem(andy));
        andy->Dispose();
        List().AddItem(MakeRow({ u"Sandra" }));
    }
    Type(u"d");
    EXPECT_EQ(Shown(), (Names { "Rand", "Sandra" }));
    // Takes away all of "and", so that "0402" is typed as a text of its own.
    for (int i = 0; i < 3; ++i)
        Backspace();
    Type(u"0402");
    EXPECT_EQ(Shown(), (Names { "Rand" }));
}

TEST_F(ContactTypingTest, BackspaceShowsEveryContactForTheShorterTextAsTheRowsAreNowWhateverChangedBetweenKeys)
{
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    // Searches AllItems, not the visible rows, because Bert is hidden while "061" is typed. Some
    // cases call this with a RowLock already held, so the lock must allow the same thread to enter
    // it twice.
    auto row = [this](const char* name) -> ContactListItem* {
        SmartListControl::RowLock lock(List());
        for (IListItem* item : List().AllItems())
            if (Describe(item) == name)
                return static_cast<ContactListItem*>(item);
        return nullptr;
    };
    const Case cases[] = {
        { "nothing", [] { } },
        { "a number changed in place", [&] {
             SmartListControl::RowLock lock(List());
             ContactListItem* bert = row("Bert");
             bert->phones = { { u"0699", ContactProperty::MobilePhone } };
             // The phones are replaced directly, so the search key has to be rebuilt by hand
             // before the lock is released. Bert's new 0699 contains "06" but not "061": he was in
             // neither earlier result, yet Backspace must show him.
             bert->UpdateSearchKey();
         } },
        { "a row read again with another number", [&] {
             ContactListItem* bert = row("Bert");
             std::unique_ptr<ContactListItem> loaded(MakeRow({ u"Bert", { u"0698" }, {}, {}, {}, false, bert->oid }));
             // The loaded row carries Bert's own oid and stays owned by the unique_ptr, which
             // keeps it alive until RefreshRows returns.
             List().RefreshRows({ { bert, loaded.get() } });
         } },
        { "a sender's messages read in place", [&] {
             SmartListControl::RowLock lock(List());
             row("<Annie>")->SetUnreadCount(0);
         } },
        { "a row renamed", [&] {
             ContactListItem* anna = row("Anna");
             std::unique_ptr<ContactListItem> loaded(MakeRow({ u"Zora", { u"0612 3" }, {}, {}, {}, false, anna->oid }));
             List().RefreshRows({ { anna, loaded.get() } });
         } },
        { "a row added", [&] { List().AddItem(MakeRow({ u"Carl", { u"0601" }, {}, {}, {}, false, 30 })); } },
        { "a row removed", [&] {
             ContactListItem* anna = row("Anna");
             // A failed ASSERT_TRUE leaves just this lambda, not the test, so the loop would still
             // go on to the checks below it.
             ASSERT_TRUE(List().RemoveItem(anna));
             anna->Dispose();
         } },
    };
    for (const Case& c : cases) {
        List().RemoveAllItems();
        List().ClearFilter();
        // Rows join as the loading thread hands them over, so typing keeps what it finds.
        for (const RowSpec& spec : { RowSpec { u"Anna", { u"0612 3" }, {}, {}, {}, false, 1 }, RowSpec { u"Bert", { u"030 1" }, {}, {}, {}, false, 2 },
                 RowSpec { u"Dora", { u"0613" }, {}, {}, {}, false, 3 } })
            List().AddItem(MakeRow(spec));
        List().AddItem(new SmsContactListItem(nullptr, u"Annie", u"0612 1", false));
        Advance(5000);
        // A jump, then typing: "06" over every contact, narrowed to "061".
        Type(u"061");
        c.apply();
        Backspace();
        // What clearing the filter and filtering every row by "06" shows now.
        Names expected;
        // The expected rows come from fresh filter objects run over every row, so they owe nothing
        // to what the list remembers from earlier keys. They are collected in list order, which
        // makes the comparison check the order as well.
        LettersFilterItem letters(std::make_shared<const PhonePadKeys>(BuiltInKeysMap), u"06");
        AllContactsFilterItem all;
        {
            SmartListControl::RowLock lock(List());
            for (IListItem* item : List().AllItems())
                if (all.Accepts(item) && letters.Accepts(item))
                    expected.push_back(Describe(item));
        }
        EXPECT_EQ(Shown(), expected) << c.change;
        EXPECT_EQ(List().TypedFilter()->Text(), u"06") << c.change;
    }
}

TEST_F(ContactTypingTest, TheTypedNumbersRowsStayThroughRefreshesUntilTheTypedTextChanges)
{
    Add({ u"Anna", { u"+49 171 12345" }, {}, {}, {}, false, 1 });
    Add({ u"Bert", { u"030 555" }, {}, {}, {}, false, 2 });
    const Names rows { "(Add 98989)", "(Call 98989)", "(SMS 98989)" };
    Type(u"98989");
    ASSERT_EQ(Shown(), rows);
    // What the counters do when they count: rows of senders and callers who
    // are no contact join under the list's lock, then the rows are filtered again.
    auto counted = [this](IListItem* sender) {
        // The lock is held only while the row is added and is released before ReapplyFilter runs.
        // A null sender stands for a count that found nobody new.
        if (sender) {
            SmartListControl::RowLock lock(List());
            List().AddItem(sender);
        }
        List().ReapplyFilter();
    };
    struct Case {
        const char* event;
        std::function<void()> apply;
        Names shown;
    };
    // The cases build on each other, as the list is not reset between them. The SMS from the typed
    // number has to come last because its row "<98989>" stays and would appear in the results of
    // any case after it.
    const Case cases[] = {
        { "a counter refresh", [&] { counted(nullptr); }, rows },
        { "a call from the Call row, then the call log counted", [&] {
             static_cast<Button*>(List().CallRow()->Control())->Click(0, 0, 0);
             counted(nullptr);
         }, rows },
        { "a missed call from another number", [&] {
             auto* caller = new SmsContactListItem(nullptr, u"0170 1111", u"0170 1111", true);
             // Turns the sender's row into a caller's: no SMS and one call.
             caller->SetSmsCount(0);
             caller->callCount = 1;
             counted(caller);
         }, rows },
        { "an SMS from another number", [&] { counted(new SmsContactListItem(nullptr, u"+4930999", u"+4930999", false)); }, rows },
        { "an SMS from the typed number", [&] { counted(new SmsContactListItem(nullptr, u"98989", u"98989", false)); },
            { "<98989>", "(Add 98989)", "(Call 98989)", "(SMS 98989)" } },
    };
    for (const Case& c : cases) {
        c.apply();
        EXPECT_EQ(Shown(), c.shown) << c.event;
        EXPECT_EQ(List().TypedFilter()->Text(), u"98989") << c.event;
    }
    static_cast<Button*>(List().CallRow()->Control())->Click(0, 0, 0);
    // One call comes from the case above and one from the click just made, so the Call row still
    // works after all the refreshes.
    EXPECT_EQ(m_hooks, (Names { "call 98989", "call 98989" }));

    // A changed text is a new filtering: the rows follow it, and go once a row matches.
    Type(u"1");
    EXPECT_EQ(Shown(), (Names { "(Add 989891)", "(Call 989891)", "(SMS 989891)" }));
    Backspace();
    // "98989" is filtered anew and now finds the sender's row, so the three offered rows go.
    // Before, the same text kept them beside that row because only a refresh had happened.
    EXPECT_EQ(Shown(), (Names { "<98989>" }));
}
}
}

namespace nimbrel::test {
namespace {

// The counters' thread refilters the list whenever the SMS and calls it
// counted change, while the user types: every key still tells the owner the
// rows shown changed, as it does without the thread.
TEST_F(ContactTypingTest, EveryTypedKeyTellsItsChangeWhileTheCountingThreadRefiltersTheList)
{
    NotifyingList list(m_handle, u"contactlist");
    list.SetFilter(new AllContactsFilterItem);
    // Each name begins with "Doe", so "d", "do" and "doe" all keep the same 400 rows. The number
    // of notifications therefore cannot be explained by rows coming and going.
    for (int i = 0; i < 400; ++i)
        list.AddItem(MakeRow({ u"Doe, John " + FromUtf8(std::to_string(i)), { u"0612" + FromUtf8(std::to_string(i)) } }));
    list.OnItemsChanged();
    auto typeRounds = [&list] {
        for (int round = 0; round < 60; ++round) {
            for (char16_t c : std::u16string_view(u"doe"))
                list.OnKey(0, c);
            // Three Backspaces undo the three letters, so each round starts without a text and
            // both runs send the same 360 keys.
            for (int i = 0; i < 3; ++i)
                list.OnKey(0x08, 0);
        }
    };
    typeRounds();
    // Takes the count of the run without the thread and sets it back to 0 in one step, ready for
    // the second run.
    const int alone = list.changes.exchange(0);
    // With a count of 0 the comparison at the end would hold even if no key told its change.
    ASSERT_GT(alone, 0);

    std::atomic<bool> stop { false };
    std::thread counting([&] {
        while (!stop.load()) {
            list.ReapplyFilter();
            std::this_thread::yield();
        }
    });
    typeRounds();
    stop.store(true);
    // The thread uses list and stop by reference, so it must end before they do. Joining also
    // makes sure that no late notification arrives after the count is read.
    counting.join();
    // Equality works both ways: a key whose change was swallowed by a refilter makes the count too
    // small, and a refilter that reports unchanged rows makes it too large.
    EXPECT_EQ(list.changes.load(), alone);
}

}
}
