/*
 * Runs the contact store against real database files in a temporary folder, using the calls a
 * program makes: open, create or fetch an item, set properties, save, read back. A change travels
 * from SetProps into the item object and reaches the file with Save, so tests write through one
 * item and check through a freshly fetched one or a collection. ContactStoreTest shares one store
 * per test and opens it on first use; dropping that store makes the next access a reopen. The
 * notification tests instead open their own stores, since they need a window and sometimes two
 * stores on one file, and compare the messages posted.
 */
#include "platform/contacts/ContactStore.h"
#include "support/TempFolder.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace nimbrel {
namespace {

namespace P = ContactProperty;

// An absent property reads as empty text here too, so a test that must tell absence apart looks at
// the flags.
std::u16string TextOf(const PropertyValue& value)
{
    return value.TextOrEmpty();
}

class ContactStoreTest : public ::testing::Test {
protected:
    std::string DatabasePath() const { return m_folder.Path() + "/contacts.db"; }
    // Opens another store on the same file at every call, independent of m_store; a test uses this
    // to play a second process.
    std::shared_ptr<ContactStore> OpenStore() const { return ContactStore::Open(DatabasePath()); }
    // Opens on first use. After m_store.reset() the next call opens the file again, which is how
    // tests check that something was kept on disk and not just in memory.
    ContactStore& Store()
    {
        if (!m_store)
            m_store = OpenStore();
        return *m_store;
    }

    // Saves a new contact with the given texts and returns its id.
    ContactOid AddContact(std::initializer_list<std::pair<uint32_t, std::u16string>> texts)
    {
        auto item = Store().CreateItem();
        std::vector<PropertyValue> values;
        for (const auto& [id, text] : texts)
            values.push_back(PropertyValue::Text(id, text));
        // EXPECT is used because the ASSERT macros return without a value and so don't compile in
        // a function that returns one.
        EXPECT_TRUE(item->SetProps(values));
        EXPECT_TRUE(item->Save());
        // The id exists only from Save on; asked before it, the item would answer NoContactOid.
        return item->Oid();
    }

    // Fetches a new item each time, so the answers come from the saved contact and not from
    // changes still pending in some other item. The result has one value per requested id, in the
    // same order.
    std::vector<PropertyValue> Read(ContactOid oid, std::vector<uint32_t> ids)
    {
        std::vector<PropertyValue> values;
        auto item = Store().GetItem(oid);
        EXPECT_TRUE(item && item->GetProps(ids, values));
        return values;
    }

    // The contact must exist, because the first answer is taken without checking that there is
    // one.
    std::u16string ReadText(ContactOid oid, uint32_t id) { return TextOf(Read(oid, { id })[0]); }

