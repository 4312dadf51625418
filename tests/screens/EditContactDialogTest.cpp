/*
 * Drives the contact editor against the store and checks what reaches it. A typical test stores a
 * contact, opens the editor on its oid, types into rows, ends with OnOk or OnCancel and pumps the
 * waiting messages before it looks at the window or reads the store back. The store listener set
 * by the fixture shows which calls the editor made and which property ids it wrote. Most
 * expectations rest on one rule: OK writes the rows marked changed and leaves other stored values
 * as they are, even those the editor can't display.
 */
#include "EditorFixture.h"

#include "contacts/ContactEditorOpener.h"
#include "contacts/NewContactListItem.h"
#include "contacts/SmsContactListItem.h"
#include "core/TextRoutines.h"
#include "toolkit/Label.h"

#include <set>

#include <sqlite3.h>

namespace nimbrel::test {
namespace {

namespace P = ContactProperty;

TEST_F(EditorTest, TheEditorShowsItsRowsInGroupsWithTheStoredValues)
{
    const ContactOid oid = StoreContact({ PropertyValue::Text(P::FirstName, u"Анна"), PropertyValue::Text(P::HomeCity, u"Paris"),
        PropertyValue::Text(P::BusinessCity, u"Lyon"), PropertyValue::Time(P::Birthday, Day(1990, 3, 14)) });
    EditContactDialog* dialog = OpenEditor(oid);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->PropertyList()->ClickBeforeFocus());
    const std::vector<LightControl*> rows = dialog->Rows();
    // Rows() returns the separators too, so 34 entries are 29 rows with content and 5 separators,
    // and the indices used below count both kinds.
    ASSERT_EQ(rows.size(), 34u);
    int separators = 0;
    for (LightControl* row : rows)
        separators += dynamic_cast<SeparatorLabel*>(row) != nullptr;
    EXPECT_EQ(separators, 5);
    std::set<uint32_t> pickers;
    // Asks for every editable property, so a picker button added to or lost from a row changes the
    // set and fails the comparison.
    for (uint32_t id : EditPropertyIds(m_store.get()))
        if (dialog->PickerButtonFor(id))
            pickers.insert(id);
    EXPECT_EQ(pickers, (std::set<uint32_t> { P::CompanyName, P::Ringtone, P::BusinessCity, P::BusinessCountry, P::HomeCity,
                           P::HomeCountry, P::Categories }));
    // The two city rows carry the same name, so a name can't tell the addresses apart; tests reach
    // a row by its property id instead.
    EXPECT_EQ(rows[24]->Name(), u"edit.address.city");
    EXPECT_EQ(rows[30]->Name(), u"edit.address.city");
    EXPECT_EQ(RowText(dialog, P::FirstName), u"Анна");
    EXPECT_EQ(RowText(dialog, P::HomeCity), u"Paris");
    EXPECT_EQ(RowText(dialog, P::BusinessCity), u"Lyon");
    EXPECT_EQ(RowText(dialog, P::Birthday), u"3/14/1990");
    EXPECT_EQ(RowText(dialog, P::Anniversary), u"");
}

TEST_F(EditorTest, OkUntouchedWritesNoValueThenSavesAndCloses)
{
    const ContactOid oid = StoreContact({ PropertyValue::Text(P::FirstName, u"Ann") });
    EditContactDialog* dialog = OpenEditor(oid);
    dialog->OnOk(0, 0, 0);
    Pump();
    // OK calls setprops even when no row changed, with an empty list, and then still saves. The
    // SetProps and Save calls made by StoreContact are not in this list: the listener hears the
    // editor's calls.
    EXPECT_EQ(storeCalls, (std::vector<std::string> { "setprops 0", "save" }));
    EXPECT_FALSE(IsShowing(dialog));
    EXPECT_EQ(StoredText(oid, P::FirstName), u"Ann");
}

TEST_F(EditorTest, ChangingTheWorkCityWritesThatOnePropertyOnly)
{
    const ContactOid oid = StoreContact({ PropertyValue::Text(P::HomeCity, u"Paris"), PropertyValue::Text(P::BusinessCity, u"Lyon") });
    EditContactDialog* dialog = OpenEditor(oid);
    ASSERT_NE(dialog->RowFor(P::HomeCity), dialog->RowFor(P::BusinessCity));
    Type(dialog, P::BusinessCity, u"Nice");
    dialog->OnOk(0, 0, 0);
    Pump();
    // The id is spelled out as a number, so giving the constant another value fails here, while
    // the checks that use the constant on both sides would still pass.
    EXPECT_EQ(writtenIds, std::vector<uint32_t> { 0x00C2001F });
    EXPECT_EQ(StoredText(oid, P::BusinessCity), u"Nice");
    EXPECT_EQ(StoredText(oid, P::HomeCity), u"Paris");
}

// Runs each text through a full edit: a new contact with a stored birthday, the text typed into
// the row, then OK. An empty or blank text deletes the property, a readable date replaces it, and
// an unreadable text leaves the stored date of 1980 alone instead of clearing it.
TEST_F(EditorTest, ADateRowWritesWhatItReads)
{
    const FileTime stored = Day(1980, 1, 2);
    struct Case {
        const char* name;
        std::u16string typed;
        std::optional<FileTime> expected; // none: the date is gone
    } cases[] = {
        { "emptied deletes", u"", std::nullopt },
        { "blank deletes", u"   ", std::nullopt },
        { "locale date", u"3/14/1990", Day(1990, 3, 14) },
        { "two-digit year", u"3/14/90", Day(1990, 3, 14) },
        { "ISO date", u"1990-03-14", Day(1990, 3, 14) },
        { "garbage keeps the stored date", u"31/31/2020", stored },
        { "words keep the stored date", u"tomorrow", stored },
        { "own format round trip", FormatDate(Day(2026, 12, 17)), Day(2026, 12, 17) },
    };
    for (const Case& c : cases) {
        const ContactOid oid = StoreContact({ PropertyValue::Text(P::FirstName, u"Ann"), PropertyValue::Time(P::Birthday, stored) });
        EditContactDialog* dialog = OpenEditor(oid);
        Type(dialog, P::Birthday, c.typed);
        dialog->OnOk(0, 0, 0);
        Pump();
        std::optional<PropertyValue> value = Stored(oid, P::Birthday);
        if (!c.expected) {
            EXPECT_FALSE(value.has_value()) << c.name;
            continue;
        }
        // Must be an ASSERT because the next line dereferences the optional; a failure ends the
        // test and skips the cases after it.
        ASSERT_TRUE(value.has_value()) << c.name;
        EXPECT_EQ(std::get<FileTime>(value->value), *c.expected) << c.name;
    }
}

// A date the editor can't show must not be lost because its row is empty. The row was never marked
// changed, so OK must not take its empty text for a deletion, as it does in the emptied case of
// the date table.
TEST_F(EditorTest, DatesOutsideTheCalendarShowEmptyAndStayUnlessEdited)
{
    const FileTime farFuture { 3'200'000'000'000'000'000 }; // past the year 9999
    for (FileTime stored : { FileTime { 0 }, FileTime { 1 }, farFuture }) {
        const ContactOid oid = StoreContact({ PropertyValue::Time(P::Birthday, stored) });
        EditContactDialog* dialog = OpenEditor(oid);
        EXPECT_EQ(RowText(dialog, P::Birthday), u"") << stored.ticks;
        // Editing another row gives OK something to write, so the absence of Birthday from
        // writtenIds shows that the row was skipped. Each setprops call replaces writtenIds, so
        // the list needs no clearing between rounds.
        Type(dialog, P::FirstName, u"Ann");
        dialog->OnOk(0, 0, 0);
        Pump();
        EXPECT_EQ(writtenIds, std::vector<uint32_t> { P::FirstName });
        ASSERT_TRUE(Stored(oid, P::Birthday).has_value());
        EXPECT_EQ(std::get<FileTime>(Stored(oid, P::Birthday)->value), stored);
    }
    // Dates close to both ends of the calendar still format, so the empty texts above are not
    // caused by a range that is too narrow.
    EXPECT_EQ(FormatDate(Day(1601, 1, 2)), u"1/2/1601");
    EXPECT_EQ(FormatDate(Day(9999, 12, 31)), u"12/31/9999");
}

TEST_F(EditorTest, AValueOfTheWrongTypeShowsEmptyAndIsWrittenOnlyWhenEdited)
{
    const ContactOid oid = StoreContact({ PropertyValue::Text(P::LastName, u"Doe") });
    {
        // Another program wrote a number where a text belongs and a text where a date does.
        sqlite3* db = nullptr;
        // A second connection to the store's own file puts the rows in without passing through a
        // contact item.
        ASSERT_EQ(sqlite3_open(m_store->Path().c_str(), &db), SQLITE_OK);
        const std::string sql = "INSERT INTO prop(oid, propid, text, num) VALUES(" + std::to_string(oid) + ", " + std::to_string(P::FirstName)
            + ", NULL, 42), (" + std::to_string(oid) + ", " + std::to_string(P::Birthday) + ", 'soon', NULL);";
        // An EXPECT lets the test go on to close the connection when the insert fails.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    EditContactDialog* dialog = OpenEditor(oid);
    EXPECT_EQ(RowText(dialog, P::FirstName), u"");
    EXPECT_EQ(RowText(dialog, P::Birthday), u"");
    EXPECT_EQ(RowText(dialog, P::LastName), u"Doe");
    Type(dialog, P::LastName, u"Roe");
    dialog->OnOk(0, 0, 0);
    Pump();
    EXPECT_EQ(writtenIds, std::vector<uint32_t> { P::LastName });

    // The first dialog is closed by now, so a fresh one is opened. Typing into the row that showed
    // empty replaces the number with a text, which then reads back normally.
    dialog = OpenEditor(oid);
    Type(dialog, P::FirstName, u"Ann");
    dialog->OnOk(0, 0, 0);
    Pump();
    EXPECT_EQ(StoredText(oid, P::FirstName), u"Ann");
}

TEST_F(EditorTest, ALongTextIsKeptWhole)
{
    // This is 65,536 characters. The long row itself is not edited, so whatever the input does
    // with such a text must not find its way back into the store.
    const std::u16string longText(64 * 1024, u'x');
    const ContactOid oid = StoreContact({ PropertyValue::Text(P::WebPage, longText) });
    EditContactDialog* dialog = OpenEditor(oid);
    Type(dialog, P::HomeCity, u"Paris");
    dialog->OnOk(0, 0, 0);
    Pump();
    EXPECT_EQ(StoredText(oid, P::WebPage), longText);
}

TEST_F(EditorTest, CancelWritesNothing)
{
    const ContactOid oid = StoreContact({ PropertyValue::Text(P::FirstName, u"Ann") });
    EditContactDialog* dialog = OpenEditor(oid);
    Type(dialog, P::FirstName, u"Bea");
    dialog->OnCancel(0, 0, 0);
    Pump();
    // Stricter than comparing the stored value: an untouched OK would already leave "setprops 0"
    // here.
    EXPECT_TRUE(storeCalls.empty());
    EXPECT_FALSE(IsShowing(dialog));
    EXPECT_EQ(StoredText(oid, P::FirstName), u"Ann");
}

TEST_F(EditorTest, AContactDeletedMeanwhileIsNotBroughtBackByOk)
{
    const ContactOid oid = StoreContact({ PropertyValue::Text(P::FirstName, u"Ann") });
    EditContactDialog* dialog = OpenEditor(oid);
    // Deletes through a second item of the same oid while the dialog still holds the one it was
    // opened with.
    ASSERT_TRUE(m_store->GetItem(oid)->Delete());
    Type(dialog, P::FirstName, u"Bea");
    dialog->OnOk(0, 0, 0);
    Pump();
    EXPECT_FALSE(IsShowing(dialog));
    EXPECT_EQ(m_store->GetItem(oid), nullptr);
    // The oid check alone would miss a contact that came back under a new oid.
    EXPECT_EQ(ContactCount(), 0);
}

TEST_F(EditorTest, ANewContactIsStoredByOkOnlyAndCancelLeavesNoTrace)
{
    // Cancel: nothing stored, nothing posted.
    PumpRecording();
    OpenNewContactEditor(m_handle);
    auto* dialog = FindWindowChild<EditContactDialog>();
    ASSERT_NE(dialog, nullptr);
    Type(dialog, P::FirstName, u"Ann");
    dialog->OnCancel(0, 0, 0);
    // Runs before the recording, so a message that this check posts would be counted as well.
    m_store->CheckForOutsideChanges();
    const std::vector<MessageId> afterCancel = PumpRecording();
    EXPECT_EQ(std::count(afterCancel.begin(), afterCancel.end(), MessageId { 0x8100 }), 0);
    EXPECT_EQ(ContactCount(), 0);

    // OK untouched: one empty contact, announced once.
    OpenNewContactEditor(m_handle);
    // The cancelled dialog has to be gone from the window by now, which the pumping above takes
    // care of; otherwise the search could return the old one.
    dialog = FindWindowChild<EditContactDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->OnOk(0, 0, 0);
    const std::vector<MessageId> afterOk = PumpRecording();
    EXPECT_EQ(std::count(afterOk.begin(), afterOk.end(), MessageId { 0x8100 }), 1);
    EXPECT_EQ(ContactCount(), 1);
}

TEST_F(EditorTest, TheRowsOpenTheEditorOnTheirContact)
{
    ContactListItem* row = AddContactRow({ Mobile(u"0612") }, u"", u"", false, u"Doe, John");
    row->Open(m_rows.get(), m_handle);
    Pump();
    auto* dialog = FindWindowChild<EditContactDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(RowText(dialog, P::MobilePhone), u"0612");
    dialog->OnCancel(0, 0, 0);
    Pump();

    // Gone meanwhile: nothing opens.
    ASSERT_TRUE(m_store->GetItem(row->oid)->Delete());
    // The list row outlives its contact and still holds the deleted oid, so Open has to cope with
    // an item that can't be found.
    row->Open(m_rows.get(), m_handle);
    Pump();
    EXPECT_EQ(FindWindowChild<EditContactDialog>(), nullptr);

    // A sender's row: a new contact with the sender's number, stored at OK.
    auto* sender = new SmsContactListItem(m_rows.get(), u"+33 6 12", u"+33 6 12", true);
    m_rows->AddItem(sender);
    sender->Open(m_rows.get(), m_handle);
    Pump();
    dialog = FindWindowChild<EditContactDialog>();
    ASSERT_NE(dialog, nullptr);
    // The spaces are dropped on the way into the editor: "+33 6 12" becomes "+33612", and that
    // form is stored.
    EXPECT_EQ(RowText(dialog, P::MobilePhone), u"+33612");
    EXPECT_EQ(ContactCount(), 0);
    dialog->OnOk(0, 0, 0);
    Pump();
    ASSERT_EQ(ContactCount(), 1);
    // Positions start at 1, so with a count of one this is the contact just stored.
    EXPECT_EQ(StoredText(m_store->GetContacts()->OidAt(1), P::MobilePhone), u"+33612");
}

TEST_F(EditorTest, TheCardsEditButtonOpensTheEditorThroughItsHook)
{
    ContactListItem* row = AddContactRow({ Mobile(u"1") });
    ContactCardHooks hooks;
    // Forwards to the row's own Open, so the card's button takes the same path as opening the
    // contact from the list.
    hooks.openEditor = [](ContactListItem& contact, SmartListControl* list, WindowHandle window) { contact.Open(list, window); };
    SetContactCardHooks(hooks);
    ShowCard(row);
    EditContactAction(Card()).Execute(0, 0, 0);
    Pump();
    EXPECT_NE(FindWindowChild<EditContactDialog>(), nullptr);
}

}
}
