/*
 * Exercises a contact list control from outside: how it orders rows, finds them by phone number or
 * store id, lets them go, and answers typing and taps. Contact rows go in through Add, which
 * returns the row; other kinds are made with new and handed to AddItem. Shown() gives the filtered
 * view and All() the whole list. A row taken out with RemoveItem is the caller's to Dispose. Code
 * that walks the rows itself holds a RowLock meanwhile, and releases it before calling on.
 */
#include "ContactListFixture.h"

#include "contacts/NameCollation.h"
#include "screens/ContactItemOrder.h"

#include <random>

namespace nimbrel::test {
namespace {

using Names = std::vector<std::string>;

// Names sort by their collation, not by character code: "anna" comes right after "Adam" in spite
// of its small letter, and "Émile" before "Eve" in spite of its accent. The sender's row "<Bob>"
// stands behind "Zed", since its name does not place it among the contacts.
TEST_F(ContactListTest, RowsKeepTheContactOrderWithRowsWithoutKeyFirstAndFallbackRowsLast)
{
    auto* first = new NewContactListItem(nullptr);
    List().AddItem(first);
    Add({ u"Zed" });
    Add({ u"anna" });
    auto* sms = new SmsContactListItem(nullptr, u"Bob", u"+4917012345", false);
    List().AddItem(sms);
    Add({ u"Émile" });
    Add({ u"Eve" });
    Add({ u"Adam" });
    auto* separator = new SeparatorItem(&List(), u'E');
    separator->SetSortBytes(NameCollationKey(separator->Text()));
    List().AddItem(separator);
    List().OnItemsChanged();
    EXPECT_EQ(Shown(), (Names { "<New Contact>", "Adam", "anna", "[E]", "Émile", "Eve", "Zed", "<Bob>" }));
    EXPECT_EQ(All(), Shown());

    // Fallback rows stay behind every contact when rows arrive and the list sorts again.
    List().ShowFallbackRows(u"42");
    Add({ u"Aaron" });
    const Names shown = Shown();
    // Eight rows so far, three fallback rows and Aaron make twelve. An ASSERT, because the index
    // and the iterator arithmetic below need that many elements.
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown[1], "Aaron");
    EXPECT_EQ((Names { shown.end() - 3, shown.end() }), (Names { "(Add 42)", "(Call 42)", "(SMS 42)" }));
}

// The three Annas have the same name, so only the store id can order them: added as 7, 3, 5 they
// must come out as 3, 5, 7. Contact 9 still precedes them, because "A" sorts before "Anna" and the
// id only breaks ties.
TEST_F(ContactListTest, NamesakesFollowTheirSeparatorInStoreIdOrderWhicheverWayTheyArrive)
{
    // "A" the contact shares its key with the separator "[A]".
    for (ContactOid oid : { 7u, 3u, 5u })
        Add({ u"Anna", { u"1" }, u"", u"", u"", false, oid });
    Add({ u"A", {}, u"", u"", u"", false, 9 });
    auto* separator = new SeparatorItem(&List(), u'A');
    separator->SetSortBytes(NameCollationKey(separator->Text()));
    List().AddItem(separator);
    List().OnItemsChanged();
    std::vector<ContactOid> oids;
    {
        SmartListControl::RowLock lock(List());
        for (IListItem* row : List().VisibleItems())
            if (auto* contact = dynamic_cast<ContactListItem*>(row))
                oids.push_back(contact->oid);
    }
    EXPECT_EQ(Shown(), (Names { "[A]", "A", "Anna", "Anna", "Anna" }));
    EXPECT_EQ(oids, (std::vector<ContactOid> { 9, 3, 5, 7 }));
}

// Compares the order the list arrived at with what ContactItemLess says about two rows on their
// own. Neighbours are enough as long as the less is transitive: a list out of order has at least
// one adjacent pair out of order.
TEST_F(ContactListTest, TheSortAndThePlainLessAgreeOnAnyMixOfScripts)
{
    const std::u16string names[] = { u"Ärger", u"Иванов", u"Νικολάου", u"Öz", u"O'Brien", u"7 Eleven", u"王芳", u"Zoë", u"ø", u"" };
    std::vector<ContactListItem*> rows;
    for (const auto& name : names)
        rows.push_back(Add({ name }));
    SmartListControl::RowLock lock(List());
    const auto& shown = List().VisibleItems();
    for (size_t i = 0; i + 1 < shown.size(); ++i) {
        // Asked the wrong way round on purpose: neighbours may tie, so only a later row that is
        // less than the earlier one is an error.
        EXPECT_FALSE(ContactItemLess(shown[i + 1], shown[i])) << i;
        auto* a = static_cast<ContactListItem*>(shown[i]);
        auto* b = static_cast<ContactListItem*>(shown[i + 1]);
        // Rows without a key stand first by rule and not by name, so the name comparison has
        // nothing to say about them.
        if (!a->SortKey().empty() && !b->SortKey().empty()) {
            EXPECT_LE(CompareNames(a->SortKey(), b->SortKey()), 0) << ToUtf8(a->firstLine) << " / " << ToUtf8(b->firstLine);
        }
    }
}

TEST_F(ContactListTest, ThePhoneCacheNeverHandsOutARowThatLeftTheList)
{
    // As digits, Anna holds 491701234567, Bert 01701234567, and the look-up asks for
    // 00491701234567. All three differ as a whole but end in the same eight digits, 01234567, so
    // both rows tie and Anna wins by list order.
    ContactListItem* anna = Add({ u"Anna", { u"+49 170 1234567" } });
    ContactListItem* bert = Add({ u"Bert", { u"0170 1234567" } });
    // Neither holds the number as looked up: both tie to it by its last digits.
    EXPECT_EQ(List().FindByPhoneNumber(u"0049 170 1234567", nullptr), anna);
    // Without Anna the number is Bert's, whatever was looked up before.
    EXPECT_EQ(List().FindByPhoneNumber(u"0049 170 1234567", anna), bert);
    EXPECT_EQ(List().FindByPhoneNumber(u"999", nullptr), nullptr);

    // Every way out of the list forgets the cache entry.
    ASSERT_TRUE(List().RemoveItem(anna));
    anna->Dispose();
    EXPECT_EQ(List().FindByPhoneNumber(u"0049 170 1234567", nullptr), bert);
    List().RemoveAllItems();
    EXPECT_EQ(List().FindByPhoneNumber(u"0049 170 1234567", nullptr), nullptr);
    // The look-up just before found nobody. That answer must not outlive the arrival of Carl,
    // whose digits 491701234567 end in the same eight as the number asked for.
    ContactListItem* carl = Add({ u"Carl", { u"+49 (170) 123-4567" } });
    EXPECT_EQ(List().FindByPhoneNumber(u"0049 170 1234567", nullptr), carl);
}

// Alice and Bob share the last eight digits: a number belongs to whoever holds
// it exactly, and only a number nobody holds goes by the list order.
TEST_F(ContactListTest, ANumberBelongsToTheRowThatHoldsItExactlyBeforeRowsSharingItsLastDigits)
{
    Add({ u"Alice", { u"+1 555 12345678" } });
    Add({ u"Bob", { u"+49 171 12345678" } });
    Add({ u"Carl", { u"0171 12345678", u"+49 30 5551234" } });
    List().AddItem(new SmsContactListItem(nullptr, u"Dora", u"+44 20 7946 0958", false));
    struct Case {
        const char* what;
        std::u16string number;
        std::string owner;
    };
    // Alice, Bob and Carl each hold a number ending in 12345678, and Alice stands first in the
    // list, so she gets what is merely tied. "0171/12345678" reduces to 017112345678, exactly
    // Carl's digits, and so passes her by. An empty owner stands for a null result.
    const std::vector<Case> cases = {
        { "Bob's number", u"+4917112345678", "Bob" },
        { "Alice's, spelt another way", u"+1 (555) 1234-5678", "Alice" },
        { "Carl's, after Alice and Bob in the list", u"0171/12345678", "Carl" },
        { "held by nobody: the first of the rows its last eight digits tie to", u"0049 171 12345678", "Alice" },
        { "four digits inside long numbers: the first in list order", u"5678", "Alice" },
        { "tied to one row only", u"030 5551234", "Carl" },
        { "a sender's row", u"+442079460958", "<Dora>" },
        { "nobody's", u"999", "" },
    };
    // Twice: the second answer comes from the phone cache.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            ContactListItem* found = List().FindByPhoneNumber(c.number, nullptr);
            EXPECT_EQ(found ? Describe(found) : "", c.owner) << c.what << ", pass " << pass;
        }
    }
}

