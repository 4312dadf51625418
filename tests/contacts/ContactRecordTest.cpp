/*
 * Reads contacts from a store into list rows along two paths, by position in the whole collection
 * and from one opened item, and compares the texts, numbers and flags the rows end up with. These
 * reads go through a ContactLoader, which pairs the store with a set of formats. Two tests also
 * hand LoadFetchedValues a list they build in the order of the loader's fetch list. Setting lines
 * and user settings are shared by the whole process, so the fixture clears them when a test ends.
 */
#include "ContactTestSupport.h"

#include "contacts/ContactListItem.h"
#include "contacts/NewContactListItem.h"
#include "contacts/SmsContactListItem.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

namespace P = ContactProperty;

class ContactRecordTest : public test::ContactStoreFixture {
protected:
    // m_folder is a member of the base class, so it exists before m_home is built from its path
    // and is destroyed after it.
    ContactRecordTest() : m_home(m_folder.Path()) { GetUserSettings().ResetForTests(); }
    ~ContactRecordTest() override
    {
        GetSettingsStore().Clear();
        GetUserSettings().ResetForTests();
    }

    // Walks the collection, whose positions start at 1, until the object id matches. The result is
    // null when the collection does not hold the contact; callers that use it unchecked must pass
    // the id of a contact in the store.
    std::unique_ptr<ContactListItem> StartUpRead(ContactOid oid, const ContactLoader& loader)
    {
        auto contacts = Store().GetContacts();
        for (int i = 1; i <= contacts->Count(); ++i)
            if (contacts->OidAt(i) == oid)
                return ContactListItem::FromCollection(nullptr, *contacts, i, loader);
        return nullptr;
    }
    std::unique_ptr<ContactListItem> SingleRead(ContactOid oid, const ContactLoader& loader)
    {
        // GetItem is dereferenced at once, so the contact must exist. The temporary item lives
        // until the full expression ends, which is long enough for the read but not for keeping a
        // reference to it.
        return ContactListItem::FromPoomItem(nullptr, *Store().GetItem(oid), loader);
    }

    test::ScopedProgramFolder m_home;
};

TEST_F(ContactRecordTest, BothReadsBuildTheSameRecordOfAContactWithNumbers)
{
    ContactOid oid = AddContact({ { P::FirstName, u"émile" }, { P::LastName, u"zola" }, { P::MobilePhone, u"+33 6 12 34 56 78" },
        { P::HomePhone, u"01 23" }, { P::Pager, u"06 00" }, { P::BusinessFax, u"01 99" }, { P::CompanyName, u"L'Aurore" },
        { P::Email1, u"e@z.fr" }, { P::Email3, u"e3@z.fr" }, { P::Categories, u"Writers, Paris" }, { P::HomeCity, u"Médan" },
        { P::HomeStreet, u"Rue Pissaro" } },
        true);
    ContactLoader loader(SharedStore(), test::BuiltInFormats());
    // Both reads go into one array, so a field that only one of them fills fails the same
    // expectation.
    std::unique_ptr<ContactListItem> rows[] = { StartUpRead(oid, loader), SingleRead(oid, loader) };
    for (const auto& row : rows) {
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->confirmed);
        EXPECT_EQ(row->oid, oid);
        // Upper-casing reaches beyond ASCII: the é becomes É. The first line keeps the letters as
        // they were entered.
        EXPECT_EQ(row->SortKey(), u"ZOLA, ÉMILE") << "upper-cased";
        EXPECT_EQ(row->GetIndexLetter(), u'Z');
        EXPECT_EQ(row->firstLine, u"zola, émile");
        EXPECT_EQ(row->secondLine, u"+33 6 12 34 56 78 (L'Aurore)");
        EXPECT_EQ(row->detailHeader, u"zola, émile");
        // The missing postal code leaves the space after "Médan", and the missing state and
        // country leave two line breaks that shrink to one. Both survive at the end because the
        // trims ran while the breaks were still written as a backslash and an n.
        EXPECT_EQ(row->detailLines, u"Writers, Paris\nRue Pissaro\nMédan \n") << "written line breaks are converted after the trims";
        EXPECT_EQ(row->email1, u"e@z.fr");
        EXPECT_EQ(row->email2, u"");
        EXPECT_EQ(row->email3, u"e3@z.fr");
        EXPECT_EQ(row->company, u"L'Aurore");
        EXPECT_EQ(row->city, u"Médan");
        EXPECT_EQ(row->categories, u"Writers, Paris");
        EXPECT_TRUE(row->favorite);
        // The order of the entries matters: the last one is the preferred number, which is why the
        // second line above shows the mobile number and not the pager.
        std::vector<PhoneEntry> phones = { { u"06 00", P::Pager }, { u"01 23", P::HomePhone }, { u"+33 6 12 34 56 78", P::MobilePhone } };
        EXPECT_EQ(row->phones, phones) << "the fax is no phone entry; the mobile number is preferred";
        EXPECT_EQ(row->GetPhoneByType(P::HomePhone).number, u"01 23");
        // A type the contact lacks gives a default PhoneEntry, not an error.
        EXPECT_EQ(row->GetPhoneByType(P::CarPhone), PhoneEntry {});
        EXPECT_EQ(row->GetSmsNumber().propertyId, P::MobilePhone);
        // The stored number has the country code and spaces, the searched one a leading 0. They
        // share the digits 612345678. An empty number must match nothing, or it would match this
        // contact.
        EXPECT_TRUE(row->MatchesPhoneNumber(u"0612345678"));
        EXPECT_FALSE(row->MatchesPhoneNumber(u""));
    }
}