    // Members are destroyed in reverse order, so the store is released before the folder object
    // that holds its file. Keep this order.
    test::TempFolder m_folder;
    std::shared_ptr<ContactStore> m_store;
};

TEST_F(ContactStoreTest, ObjectIdsStartAtOneAndAreNeverReused)
{
    ContactOid first = AddContact({ { P::FirstName, u"Ann" } });
    ContactOid second = AddContact({ { P::FirstName, u"Bob" } });
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    // Deleting the newest contact does not free its id.
    ASSERT_TRUE(Store().GetItem(second)->Delete());
    // With 2 deleted the highest id left is 1, so a store that took the highest plus one would
    // hand out 2 again; 3 shows that it remembers ids already given.
    EXPECT_EQ(AddContact({ { P::FirstName, u"Cid" } }), 3u);
    // AddContact reopens the file through Store(), so getting 4 next means the memory of used ids
    // is in the file.
    m_store.reset();
    EXPECT_EQ(AddContact({ { P::FirstName, u"Dee" } }), 4u) << "also after reopening";

    // These ids are zero, the no-contact value, one deleted and one not yet given; a lookup
    // answers null for all of them.
    for (ContactOid oid : { 0u, NoContactOid, second, 999u })
        EXPECT_EQ(Store().GetItem(oid), nullptr) << oid;
    auto fresh = Store().CreateItem();
    EXPECT_EQ(fresh->Oid(), NoContactOid) << "unsaved";
}

TEST_F(ContactStoreTest, ReadsAnswerEveryIdInRequestOrder)
{
    ContactOid oid = AddContact({ { P::FirstName, u"Ann" }, { P::MobilePhone, u"+49 171 1234567" } });
    // Mixes stored, computed, absent and unknown ids, and asks for the mobile phone at both ends,
    // so skipping, sorting or merging ids would shift an answer to the wrong position.
    std::vector<uint32_t> ids = { P::MobilePhone, 0, P::ObjectId, P::Pager, 0x7FFF001F, P::FirstName, P::MobilePhone };
    auto values = Read(oid, ids);
    // Must be an ASSERT: the checks below index up to position 6.
    ASSERT_EQ(values.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(values[i].id, ids[i]);
    EXPECT_EQ(TextOf(values[0]), u"+49 171 1234567");
    EXPECT_EQ(values[1].flags, PropertyNotFound) << "id 0";
    // The object id is answered like a property although AddContact did not write it.
    EXPECT_EQ(values[2].NumberOrZero(), oid);
    EXPECT_EQ(values[3].flags, PropertyNotFound) << "absent";
    EXPECT_EQ(values[4].flags, PropertyNotFound) << "unknown";
    EXPECT_EQ(TextOf(values[5]), u"Ann");
    EXPECT_EQ(TextOf(values[6]), u"+49 171 1234567") << "an id asked twice is answered twice";
    EXPECT_TRUE(values[0].IsPresentText());
    EXPECT_FALSE(values[3].IsPresentText());

    // This item is fetched before the contact is deleted through a second item object, so it
    // outlives its contact. Its read must fail as a whole rather than answer every id as not
    // found.
    auto item = Store().GetItem(oid);
    ASSERT_TRUE(Store().GetItem(oid)->Delete());
    std::vector<PropertyValue> after;
    EXPECT_FALSE(item->GetProps(ids, after)) << "the contact is gone";
    EXPECT_TRUE(after.empty());
}

TEST_F(ContactStoreTest, WritesAreAllOrNothing)
{
    ContactOid oid = AddContact({ { P::FirstName, u"Ann" } });
    auto item = Store().GetItem(oid);
    struct Case {
        const char* what;
        PropertyValue bad;
    };
    // Each entry breaks one rule: an id that can't be written, a value that is computed, a
    // property with its own way in, a type that doesn't fit, or a length one unit over the limit.
    const std::vector<Case> refused = {
        { "id 0", PropertyValue::Text(0, u"x") },
        { "object id", PropertyValue::Number(P::ObjectId, 5) },
        { "whole address", PropertyValue::Text(P::HomeAddress, u"x") },
        { "picture through SetProps", PropertyValue::Text(P::Picture, u"x") },
        { "a flag for a text", PropertyValue::Flag(P::LastName, true) },
        { "a text for a date", PropertyValue::Text(P::Birthday, u"1/1/2000") },
        { "an overlong text", PropertyValue::Text(P::Notes, std::u16string(MaxContactTextLength + 1, u'x')) },
    };
    for (const Case& c : refused) {
        // The valid last name comes first on purpose. If SetProps applied values one by one until
        // it met the bad one, "Smith" would stay pending and the Save below would store it.
        std::vector<PropertyValue> values = { PropertyValue::Text(P::LastName, u"Smith"), c.bad };
        EXPECT_FALSE(item->SetProps(values)) << c.what;
    }
    EXPECT_TRUE(item->SetProps({})) << "nothing to write is fine";
    // Saving after the refusals still works: a refused call leaves the item usable, with nothing
    // pending from it.
    ASSERT_TRUE(item->Save());
    EXPECT_EQ(ReadText(oid, P::LastName), u"") << "no refused call left anything behind";
}

TEST_F(ContactStoreTest, AnEmptyTextOrADeletionRemovesTheProperty)
{
    ContactOid oid = AddContact({ { P::MobilePhone, u"555" }, { P::HomePhone, u"666" }, { P::FirstName, u"Ann" } });
    auto item = Store().GetItem(oid);
    // The pager text needs its explicit length of 7, one NUL and six letters. Without it the
    // constructor would stop at the NUL and the test would pass an ordinary empty text.
    std::vector<PropertyValue> values = { PropertyValue::Text(P::MobilePhone, u""), PropertyValue::Deletion(P::HomePhone),
        PropertyValue::Text(P::Pager, std::u16string(u"\0hidden", 7)) };
    ASSERT_TRUE(item->SetProps(values));
    ASSERT_TRUE(item->Save());
    auto read = Read(oid, { P::MobilePhone, P::HomePhone, P::Pager, P::FirstName });
    EXPECT_EQ(read[0].flags, PropertyNotFound);
    EXPECT_EQ(read[1].flags, PropertyNotFound);
    EXPECT_EQ(read[2].flags, PropertyNotFound) << "a text ends at its first NUL";
    // The first name was not in the write, so it must survive: SetProps changes the properties it
    // is given and leaves the rest.
    EXPECT_EQ(TextOf(read[3]), u"Ann");
}

TEST_F(ContactStoreTest, DatesFlagsAndOutsideTextsComeBackAsWritten)
{
    // Holds quotes, SQL, format specifiers and a character that takes two UTF-16 units, so text
    // pasted into a statement, used as a format or cut between units would come back different.
    const std::u16string hostile = u"Robert'); DROP TABLE contact;-- \"%s%n\" \u00e9\u4e2d\U0001F600";
    const std::u16string long_(10000, u'\u00b5');
    FileTime birthday { 630822816000000000 }; // midnight, 1 January 2000
    auto item = Store().CreateItem();
    std::vector<PropertyValue> values = { PropertyValue::Text(P::LastName, hostile), PropertyValue::Text(P::Notes, long_),
        PropertyValue::Time(P::Birthday, birthday), PropertyValue::Text(P::FirstName, u"  spaced  ") };
    ASSERT_TRUE(item->SetProps(values));
    ASSERT_TRUE(item->Save());
    // From here a new store answers, and the item serves only to give its id.
    m_store.reset();
    auto read = Read(item->Oid(), { P::LastName, P::Notes, P::Birthday, P::FirstName });
    EXPECT_EQ(TextOf(read[0]), hostile);
    EXPECT_EQ(TextOf(read[1]), long_);
    // Checked first because std::get throws when the variant holds another type, which would hide
    // what was wrong.
    ASSERT_TRUE(std::holds_alternative<FileTime>(read[2].value));
    EXPECT_EQ(std::get<FileTime>(read[2].value), birthday);
    EXPECT_EQ(TextOf(read[3]), u"  spaced  ") << "values are kept as given";
}

TEST_F(ContactStoreTest, PendingChangesBelongToTheirItemUntilSaved)
{
    ContactOid oid = AddContact({ { P::FirstName, u"Ann" } });
    // Three views of one contact are compared: the writer with its pending change, a freshly
    // fetched item, and a collection. Only the first may show "Anna" before a save.
    auto writer = Store().GetItem(oid);
    ASSERT_TRUE(writer->SetProps(std::vector { PropertyValue::Text(P::FirstName, u"Anna") }));
    std::vector<PropertyValue> own;
    ASSERT_TRUE(writer->GetProps(std::vector { P::FirstName }, own));
    EXPECT_EQ(TextOf(own[0]), u"Anna") << "the writer sees its own change";
    EXPECT_EQ(ReadText(oid, P::FirstName), u"Ann") << "another item object does not";
    auto collection = Store().GetContacts();
    std::vector<PropertyValue> listed;
    // Positions in a collection start at 1, unlike the vector of answers, which starts at 0.
    ASSERT_TRUE(collection->GetProps(1, std::vector { P::FirstName }, listed));
    EXPECT_EQ(TextOf(listed[0]), u"Ann") << "nor does a collection";

    writer.reset(); // released unsaved: the change is dropped
    EXPECT_EQ(ReadText(oid, P::FirstName), u"Ann");
    auto unsaved = Store().CreateItem();
    ASSERT_TRUE(unsaved->SetProps(std::vector { PropertyValue::Text(P::FirstName, u"Ghost") }));
    unsaved.reset();
    // The one contact is Ann; creating and filling the second item added nothing to the store.
    EXPECT_EQ(Store().GetContacts()->Count(), 1) << "a new contact exists only once saved";
}

TEST_F(ContactStoreTest, SavingADeletedContactDoesNotBringItBack)
{
    ContactOid oid = AddContact({ { P::FirstName, u"Ann" } });
    auto editor = Store().GetItem(oid);
    ASSERT_TRUE(Store().GetItem(oid)->Delete());
    // SetProps still succeeds because it only changes the item object. It is Save that finds the
    // contact missing, and it must refuse instead of inserting a new one under the old id.
    ASSERT_TRUE(editor->SetProps(std::vector { PropertyValue::Text(P::FirstName, u"Anna") }));
    EXPECT_FALSE(editor->Save());
    EXPECT_FALSE(editor->Delete()) << "already gone";
    EXPECT_EQ(Store().GetItem(oid), nullptr);
    EXPECT_EQ(Store().GetContacts()->Count(), 0);
}

TEST_F(ContactStoreTest, FileAsIsDerivedUnlessWrittenAndWholeAddressesFromTheirParts)
{
    struct Case {
        std::vector<std::pair<uint32_t, std::u16string>> texts;
        std::u16string fileAs;
    };
    // The rows walk down the order of preference: last and first name joined by a comma, either
    // name alone, company, then e-mail. The first row has a company that must lose to the names,
    // and the last shows that a phone number is not used.
    const std::vector<Case> cases = {
        { { { P::FirstName, u"John" }, { P::LastName, u"Smith" }, { P::CompanyName, u"Acme" } }, u"Smith, John" },
        { { { P::LastName, u"Smith" }, { P::Email1, u"j@x.org" } }, u"Smith" },
        { { { P::FirstName, u"John" }, { P::CompanyName, u"Acme" } }, u"John" },
        { { { P::CompanyName, u"Acme" }, { P::Email1, u"j@x.org" } }, u"Acme" },
        { { { P::Email1, u"j@x.org" }, { P::MobilePhone, u"555" } }, u"j@x.org" },
        { { { P::MobilePhone, u"555" } }, u"" },
    };
    for (const Case& c : cases) {
        // AddContact takes an initializer list, which can't be made from the vectors in the table,
        // so its steps are repeated here.
        auto item = Store().CreateItem();
        std::vector<PropertyValue> values;
        for (const auto& [id, text] : c.texts)
            values.push_back(PropertyValue::Text(id, text));
        ASSERT_TRUE(item->SetProps(values));
        ASSERT_TRUE(item->Save());
        EXPECT_EQ(ReadText(item->Oid(), P::FileAs), c.fileAs);
    }

    ContactOid oid = AddContact({ { P::FirstName, u"John" }, { P::LastName, u"Smith" }, { P::HomeStreet, u"1 Main St" },
        { P::HomeCity, u"Springfield" }, { P::HomePostalCode, u"62701" }, { P::HomeCountry, u"USA" }, { P::OtherCountry, u"France" } });
    // Street, then city and postal code joined by a space, then country, on lines parted by CR LF.
    // Parts that are missing leave no blank line, so the other address, with a country alone, is
    // just "France".
    EXPECT_EQ(ReadText(oid, P::HomeAddress), u"1 Main St\r\nSpringfield 62701\r\nUSA");
    EXPECT_EQ(ReadText(oid, P::OtherAddress), u"France");
    EXPECT_EQ(ReadText(oid, P::BusinessAddress), u"");

    auto item = Store().GetItem(oid);
    // Empty texts remove the four home parts while the same call writes a file-as of its own,
    // which stops the derived one from being used.
    ASSERT_TRUE(item->SetProps(std::vector { PropertyValue::Text(P::FileAs, u"Johnny"), PropertyValue::Text(P::HomeStreet, u""),
        PropertyValue::Text(P::HomeCity, u""), PropertyValue::Text(P::HomePostalCode, u""), PropertyValue::Text(P::HomeCountry, u"") }));
    ASSERT_TRUE(item->Save());
    EXPECT_EQ(ReadText(oid, P::HomeAddress), u"") << "no parts, no whole address";
    // The same item goes on being used after its Save; a save does not end it.
    ASSERT_TRUE(item->SetProps(std::vector { PropertyValue::Text(P::LastName, u"Smythe") }));
    ASSERT_TRUE(item->Save());
    EXPECT_EQ(ReadText(oid, P::FileAs), u"Johnny") << "a written file-as is kept";
    ASSERT_TRUE(item->SetProps(std::vector { PropertyValue::Text(P::FileAs, u"") }));
    ASSERT_TRUE(item->Save());
    // The result uses "Smythe", the name at this moment, and not the "Smith, John" of before the
    // file-as was written.
    EXPECT_EQ(ReadText(oid, P::FileAs), u"Smythe, John") << "removing it derives it again";
}

TEST_F(ContactStoreTest, NamedPropertiesKeepTheirIdAndHoldFlags)
{
    // Carries both the create flag and, in its low 16 bits, the property type. Masking out the
    // create flag turns the same request into a plain lookup, which answers 0 for a name not yet
    // registered.
    constexpr uint32_t FavoriteFlags = 0x0061000B;
    EXPECT_EQ(Store().GetNamedPropertyId(u"is_favorite2", FavoriteFlags & ~NamedPropertyCreate), 0u) << "missing, not created";
    uint32_t favorite = Store().GetNamedPropertyId(u"is_favorite2", FavoriteFlags);
    ASSERT_NE(favorite, 0u);
    // An id is put together from two halves: the type below, taken from the request, and a number
    // of at least 0x8000 above.
    EXPECT_EQ(favorite & 0xFFFF, 0x000Bu) << "a boolean";
    EXPECT_GE(favorite >> 16, 0x8000u);
    EXPECT_EQ(Store().GetNamedPropertyId(u"is_favorite2", FavoriteFlags), favorite);
    uint32_t other = Store().GetNamedPropertyId(u"other", FavoriteFlags);
    EXPECT_NE(other, favorite);
    m_store.reset();
    // Passing 0 gives neither type nor create flag, so the id has to be found by name alone and
    // must have been stored in the file.
    EXPECT_EQ(Store().GetNamedPropertyId(u"is_favorite2", 0), favorite) << "after reopening, even without the create flag";

    ContactOid oid = AddContact({ { P::FirstName, u"Ann" } });
    // A flag not yet written is reported as not found, yet reads as the number 0, so it can be
    // treated as false without a special case.
    auto before = Read(oid, { favorite });
    EXPECT_EQ(before[0].flags, PropertyNotFound);
    EXPECT_EQ(before[0].NumberOrZero(), 0u);
    auto item = Store().GetItem(oid);
    ASSERT_TRUE(item->SetProps(std::vector { PropertyValue::Flag(favorite, true) }));
    ASSERT_TRUE(item->Save());
    EXPECT_EQ(Read(oid, { favorite })[0].NumberOrZero(), 1u);
}

TEST_F(ContactStoreTest, PicturesTakeEffectOnlyWhenCommittedAndSaved)
{
    ContactOid oid = AddContact({ { P::FirstName, u"Ann" } });
    auto item = Store().GetItem(oid);
    EXPECT_EQ(item->OpenProperty(P::Notes, ContactItem::StreamAccess::Read), nullptr) << "only the picture is a stream";
    // Fetches a new item on each call, so it shows what is saved and not what item has pending.
    // The contact must exist, since opening the picture of a deleted one gives null.
    auto readPicture = [&] { return Store().GetItem(oid)->OpenProperty(P::Picture, ContactItem::StreamAccess::Read)->Bytes(); };
    EXPECT_EQ(readPicture(), "") << "no picture: an empty stream";

    // The leading bytes are not valid UTF-8, so handling the picture as text anywhere on the way
    // would change it.
    const std::string jpeg = "\xFF\xD8\xFF\xE0 picture bytes";
    {
        // A picture passes two gates: Commit hands the stream's bytes to the item, and Save writes
        // the item to the store. This block leaves out the first gate and the next one checks
        // between the two.
        auto stream = item->OpenProperty(P::Picture, ContactItem::StreamAccess::ReadWrite);
        ASSERT_TRUE(stream->Write(jpeg.data(), jpeg.size()));
        ASSERT_TRUE(item->Save()); // not committed: nothing changes
    }
    EXPECT_EQ(readPicture(), "");
    {
        auto stream = item->OpenProperty(P::Picture, ContactItem::StreamAccess::ReadWrite);
        ASSERT_TRUE(stream->Write(jpeg.data(), jpeg.size()));
        ASSERT_TRUE(stream->Commit());
        EXPECT_EQ(readPicture(), "") << "committed but not saved";
        ASSERT_TRUE(item->Save());
    }
    EXPECT_EQ(readPicture(), jpeg);
    {
        auto stream = Store().GetItem(oid)->OpenProperty(P::Picture, ContactItem::StreamAccess::Read);
        char head[4] = {};
        EXPECT_EQ(stream->Read(head, 4), 4u);
        EXPECT_FALSE(stream->Write("x", 1)) << "read-only";
        // Two bytes before the end leaves two to read, so asking for four gives a short count of 2
        // and not an error.
        EXPECT_TRUE(stream->Seek(-2, PropertyStream::Origin::End));
        EXPECT_EQ(stream->Read(head, 4), 2u);
        EXPECT_FALSE(stream->Seek(-1, PropertyStream::Origin::Begin));
    }
    {
        auto stream = item->OpenProperty(P::Picture, ContactItem::StreamAccess::ReadWrite);
        EXPECT_EQ(stream->Bytes(), jpeg) << "a write stream starts from the current picture";
        EXPECT_FALSE(stream->SetSize(MaxContactPictureBytes + 1));
        // Moving to the cap itself is allowed even though the picture is far shorter. Writing one
        // byte there would make the size the cap plus one, so it is the write that is refused.
        ASSERT_TRUE(stream->Seek(static_cast<int64_t>(MaxContactPictureBytes), PropertyStream::Origin::Begin));
        EXPECT_FALSE(stream->Write("x", 1)) << "past the cap";
        // The refused calls left the stream usable. Cutting it to nothing and committing is the
        // way to remove a picture.
        ASSERT_TRUE(stream->SetSize(0));
        ASSERT_TRUE(stream->Commit());
        ASSERT_TRUE(item->Save());
    }
    EXPECT_EQ(readPicture(), "") << "an empty picture is no picture";

    {
        // Puts a picture back so that the deletion below has one to take along; otherwise the
        // check on the next contact would prove nothing.
        auto stream = item->OpenProperty(P::Picture, ContactItem::StreamAccess::ReadWrite);
        ASSERT_TRUE(stream->Write(jpeg.data(), jpeg.size()));
        ASSERT_TRUE(stream->Commit());
        ASSERT_TRUE(item->Save());
    }
    ASSERT_TRUE(item->Delete());
    EXPECT_EQ(item->OpenProperty(P::Picture, ContactItem::StreamAccess::Read), nullptr);
    // The next contact does not inherit anything of the deleted one.
    ContactOid next = AddContact({ { P::FirstName, u"Bob" } });
    EXPECT_EQ(Store().GetItem(next)->OpenProperty(P::Picture, ContactItem::StreamAccess::Read)->Size(), 0u);
}

TEST_F(ContactStoreTest, ACollectionIsASnapshotOfIds)
{
    // The new file gives these contacts ids 1 to 3, which the checks below use as literals and
    // which here match their positions.
    for (const char16_t* name : { u"Ann", u"Bob", u"Cid" })
        AddContact({ { P::FirstName, name } });
    auto collection = Store().GetContacts();
    ASSERT_EQ(collection->Count(), 3);
    AddContact({ { P::FirstName, u"Dee" } });
    ASSERT_TRUE(Store().GetItem(2)->Delete());
    EXPECT_EQ(collection->Count(), 3) << "added contacts are not listed";
    std::vector<PropertyValue> values;
    std::vector<uint32_t> ids = { P::ObjectId, P::FirstName };
    ASSERT_TRUE(collection->GetProps(1, ids, values));
    EXPECT_EQ(TextOf(values[1]), u"Ann");
    // A deleted contact keeps its position, so 3 still means Cid and not the one after. The failed
    // read also clears values, which held Ann's answers until now.
    EXPECT_FALSE(collection->GetProps(2, ids, values)) << "deleted since";
    EXPECT_TRUE(values.empty());
    ASSERT_TRUE(collection->GetProps(3, ids, values));
    EXPECT_EQ(values[0].NumberOrZero(), 3u);
    // Reads go on in a read transaction; a change of this process is seen all the same.
    ASSERT_TRUE(Store().GetItem(3)->Delete());
    EXPECT_FALSE(collection->GetProps(3, ids, values));
    EXPECT_TRUE(collection->GetProps(1, ids, values));
    // Zero and 4 lie just outside the valid positions 1 to 3; Dee, added later, does not make 4
    // valid.
    EXPECT_FALSE(collection->GetProps(0, ids, values));
    EXPECT_FALSE(collection->GetProps(4, ids, values));
    EXPECT_EQ(collection->OidAt(4), NoContactOid);
}

// The bulk read gives, contact by contact, exactly what one read per contact
// gives: every value type, missing values, ids asked twice or unknown, contacts
// without any value, across the blocks it reads in, around contacts deleted or
// added after the collection was made.
TEST_F(ContactStoreTest, ReadingEachContactGivesWhatReadingThemOneByOneGives)
{
    // Two properties of different type, so that the bulk read meets flags and numbers as well as
    // texts and dates.
    const uint32_t favorite = Store().GetNamedPropertyId(u"is_favorite2", 0x0061000B);
    const uint32_t counter = Store().GetNamedPropertyId(u"counter", NamedPropertyCreate | 0x0013);
    ASSERT_NE(favorite, 0u);
    ASSERT_NE(counter, 0u);
    const std::u16string hostile = u"O'Neil\"; DROP TABLE prop;-- \u00e9\u4e2d\U0001F600";
    constexpr int Contacts = 150;
    for (int i = 0; i < Contacts; ++i) {
        auto item = Store().CreateItem();
        std::vector<PropertyValue> values;
        // With 150 contacts each of the five shapes occurs 30 times, interleaved, so a value
        // carried over from one contact to the next would meet a contact that lacks it.
        switch (i % 5) {
        case 0: // nothing stored at all
            break;
        case 1:
            // The texts vary with i so that mixed-up contacts show: i = 6 gives "Ann G" and "+49
            // 171 666".
            values = { PropertyValue::Text(P::FirstName, u"Ann " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26))),
                PropertyValue::Text(P::MobilePhone, u"+49 171 " + std::u16string(3, static_cast<char16_t>(u'0' + i % 10))),
                PropertyValue::Flag(favorite, true) };
            break;
        case 2:
            // A flag written as false must stay different from one that is absent. The counter
            // runs from 0xFFFFFFF0 to 0xFFFFFFF6, above the signed 32-bit range, so storing or
            // reading it as signed would show.
            values = { PropertyValue::Text(P::LastName, hostile), PropertyValue::Time(P::Birthday, FileTime { 630822816000000000 + i }),
                PropertyValue::Flag(favorite, false), PropertyValue::Number(counter, 0xFFFFFFF0u + static_cast<uint32_t>(i % 7)) };
            break;
        case 3:
            values = { PropertyValue::Text(P::Notes, std::u16string(3000, u'\u00b5')), PropertyValue::Text(P::HomeCity, u"K\u00f6ln"),
                PropertyValue::Text(P::HomeStreet, u"Ring 1") };
            break;
        default:
            values = { PropertyValue::Text(P::CompanyName, u"Acme"), PropertyValue::Number(counter, static_cast<uint32_t>(i)) };
        }
        // For the first shape values is empty, and the item is still saved as a contact without
        // properties.
        ASSERT_TRUE(item->SetProps(values));
        ASSERT_TRUE(item->Save());
    }
    auto collection = Store().GetContacts();
    ASSERT_EQ(collection->Count(), Contacts);
    // Gone after the collection was made: at a block's end and start, and the last.
    for (ContactOid gone : { 64u, 65u, 150u })
        ASSERT_TRUE(Store().GetItem(gone)->Delete());
    AddContact({ { P::FirstName, u"Added" } });