// Whatever a row's numbers become, the list answers as a fresh search would.
TEST_F(ContactListTest, ThePhoneCacheFollowsNumbersThatChangeAndRowsThatCome)
{
    const ContactOid bobOid = AddContact(u"Bob", { { ContactProperty::MobilePhone, u"+49 171 99999999" } });
    ContactListItem* bob = Add({ u"Bob", { u"+49 171 99999999" }, {}, {}, {}, false, bobOid });
    ContactListItem* alice = Add({ u"Alice", { u"+1 555 12345678" } });
    const std::u16string number = u"+4917112345678";
    // The store is saved before the list is told, because AddOrUpdateContact gets only the id and
    // has to read the number from the store. The lambda returns nothing since ASSERT_TRUE leaves
    // by a plain return.
    auto setBobsNumber = [&](std::u16string_view mobile) {
        auto item = Store().GetItem(bobOid);
        ASSERT_TRUE(item);
        const std::vector<PropertyValue> values { PropertyValue::Text(ContactProperty::MobilePhone, std::u16string(mobile)) };
        ASSERT_TRUE(item->SetProps(values));
        ASSERT_TRUE(item->Save());
        List().AddOrUpdateContact(bobOid);
    };
    EXPECT_EQ(List().FindByPhoneNumber(number, nullptr), alice) << "only Alice's last digits tie";
    setBobsNumber(u"+49 171 12345678");
    EXPECT_EQ(List().FindByPhoneNumber(number, nullptr), bob) << "Bob now holds it";
    EXPECT_EQ(List().FindByPhoneNumber(u"+49 171 99999999", nullptr), nullptr) << "nor is his old number still his";
    setBobsNumber(u"+49 171 55555555");
    EXPECT_EQ(List().FindByPhoneNumber(number, nullptr), alice) << "Bob gave it up";
    // Without the brackets Eve's number is 4917112345678, the very digits looked up. She therefore
    // takes it from Alice, who stands earlier but shares only the last eight digits.
    ContactListItem* eve = Add({ u"Eve", { u"+49 (171) 12345678" } });
    EXPECT_EQ(List().FindByPhoneNumber(number, nullptr), eve) << "a row that holds it arrives";
}