TEST_F(ContactRecordTest, TheTwoReadsDifferOnContactsWithoutNumbersAndEmptyFirstLines)
{
    ContactOid noPhone = AddContact({ { P::FirstName, u"Ann" }, { P::CompanyName, u"Acme" } });
    ContactOid faxOnly = AddContact({ { P::LastName, u"Fax" }, { P::HomeFax, u"123" } });
    ContactOid phoned = AddContact({ { P::LastName, u"Lee" }, { P::MobilePhone, u"555" } });

    // The collection read confirms a contact that has a number or when all contacts are shown; the
    // single read confirms one that has a number or when none is required. The replacement for an
    // empty first line differs too: the collection read puts it in for rows it keeps, the single
    // read only while a number is required. So "a number, none required" gives "Lee" from one read
    // and an empty line from the other.
    struct Case {
        const char* what;
        bool showAll;
        bool phoneRequired;
        ContactOid oid;
        bool startUpConfirmed;
        std::u16string startUpFirstLine;
        bool singleConfirmed;
        std::u16string singleFirstLine;
    };
    // The first-line format names nothing these contacts have, so it comes out empty.
    const std::vector<Case> cases = {
        { "no number", false, true, noPhone, false, u"", false, u"Ann" },
        { "no number, all shown", true, true, noPhone, true, u"Ann", false, u"Ann" },
        { "no number, none required", false, false, noPhone, false, u"", true, u"" },
        { "only a fax", false, true, faxOnly, false, u"", false, u"Fax" },
        { "a number", false, true, phoned, true, u"Lee", true, u"Lee" },
        { "a number, none required", false, false, phoned, true, u"Lee", true, u"" },
    };
    for (const Case& c : cases) {
        ContactFormats formats = test::BuiltInFormats();
        formats.firstLine = u"%nickname";
        formats.showAllContacts = c.showAll;
        formats.phoneRequired = c.phoneRequired;
        // The loader is given its formats when it is built, so each case needs a new one.
        ContactLoader loader(SharedStore(), formats);
        auto startUp = StartUpRead(c.oid, loader);
        EXPECT_EQ(startUp->confirmed, c.startUpConfirmed) << c.what;
        EXPECT_EQ(startUp->firstLine, c.startUpFirstLine) << c.what;
        // Only noPhone has a company, so the text may be filled in one case alone: no number, all
        // shown. There the row is kept and must hold "Acme"; in the others it must be empty.
        EXPECT_EQ(startUp->company.empty(), !c.startUpConfirmed || c.oid != noPhone) << c.what << ": texts only when kept";
        auto single = SingleRead(c.oid, loader);
        EXPECT_EQ(single->confirmed, c.singleConfirmed) << c.what;
        EXPECT_EQ(single->firstLine, c.singleFirstLine) << c.what;
        // The fax number is no phone entry, so of the three contacts only phoned has a number in
        // its row.
        EXPECT_TRUE(single->phones.empty() == (c.oid != phoned)) << c.what;
    }
}