    // Includes computed values such as file-as and home address beside stored ones, and the
    // picture, which SetProps refuses, so the bulk read must treat these kinds as the single read
    // does.
    const std::vector<uint32_t> ids = { P::ObjectId, P::FileAs, P::FirstName, 0, P::Birthday, favorite, counter, 0x7FFF001F,
        P::FirstName, P::Pager, P::HomeAddress, P::Notes, P::Picture, P::LastName, P::MobilePhone };
    int visited = 0;
    int expectedIndex = 1;
    // The callback reads through the same store while the bulk read is under way, so nested reads
    // must not disturb it.
    collection->ReadEach(1, ids, [&](int index, bool read, std::span<const PropertyValue> values) {
        EXPECT_EQ(index, expectedIndex++) << "in order, each once";
        std::vector<PropertyValue> one;
        // The lookup gives null for the three deleted contacts, so oneRead is false and one stays
        // empty. The bulk read must then report a failed read with no values.
        const bool oneRead = Store().GetItem(collection->OidAt(index)) && Store().GetItem(collection->OidAt(index))->GetProps(ids, one);
        EXPECT_EQ(read, oneRead) << index;
        EXPECT_EQ(values.size(), one.size()) << index;
        // The smaller size is used because the size check above does not stop the test, and a
        // mismatch would otherwise index past an end.
        for (size_t i = 0; i < std::min(values.size(), one.size()); ++i) {
            EXPECT_EQ(values[i].id, one[i].id) << index << " at " << i;
            EXPECT_EQ(values[i].flags, one[i].flags) << index << " at " << i;
            EXPECT_TRUE(values[i].value == one[i].value) << index << " at " << i;
        }
        ++visited;
        return true;
    });
    EXPECT_EQ(visited, Contacts) << "the contact added since is not listed";
}