TEST_F(ContactListTest, FindByOidGivesTheFirstRowInListOrderAndForgetsRowsThatLeft)
{
    // Two rows may carry the same id. Zora is added first but Abe sorts first, so list order
    // decides and not arrival; once Abe is gone, the look-up has to go on to Zora.
    ContactListItem* late = Add({ u"Zora", {}, {}, {}, {}, false, 5 });
    ContactListItem* early = Add({ u"Abe", {}, {}, {}, {}, false, 5 });
    Add({ u"Other", {}, {}, {}, {}, false, 6 });
    EXPECT_EQ(List().FindByOid(5), early);
    ASSERT_TRUE(List().RemoveItem(early));
    early->Dispose();
    EXPECT_EQ(List().FindByOid(5), late);
    EXPECT_EQ(List().FindByOid(7), nullptr);
    EXPECT_EQ(List().FindByOid(NoContactOid), nullptr);
}

// The id index is built at the first look-up: rows that came and went before
// it, and rows that come and go after it, are found exactly while listed.
TEST_F(ContactListTest, FindByOidFollowsRowsAddedAndRemovedBeforeAndAfterTheFirstLookUp)
{
    ContactListItem* gone = Add({ u"Gone", {}, {}, {}, {}, false, 8 });
    ContactListItem* kept = Add({ u"Kept", {}, {}, {}, {}, false, 9 });
    ASSERT_TRUE(List().RemoveItem(gone));
    gone->Dispose();
    EXPECT_EQ(List().FindByOid(8), nullptr);
    EXPECT_EQ(List().FindByOid(9), kept);
    // Id 8 has just been looked up in vain; that miss must not hide a row that arrives with the id
    // later.
    ContactListItem* back = Add({ u"Back", {}, {}, {}, {}, false, 8 });
    EXPECT_EQ(List().FindByOid(8), back);
    List().RemoveAllItems();
    EXPECT_EQ(List().FindByOid(8), nullptr);
    ContactListItem* again = Add({ u"Again", {}, {}, {}, {}, false, 9 });
    EXPECT_EQ(List().FindByOid(9), again);
}