TEST_F(ContactRecordTest, AFailedReadChangesNothingButTheConfirmation)
{
    ContactOid oid = AddContact({ { P::LastName, u"Lee" }, { P::MobilePhone, u"555" } });
    ContactLoader loader(SharedStore(), test::BuiltInFormats());
    // The collection is taken before the contact is deleted, so position 1 can still be asked for
    // while the item behind it is gone.
    auto contacts = Store().GetContacts();
    auto row = ContactListItem::FromCollection(nullptr, *contacts, 1, loader);
    ASSERT_TRUE(row->confirmed);
    ASSERT_TRUE(Store().GetItem(oid)->Delete());
    // Set after the first read, so the count also shows that the failed read does not reset it.
    row->SetUnreadCount(3);
    row->LoadFromCollection(*contacts, 1, loader);
    EXPECT_FALSE(row->confirmed);
    EXPECT_EQ(row->firstLine, u"Lee");
    EXPECT_EQ(row->oid, oid);
    EXPECT_EQ(row->UnreadCount(), 3);

    // A read that names no contact leaves "<New Contact>" as it is.
    GetSettingsStore().ParseLine(u"global.newcontact.text=<New Contact>");
    // The setting has to be parsed before this row is built, as firstLine is a plain field that is
    // already filled after construction.
    NewContactListItem newContact(nullptr);
    std::vector<PropertyValue> values;
    for (uint32_t id : loader.FetchList().Ids())
        values.push_back({ id, PropertyNotFound, {} });
    // The list follows the fetch list, where positions 0 to 2 are the object id, the file-as name
    // and the mobile number. The name and number are there, so only the object id tells the row
    // that no contact was read.
    values[0] = PropertyValue::Number(P::ObjectId, NoContactOid);
    values[1] = PropertyValue::Text(P::FileAs, u"Intruder");
    values[2] = PropertyValue::Text(P::MobilePhone, u"555");
    newContact.LoadFetchedValues(values, loader);
    EXPECT_EQ(newContact.firstLine, u"<New Contact>");
    EXPECT_EQ(newContact.SortKey(), u"");
    EXPECT_EQ(newContact.oid, NoContactOid);
    EXPECT_TRUE(newContact.phones.empty());
}

TEST_F(ContactRecordTest, TheFavouriteIsReadOnlyFromAValueThatIsThere)
{
    ContactOid plain = AddContact({ { P::LastName, u"Plain" }, { P::MobilePhone, u"1" } });
    ContactOid marked = AddContact({ { P::LastName, u"Marked" }, { P::MobilePhone, u"2" } }, true);
    ContactLoader loader(SharedStore(), test::BuiltInFormats());
    EXPECT_FALSE(StartUpRead(plain, loader)->favorite);
    EXPECT_TRUE(StartUpRead(marked, loader)->favorite);
    EXPECT_FALSE(SingleRead(plain, loader)->favorite);
    EXPECT_TRUE(SingleRead(marked, loader)->favorite);

    std::vector<PropertyValue> values;
    for (uint32_t id : loader.FetchList().Ids())
        values.push_back({ id, PropertyNotFound, {} });
    values[0] = PropertyValue::Number(P::ObjectId, 7);
    // With an object id and a number the read succeeds and confirms the row, so the missing
    // favourite below is not the result of a refused read.
    values[2] = PropertyValue::Text(P::MobilePhone, u"555");
    // The value holds true while its status says it was not found. A read that looked at the flag
    // alone would mark the row.
    values[PropertyFetchList::FavoritePosition] = { loader.FetchList().Ids()[PropertyFetchList::FavoritePosition], PropertyNotFound, true };
    ContactListItem row(nullptr);
    row.LoadFetchedValues(values, loader);
    EXPECT_TRUE(row.confirmed);
    EXPECT_FALSE(row.favorite) << "a word marked missing is no favourite, whatever it holds";
}