TEST_F(ContactStoreTest, ReadingEachContactStartsWhereAskedStopsWhenToldAndSeesThisProcessesChanges)
{
    for (const char16_t* name : { u"Ann", u"Bob", u"Cid", u"Dee", u"Eve" })
        AddContact({ { P::FirstName, name } });
    auto collection = Store().GetContacts();
    const std::vector<uint32_t> ids = { P::FirstName };
    std::vector<std::pair<int, std::u16string>> seen;
    // A failed read is recorded as "-" because values has no first element to look at then.
    auto record = [&](int index, bool read, std::span<const PropertyValue> values) {
        seen.emplace_back(index, read ? TextOf(values[0]) : u"-");
        return true;
    };
    collection->ReadEach(4, ids, record);
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::u16string>> { { 4, u"Dee" }, { 5, u"Eve" } }));
    seen.clear();
    collection->ReadEach(7, ids, record);
    EXPECT_TRUE(seen.empty()) << "past the end";

    // Changes made while the read goes on show from the next contact on.
    collection->ReadEach(0, ids, [&](int index, bool read, std::span<const PropertyValue> values) {
        // Records before changing anything, so Ann is noted as read. The changes below touch
        // contacts 2 and 3, which the read has yet to reach and may already have fetched in the
        // same block.
        record(index, read, values);
        if (index == 1) {
            auto bob = Store().GetItem(2);
            EXPECT_TRUE(bob->SetProps(std::vector { PropertyValue::Text(P::FirstName, u"Robert") }) && bob->Save());
            EXPECT_TRUE(Store().GetItem(3)->Delete());
        }
        // Position 4 is still delivered and its false ends the read, so Eve at 5 is not seen.
        return index < 4;
    });
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::u16string>> { { 1, u"Ann" }, { 2, u"Robert" }, { 3, u"-" }, { 4, u"Dee" } }))
        << "a position below 1 starts at the first; false stops";

    // No snapshot outlives a read: another process's change shows to the next one.
    auto other = OpenStore();
    auto ann = other->GetItem(1);
    ASSERT_TRUE(ann->SetProps(std::vector { PropertyValue::Text(P::FirstName, u"Anne") }) && ann->Save());
    std::vector<PropertyValue> values;
    ASSERT_TRUE(collection->GetProps(1, ids, values));
    EXPECT_EQ(TextOf(values[0]), u"Anne");
}