// Both rows carry id 5, but the whole list has Abe first while the SMS view has Zora first,
// because her event (200) is newer than his (100). Taking the first match out of each vector
// separately would remove two different rows.
TEST_F(ContactListTest, RemoveContactTakesTheSameRowOutOfBothVectorsAndLeavesScreensTheirReference)
{
    // In the SMS view the shown order is not the name order.
    ContactListItem* older = Add({ u"Abe", { u"111111" }, {}, {}, {}, false, 5 });
    ContactListItem* newer = Add({ u"Zora", { u"222222" }, {}, {}, {}, false, 5 });
    older->SetSmsCount(1);
    older->SetLastEventTime(100);
    newer->SetSmsCount(1);
    newer->SetLastEventTime(200);
    List().SetFilter(new SmsFilterItem);
    ASSERT_EQ(Shown(), (Names { "Zora", "Abe" }));

    // Holds a reference as a screen would, so the row outlives its removal and its count can still
    // be read.
    const ListItemRef card(older);
    List().RemoveContact(5);
    EXPECT_EQ(All(), (Names { "Zora" }));
    EXPECT_EQ(Shown(), (Names { "Zora" }));
    // The card still shows its row; the list gave its reference up.
    EXPECT_EQ(older->RefCount(), 1);
    List().RemoveContact(99);
    EXPECT_EQ(All(), (Names { "Zora" }));
}

// The sender's 49170998877 and Dora's 0170998877 share the last eight digits 70998877, so that row
// is folded in. Colleague's number ties to Dora's company number in the same way, by 30555000, yet
// the row stays because it is a contact of its own.
TEST_F(ContactListTest, AContactFoldsInOnlySmsRowsOfItsNumbersAddingCountsAndKeepingTheNewerEvent)
{
    auto* sender = new SmsContactListItem(nullptr, u"+4917099", u"+49 170 99 88 77", false);
    sender->SetSmsCount(3);
    sender->callCount = 2;
    sender->newCallCount = 1;
    sender->SetLastEventTime(500);
    sender->lastEventKind = 1;
    sender->lastSmsText = u"see you";
    List().AddItem(sender);
    // A colleague who shares the company's number.
    Add({ u"Colleague", { u"+49 30 555 000" }, {}, {}, {}, false, 900 });
    List().OnItemsChanged();

    const ContactOid oid = AddContact(u"Dora", { { ContactProperty::MobilePhone, u"0170 998877" }, { ContactProperty::CompanyPhone, u"030 555000" } });
    ContactListItem* existing = Add({ u"Dora", { u"1" }, {}, {}, {}, false, oid });
    existing->SetSmsCount(1);
    existing->SetUnreadCount(1);
    existing->callCount = 1;
    existing->SetLastEventTime(100);
    existing->lastSmsText = u"old";
    const ListItemRef screen(sender);

    List().AddOrUpdateContact(oid);
    EXPECT_EQ(All(), (Names { "Colleague", "Dora" }));
    // Counts are added up: SMS 1 + 3 = 4, calls 1 + 2 = 3. Time, kind and text come together from
    // the row with the newer event, 500 against 100. The unread count rises by one although
    // SetUnreadCount was not called on the sender.
    EXPECT_EQ(existing->UnreadCount(), 2);
    EXPECT_EQ(existing->SmsCount(), 4);
    EXPECT_EQ(existing->callCount, 3);
    EXPECT_EQ(existing->newCallCount, 1);
    EXPECT_EQ(existing->LastEventTime(), 500u);
    EXPECT_EQ(existing->lastEventKind, 1);
    EXPECT_EQ(existing->lastSmsText, u"see you");
    // The store's two numbers replace the row's old "1"; kept beside them it would make three.
    EXPECT_EQ(existing->phones.size(), 2u);
    EXPECT_EQ(sender->RefCount(), 1) << "only the screen's reference is left";

    // A contact that is gone changes nothing.
    List().AddOrUpdateContact(oid + 100);
    EXPECT_EQ(All(), (Names { "Colleague", "Dora" }));
}

TEST_F(ContactListTest, ANewContactArrivesInOrderAndATypedFilterStaysWithItsLimit)
{
    for (char16_t c = u'a'; c < u'a' + 14; ++c)
        Add({ u"Jo " + std::u16string(1, c), { u"0600" } });
    Type(u"jo");
    ASSERT_NE(List().TypedFilter(), nullptr);
    EXPECT_EQ(Shown().size(), 14u) << "typing itself applies no limit";
    const ContactOid oid = AddContact(u"Jo Zz", { { ContactProperty::MobilePhone, u"0601" } });
    List().AddOrUpdateContact(oid);
    EXPECT_NE(List().TypedFilter(), nullptr) << "the typed filter stays";
    // A store change filters the rows anew with the limit that typing leaves off, so the count
    // expected here is expressed through MaxCount.
    EXPECT_EQ(Shown().size(), static_cast<size_t>(LettersFilterItem::MaxCount + 1));
    EXPECT_EQ(All().back(), "Jo Zz");
    EXPECT_EQ(List().LastTypedChar(), u'o') << "a store change is no new typing";
}