TEST_F(ContactRecordTest, SenderRowsAndTheNewContactRow)
{
    GetSettingsStore().ParseLine(u"global.newcontact.text=<New Contact>");
    GetSettingsStore().ParseLine(u"global.servicemessage.text=Service Messages");
    NewContactListItem newContact(nullptr);
    EXPECT_EQ(newContact.firstLine, u"<New Contact>");
    EXPECT_EQ(newContact.SortKey(), u"");
    EXPECT_EQ(newContact.GetIndexLetter(), u' ');
    EXPECT_EQ(newContact.oid, NoContactOid);
    EXPECT_TRUE(newContact.confirmed);
    // A text without digits does not match this row, although it does match the service row below.
    EXPECT_FALSE(newContact.MatchesPhoneNumber(u"abc"));

    SmsContactListItem bob(nullptr, u"Bob", u"+1 (555) 010", false);
    EXPECT_EQ(bob.firstLine, u"<Bob>");
    // The number is stripped to the plus sign and digits, and the phone entry holds that stripped
    // form. The sort key is the name behind "ZZ", with its case unchanged.
    EXPECT_EQ(bob.secondLine, u"+1555010");
    EXPECT_EQ(bob.detailHeader, u"<Bob>");
    EXPECT_EQ(bob.SortKey(), u"ZZBob");
    EXPECT_EQ(bob.UnreadCount(), 1);
    EXPECT_EQ(bob.SmsCount(), 1);
    EXPECT_EQ(bob.phones, (std::vector<PhoneEntry> { { u"+1555010", P::MobilePhone } }));
    EXPECT_FALSE(bob.MatchesPhoneNumber(u"Vodafone"));

    // The sender is a name without digits, so stripping leaves an empty number in the phone entry.
    // Such a row takes the service text as its first line and matches other senders without
    // digits, but no real number.
    SmsContactListItem operatorRow(nullptr, u"Vodafone", u"Vodafone", true);
    EXPECT_EQ(operatorRow.firstLine, u"Service Messages");
    EXPECT_EQ(operatorRow.secondLine, u"");
    EXPECT_EQ(operatorRow.SortKey(), u"ZZVodafone") << "not upper-cased";
    EXPECT_EQ(operatorRow.UnreadCount(), 0);
    EXPECT_EQ(operatorRow.phones, (std::vector<PhoneEntry> { { u"", P::MobilePhone } }));
    EXPECT_TRUE(operatorRow.MatchesPhoneNumber(u"Info")) << "every sender without a number";
    EXPECT_FALSE(operatorRow.MatchesPhoneNumber(u"555"));
}

TEST_F(ContactRecordTest, TheSmsNumberFollowsTheConfiguredPrefixes)
{
    ContactListItem row(nullptr);
    // Neither entry is a mobile number, so the choice has to come from the prefixes or the order
    // of the entries.
    row.phones = { { u"+49 30 1", P::HomePhone }, { u"0175 2", P::Pager } };
    EXPECT_EQ(row.GetSmsNumber().number, u"+49 30 1") << "no setting: the first entry";
    GetSettingsStore().ParseLine(u"global.sms.number.prefix=0175,0176");
    // "0175 2" begins with a listed prefix and wins over the first entry. The setting was parsed
    // after the row was built, so it is read when the number is asked for.
    EXPECT_EQ(row.GetSmsNumber().number, u"0175 2");
    row.phones.push_back({ u"0171 3", P::MobilePhone });
    // "0171 3" has neither prefix and "0175 2" is still there, so an entry of the mobile type goes
    // before a prefix match.
    EXPECT_EQ(row.GetSmsNumber().number, u"0171 3");
}

}
}