TEST_F(ContactStoreTest, TheFileIsPrivateAndAForeignFileIsLeftAlone)
{
    // Called for its side effect: opening the store creates the file whose mode is checked next.
    Store();
    struct stat info {};
    ASSERT_EQ(::stat(DatabasePath().c_str(), &info), 0);
    // The mask drops the file type bits. What remains is read and write for the owner and nothing
    // for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    m_folder.Write("notes.db", "not a database, but precious");
    // Opening refuses a file that is not a database, and the content check below shows it did so
    // without overwriting it.
    EXPECT_EQ(ContactStore::Open(m_folder.Path() + "/notes.db"), nullptr);
    EXPECT_EQ(m_folder.Read("notes.db"), "not a database, but precious");
    EXPECT_EQ(ContactStore::Open(m_folder.Path() + "/missing/contacts.db"), nullptr);
    EXPECT_EQ(ContactStore::Open(m_folder.Path()), nullptr) << "a folder";
}

TEST_F(ContactStoreTest, AReaderAndAWriterOnTwoThreadsBothSucceed)
{
    // These saves also open the shared store before the reader thread starts, so the two threads
    // don't both run the lazy opening in Store().
    for (int i = 0; i < 50; ++i)
        AddContact({ { P::FirstName, u"Reader" }, { P::MobilePhone, u"555" } });
    std::atomic<bool> readFailed { false };
    std::thread reader([&] {
        for (int round = 0; round < 5; ++round) {
            // A new collection each round, so the number of contacts can grow from 50 towards 100
            // while the other thread writes.
            auto collection = Store().GetContacts();
            std::vector<PropertyValue> values;
            std::vector<uint32_t> ids = { P::ObjectId, P::FirstName, P::MobilePhone };
            // Every contact has the phone 555 from its first save, so a successful read with
            // anything else would mean a contact seen half written.
            for (int i = 1; i <= collection->Count(); ++i)
                if (collection->GetProps(i, ids, values) && TextOf(values[2]) != u"555")
                    readFailed = true;
        }
    });
    for (int i = 0; i < 50; ++i)
        AddContact({ { P::FirstName, u"Writer" }, { P::MobilePhone, u"555" } });
    // Joined before the flag and the count are checked; a std::thread destroyed while still
    // joinable would end the program.
    reader.join();
    EXPECT_FALSE(readFailed);
    EXPECT_EQ(Store().GetContacts()->Count(), 100);
}