TEST_F(ContactListTest, ATapOpensWhatTheRowStandsFor)
{
    auto* fresh = new NewContactListItem(nullptr);
    List().AddItem(fresh);
    ContactListItem* anna = Add({ u"Anna", { u"0301", u"0170 2" } });
    auto* sender = new SmsContactListItem(nullptr, u"Bob", u"+4917012345", false);
    List().AddItem(sender);
    auto* separator = new SeparatorItem(&List(), u'A');
    List().AddItem(separator);
    ContactItemClickAction click(List());

    for (IListItem* row : std::initializer_list<IListItem*> { fresh, anna, sender, separator })
        click.Execute(row, 0, 0);
    // The click action was made before this filter is set, so it has to ask the list at the time
    // of the tap: the same row that opened Anna now starts an SMS to her first number.
    List().SetFilter(new SmsFilterItem);
    click.Execute(anna, 0, 0);
    EXPECT_EQ(m_hooks, (Names { "add ", "open Anna", "sms +4917012345", "sms 0301" }));

    m_hooks.clear();
    List().OnItemLongPress(anna, 0, 0);
    // Neither a contact without a number nor a separator calls a hook on a long press. Anna's goes
    // to her second number, while the tap above took the first.
    List().OnItemLongPress(Add({ u"No Phone" }), 0, 0);
    List().OnItemLongPress(separator, 0, 0);
    EXPECT_EQ(m_hooks, (Names { "edit 0170 2" }));
}

TEST_F(ContactListTest, TypingThatLeavesNothingOffersTheThreeRowsAndTheirButtonsCallTheHooks)
{
    Add({ u"Anna", { u"0301" } });
    Type(u"xy");
    EXPECT_EQ(Shown(), (Names { "(Add xy)", "(Call xy)", "(SMS xy)" }));
    Type(u"z");
    EXPECT_EQ(Shown(), (Names { "(Add xyz)", "(Call xyz)", "(SMS xyz)" }));
    for (ControlItem* row : { List().AddContactRow(), List().CallRow(), List().SmsRow() }) {
        auto* button = static_cast<Button*>(row->Control());
        button->Click(0, 0, 0);
    }
    EXPECT_EQ(m_hooks, (Names { "add xyz", "call xyz", "sms xyz" }));

    // Tapped through the window, as a finger does: the tap's own reference on the row goes, the row stays.
    m_hooks.clear();
    List().Layout(m_window->GetClientBounds());
    const Rect bounds = List().Bounds();
    // Tapped twice, because only the second tap shows that the row survived the first.
    for (int i = 0; i < 2; ++i) {
        // Aims 40 to the right of the list's left edge and 5 below the end of the first row, which
        // lands in the second one, the call row. This relies on the Layout call above and on the
        // add row being as high as the call row.
        const Point at = ClientToScreen(m_handle, { bounds.left + 40, bounds.top + List().CallRow()->Height() + 5 });
        InjectPointer(PointerAction::Press, at);
        InjectPointer(PointerAction::Release, at);
        Pump();
    }
    EXPECT_EQ(m_hooks, (Names { "call xyz", "call xyz" }));
    Backspace();
    Backspace();
    Backspace();
    EXPECT_EQ(Shown(), (Names { "Anna" }));
}

}
// The list finds a number's row among the few filed under its key: over any
// mix of rows coming, leaving and changing their numbers it answers as a
// search of every row in list order would.
TEST_F(ContactListTest, FindingANumberAnswersAsASearchOfEveryRowWouldWhateverTheRowsDo)
{
    // Numbers sharing their last eight digits, written alike or not, keys of
    // 6 and 7 digits inside longer ones, short numbers and none.
    const std::vector<std::u16string> numbers = {
        u"+49 171 12345678", u"0171 12345678", u"+1 555 12345678", u"12345678", u"+4917112345678", u"2345678", u"345678",
        u"+49 30 5551234", u"030 5551234", u"5551234", u"12345", u"1234", u"123", u"+44 20 7946 0958", u"07946 0958", u"ACME", u"",
    };
    // The seed is fixed and the standard defines the output of mt19937, so a step that fails can
    // be run again with the same rows. pick needs a count above zero, as it takes a remainder.
    std::mt19937 random(11);
    auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
    auto someNumbers = [&] {
        std::vector<std::u16string> chosen;
        for (size_t i = pick(4); i > 0; --i)
            chosen.push_back(numbers[pick(numbers.size())]);
        return chosen;
    };
    // The plain answer to compare with: walk every row in list order, return at once on an exact
    // hold, and otherwise give the first row that merely matched. No index or cache is involved.
    auto scan = [&](std::u16string_view number, const IListItem* excluded) -> ContactListItem* {
        SmartListControl::RowLock lock(List());
        const PhoneQuery query(number);
        ContactListItem* matched = nullptr;
        for (IListItem* item : List().AllItems()) {
            auto* row = dynamic_cast<ContactListItem*>(item);
            if (!row || item == excluded)
                continue;
            const PhoneTie tie = row->TiePhoneNumber(query);
            if (tie == PhoneTie::Exact)
                return row;
            if (tie == PhoneTie::Matched && !matched)
                matched = row;
        }
        return matched;
    };
    auto listed = [&] {
        SmartListControl::RowLock lock(List());
        std::vector<ContactListItem*> rows;
        for (IListItem* item : List().AllItems())
            if (auto* row = dynamic_cast<ContactListItem*>(item))
                rows.push_back(row);
        return rows;
    };
    const std::u16string names[] = { u"Anna", u"Bert", u"Carl", u"Dora" };
    for (int step = 0; step < 400; ++step) {
        const std::vector<ContactListItem*> rows = listed();
        // An empty list has no row to pick, so the step has to add one; pick(0) would divide by
        // zero.
        const size_t action = rows.empty() ? 0 : pick(5);
        if (action == 0) {
            if (pick(15) == 0) {
                List().RemoveAllItems();
            } else {
                Add({ names[pick(4)], someNumbers(), {}, {}, {}, false, static_cast<ContactOid>(pick(5) + 1) });
            }
        } else if (action == 1) {
            List().AddItem(new SmsContactListItem(nullptr, u"", numbers[pick(numbers.size())], false));
        } else if (action == 2) {
            ContactListItem* row = rows[pick(rows.size())];
            ASSERT_TRUE(List().RemoveItem(row));
            row->Dispose();
        } else if (action == 3) {
            // Read again from the store: in place, or moving under another name.
            ContactListItem* row = rows[pick(rows.size())];
            // Senders' rows are not read from the store. The continue also skips the comparison
            // below, which loses nothing since this step changed nothing.
            if (dynamic_cast<SmsContactListItem*>(row))
                continue;
            // The freshly loaded row only lends its contents: RefreshRows gets the bare pointer
            // and the unique_ptr still owns the object. Half the time the name is kept, otherwise
            // it is drawn anew and the row may have to move.
            std::unique_ptr<ContactListItem> loaded(MakeRow({ pick(2) ? row->firstLine : names[pick(4)], someNumbers(), {}, {}, {}, false, row->oid }));
            List().RefreshRows({ { row, loaded.get() } });
        } else {
            // Changed by hand, then told.
            ContactListItem* row = rows[pick(rows.size())];
            {
                SmartListControl::RowLock lock(List());
                row->phones.clear();
                for (const std::u16string& number : someNumbers())
                    row->phones.push_back({ number, ContactProperty::HomePhone });
            }
            // The phones field was written directly, so the list cannot notice the change by
            // itself. The call comes after the block above has released the lock.
            List().PhoneNumbersChanged();
        }
        const std::vector<ContactListItem*> now = listed();
        for (const std::u16string& number : numbers) {
            // Compares row pointers, so another row with the same name or the same number does not
            // pass.
            EXPECT_EQ(List().FindByPhoneNumber(number, nullptr), scan(number, nullptr)) << ToUtf8(number) << ", step " << step;
            // Not for a number of 4 to 7 digits: what is remembered for the excluded row finds nothing.
            const size_t keyLength = PhoneQuery(number).Key().size();
            if (!now.empty() && (keyLength < 4 || keyLength > 7)) {
                ContactListItem* excluded = now[pick(now.size())];
                EXPECT_EQ(List().FindByPhoneNumber(number, excluded), scan(number, excluded)) << ToUtf8(number) << " but a row, step " << step;
            }
        }
    }
}

}