// A fixture of its own because it needs the windowing test base. It keeps no shared store, as
// these tests decide when each one opens and how many there are.
class ContactStoreNotificationTest : public testing::HeadlessTest {
protected:
    std::string DatabasePath() const { return m_folder.Path() + "/contacts.db"; }

    test::TempFolder m_folder;
};

TEST_F(ContactStoreNotificationTest, SavesAndDeletesPostTheirChangeAfterTheyAreEnabled)
{
    testing::Recorder recorder;
    WindowHandle window = testing::MakeWindow(recorder, { 0, 0, 100, 100 });
    // Drains what creating the window posted, so that later counts start from a quiet queue.
    testing::PumpUntilIdle();
    auto store = ContactStore::Open(DatabasePath());
    ASSERT_TRUE(store);
    // Naming the window does not turn messages on; the save below must stay silent until
    // SetFolderNotifications is called.
    store->SetNotificationWindow(window);
    auto item = store->CreateItem();
    ASSERT_TRUE(item->SetProps(std::vector { PropertyValue::Text(ContactProperty::FirstName, u"Ann") }));
    ASSERT_TRUE(item->Save());
    // Cleared before pumping, not after, so that a message wrongly posted by the save would still
    // be recorded.
    recorder.messages.clear();
    testing::PumpUntilIdle();
    EXPECT_EQ(recorder.Count(ContactItemCreatedMessage), 0u) << "not enabled yet";

    store->SetFolderNotifications(NotifyLocalChanges | NotifyRemoteChanges);
    auto second = store->CreateItem();
    // A contact without any property still announces its creation.
    ASSERT_TRUE(second->Save());
    // Nothing was set since the last save, yet a save of an existing contact counts as a change
    // and posts its message.
    ASSERT_TRUE(item->Save());
    ASSERT_TRUE(item->Delete());
    testing::PumpUntilIdle();
    std::vector<std::pair<MessageId, WParam>> seen;
    // The window also receives messages of its own, so only the range used for contact changes is
    // compared.
    for (const Message& message : recorder.messages)
        if (message.id >= 0x8100 && message.id <= 0x8107)
            seen.push_back({ message.id, message.wParam });
    // Both kinds are enabled, so the exact list also shows that the store does not report its own
    // writes a second time as remote ones.
    std::vector<std::pair<MessageId, WParam>> expected = { { ContactItemCreatedMessage, second->Oid() },
        { ContactItemChangedMessage, item->Oid() }, { ContactItemDeletedMessage, item->Oid() } };
    EXPECT_EQ(seen, expected) << "one message each, local kinds only";
    store->StopWatching();
}

TEST_F(ContactStoreNotificationTest, AnotherProcessesChangesArriveWithinHalfASecond)
{
    testing::Recorder recorder;
    WindowHandle window = testing::MakeWindow(recorder, { 0, 0, 100, 100 });
    testing::PumpUntilIdle();
    auto program = ContactStore::Open(DatabasePath());
    ASSERT_TRUE(program);
    program->SetNotificationWindow(window);
    // Enabled before the other store writes, so that all three of its changes fall within the
    // watched time.
    program->SetFolderNotifications(NotifyLocalChanges | NotifyRemoteChanges);
    recorder.messages.clear();

    // A second store on the same file stands for another process (a sync tool).
    auto tool = ContactStore::Open(DatabasePath());
    auto item = tool->CreateItem();
    ASSERT_TRUE(item->SetProps(std::vector { PropertyValue::Text(ContactProperty::FirstName, u"Ann") }));
    ASSERT_TRUE(item->Save());
    ASSERT_TRUE(item->SetProps(std::vector { PropertyValue::Text(ContactProperty::LastName, u"Lee") }));
    ASSERT_TRUE(item->Save());
    ASSERT_TRUE(item->Delete());

    auto start = std::chrono::steady_clock::now();
    // The deletion is the last change, so its arrival ends the wait early; otherwise the loop
    // gives up after 500 ms. Pumping inside the loop is needed for posted messages to reach the
    // recorder.
    while (recorder.Count(ContactItemDeletedRemotelyMessage) == 0 && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500)) {
        testing::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<MessageId> ids;
    for (const Message& message : recorder.messages)
        if (message.id >= 0x8100 && message.id <= 0x8107) {
            ids.push_back(message.id);
            EXPECT_EQ(message.wParam, item->Oid());
        }
    // The contact is already gone when these may be noticed, so its creation and change must be
    // reported from a record of the changes and not from comparing contacts before and after.
    std::vector<MessageId> expected = { ContactItemCreatedRemotelyMessage, ContactItemChangedRemotelyMessage,
        ContactItemDeletedRemotelyMessage };
    EXPECT_EQ(ids, expected);
    program->StopWatching();
}

TEST_F(ContactStoreNotificationTest, TheProgramStoreLivesInTheProgramFolderAndOpensOnce)
{
    test::ScopedProgramFolder home(m_folder.Path());
    // Drops a store that earlier code may have left cached, which would still belong to another
    // folder.
    ResetContactStoreForTests();
    auto store = ProgramContactStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Path(), DatabasePath());
    // The same pointer means the second call shares the open store and does not open the file
    // again.
    EXPECT_EQ(ProgramContactStore(), store);
    // Released here, before the folder override and the temporary folder go out of scope, so no
    // later test receives a store on this test's file.
    ResetContactStoreForTests();
}

}
}
