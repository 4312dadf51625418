/*
 * Checks the message store through its sessions, folders, messages and tables: what the first
 * logon makes, how values are stored and read back, in which order rows come, which entry ids are
 * accepted, and when a change becomes visible to others. Many tests write through one session and
 * read through another, so that what is compared comes from the database and not from the writer's
 * memory. A new message is pending until SaveChanges, whereas a stored one commits with every
 * SetProps or AddRecipients. The unread count in the registry has to follow those commits, also
 * when several are joined in a batch.
 */
#include "support/MessagingFixtures.h"

#include "platform/messaging/EntryId.h"

#include <gtest/gtest.h>

#include <random>
#include <sqlite3.h>
#include <sys/stat.h>

namespace nimbrel {
namespace {

using test::Minute;

// Subjects reads a folder to its end in pages of ten; each QueryRows replaces the rows of the page
// before, and an empty page ends the loop. A subject that reads as an error is listed as
// <missing>, so that it can't be taken for an empty text.
class MessageStoreTest : public test::MessagingFixture {
protected:
    std::vector<std::u16string> Subjects(MessageFolder& folder)
    {
        std::unique_ptr<MessageTable> table;
        EXPECT_EQ(folder.GetContentsTable(table), results::Ok);
        const PropTag columns[] = { tags::Subject };
        EXPECT_EQ(table->SetColumns(columns), results::Ok);
        std::vector<std::u16string> subjects;
        std::vector<PropRow> rows;
        while (table->QueryRows(10, rows) == results::Ok && !rows.empty()) {
            for (const PropRow& row : rows)
                subjects.push_back(row[0].IsError() ? u"<missing>" : row[0].text);
        }
        return subjects;
    }
};

TEST_F(MessageStoreTest, TheFirstLogonMakesAPrivateStoreSmsWithItsFiveFoldersAndItsRegistryValues)
{
    auto session = Logon();
    ASSERT_TRUE(session);
    struct stat info;
    ASSERT_EQ(stat(DatabasePath().c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits: the owner may read and write,
    // nobody else may do anything.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::unique_ptr<MessageTable> stores;
    ASSERT_EQ(session->GetMsgStoresTable(stores), results::Ok);
    const PropTag columns[] = { tags::DisplayName, tags::EntryId, tags::SenderEmailAddress };
    ASSERT_EQ(stores->SetColumns(columns), results::Ok);
    std::vector<PropRow> rows;
    // Five rows are asked for and one comes, since there is only one store. The column a store
    // does not have turns into an error value in its place, and the query as a whole still
    // succeeds.
    ASSERT_EQ(stores->QueryRows(5, rows), results::Ok);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].text, u"SMS");
    EXPECT_TRUE(rows[0][2].IsError()) << "stores have no sender";

    const std::pair<PropTag, std::u16string> folders[] = {
        { tags::WastebasketEntryId, u"Deleted Items" }, { tags::DraftsEntryId, u"Drafts" }, { tags::InboxEntryId, u"Inbox" },
        { tags::OutboxEntryId, u"Outbox" }, { tags::SentMailEntryId, u"Sent Items" },
    };
    for (const auto& [tag, name] : folders) {
        auto folder = Folder(*session, tag);
        ASSERT_TRUE(folder);
        PropRow values;
        const PropTag displayName[] = { tags::DisplayName };
        EXPECT_EQ(folder->GetProps(displayName, values), results::Ok);
        EXPECT_EQ(values[0].text, name);
    }
    // A RegistryStore opened anew on the same file shows that the values reached the file and are
    // not merely held by the session's registry.
    RegistryStore registry(m_folder.Path() + "/registry.db");
    using namespace messagingregistry;
    auto account = registry.GetValue(AccountRoot, AccountKey, AccountName);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->text, u"SMS");
    EXPECT_EQ(RegistryCount(), 0u);
}

TEST_F(MessageStoreTest, AnAccountNameAlreadyThereIsKept)
{
    using namespace messagingregistry;
    // The name is written before the first logon. A logon that set the account name without
    // looking would replace Texts by SMS, the name it gives when there is none.
    ASSERT_TRUE(RegistrySetString(AccountRoot, AccountKey, AccountName, u"Texts"));
    ResetRegistryForTests();
    ASSERT_TRUE(Logon());
    RegistryStore registry(m_folder.Path() + "/registry.db");
    EXPECT_EQ(registry.GetValue(AccountRoot, AccountKey, AccountName)->text, u"Texts");
}

TEST_F(MessageStoreTest, AFileThatIsNoMessagesDatabaseIsLeftAsItIsAndLogonFails)
{
    // Each case makes a file the logon must refuse: one that is no database, one with a foreign
    // table, and one that has nothing but a schema version above those known.
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        { "text", [&] { m_folder.Write("messages.db", "this is not a database\n"); } },
        { "another program's database", [&] { RawSql("CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES ('keep me');"); } },
        { "a newer schema", [&] { RawSql("PRAGMA user_version = 99;"); } },
    };
    for (const Case& c : cases) {
        // The file of the case before has to go first, because RawSql works on whatever lies at
        // the path: its SQL would otherwise run against the text file of the first case.
        std::remove(DatabasePath().c_str());
        c.make();
        std::string before = m_folder.Read("messages.db");
        std::unique_ptr<MessageSession> session;
        EXPECT_EQ(MessageSession::Logon(session), results::LogonFailed) << c.name;
        EXPECT_FALSE(session) << c.name;
        // The comparison is over all bytes of the file, so even a changed header or an added table
        // would show. Put inside EXPECT_TRUE, it prints no binary contents when it fails.
        EXPECT_TRUE(m_folder.Read("messages.db") == before) << c.name;
    }
}

TEST_F(MessageStoreTest, ContentsComeOldestFirstByCreationElseDeliveryTimeWithTiesInStoreOrder)
{
    auto session = Logon();
    // The sorting time is the creation time, or the delivery time if there is no creation time, or
    // nothing. The third message sorts at minute 2 and its delivery at minute 9 is ignored, while
    // the second has only a delivery time and sorts at minute 1. Three messages then share minute
    // 2 and keep the order in which they were stored.
    AddReceived(*session, u"1", u"created 3", Minute(3));
    AddReceived(*session, u"1", u"delivered 1", std::nullopt, Minute(1));
    AddReceived(*session, u"1", u"created 2, delivered 9", Minute(2), Minute(9));
    AddReceived(*session, u"1", u"no time", std::nullopt);
    AddReceived(*session, u"1", u"created 2 again", Minute(2));
    AddReceived(*session, u"1", u"created 2 once more", Minute(2));
    auto inbox = Folder(*session, tags::InboxEntryId);
    EXPECT_EQ(Subjects(*inbox), (std::vector<std::u16string> { u"no time", u"delivered 1", u"created 2, delivered 9",
                                    u"created 2 again", u"created 2 once more", u"created 3" }));
    auto sent = Folder(*session, tags::SentMailEntryId);
    EXPECT_TRUE(Subjects(*sent).empty());
}

TEST_F(MessageStoreTest, TablesCheckTheirColumnsAndEndWithSuccessAndNoRow)
{
    auto session = Logon();
    for (int i = 0; i < 5; ++i)
        AddReceived(*session, u"1", u"m", Minute(i));
    auto inbox = Folder(*session, tags::InboxEntryId);
    std::unique_ptr<MessageTable> table;
    ASSERT_EQ(inbox->GetContentsTable(table), results::Ok);
    // One column more than a table takes. The other two refusals are an empty list and a tag of
    // the error type, which can be the answer to a question but not the question.
    std::vector<PropTag> tooMany(MessageTable::MaxColumns + 1, tags::Subject);
    const PropTag errorTag[] = { MakePropTag(proptype::Error, 0x0037) };
    EXPECT_EQ(table->SetColumns({}), results::InvalidArgument);
    EXPECT_EQ(table->SetColumns(tooMany), results::InvalidArgument);
    EXPECT_EQ(table->SetColumns(errorTag), results::InvalidArgument);
    std::vector<PropRow> rows;
    // Asking for no rows is an error and not an empty success, which would look like the end of
    // the table. It also moves nothing: the calls after it still get 3 + 2 = 5 rows.
    EXPECT_EQ(table->QueryRows(0, rows), results::InvalidArgument);
    ASSERT_EQ(table->QueryRows(3, rows), results::Ok);
    ASSERT_EQ(rows.size(), 3u);
    // The refused SetColumns calls have left the columns as they were, so the row still has the
    // entry id it starts with.
    EXPECT_EQ(rows[0][0].tag, tags::EntryId) << "until columns are set a row holds its entry id";
    ASSERT_EQ(table->QueryRows(3, rows), results::Ok);
    EXPECT_EQ(rows.size(), 2u);
    // The end can be asked for again and again: each further call succeeds with no rows, where a
    // caller might expect an error or a new start.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(table->QueryRows(1, rows), results::Ok);
        EXPECT_TRUE(rows.empty());
    }
}

TEST_F(MessageStoreTest, MissingValuesAndValuesStoredWithAnotherTypeReadAsErrors)
{
    auto session = Logon();
    auto id = AddReceived(*session, u"+4915112345", u"text", Minute(1));
    // SQLite lets a column hold a value of another type, so a subject can become a number and the
    // flags a text. Only by SQL can the test bring this about, as SetProps takes typed values.
    RawSql("UPDATE message_props SET value = 42 WHERE tag = " + std::to_string(tags::Subject) + ";"
        + "UPDATE message_props SET value = 'x' WHERE tag = " + std::to_string(tags::MessageFlags) + ";");
    std::unique_ptr<MessageItem> message;
    ASSERT_EQ(session->OpenEntry(id, message), results::Ok);
    const PropTag asked[] = { tags::SenderEmailAddress, tags::Subject, tags::MessageFlags, tags::MessageStatus, tags::CreationTime };
    PropRow values;
    EXPECT_EQ(message->GetProps(asked, values), results::ErrorsReturned);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0].text, u"+4915112345");
    // The subject and the flags have the wrong type, and the status was never stored; all three
    // read alike. An error value keeps the property id of the tag asked for, takes the error type
    // in place of its own, and carries the reason in its number. Values stay in the order asked,
    // so the sender at 0 and the time at 4 are not shifted.
    for (int i : { 1, 2, 3 }) {
        EXPECT_EQ(values[i].tag, MakePropTag(proptype::Error, PropId(asked[i]))) << i;
        EXPECT_EQ(static_cast<HResult>(values[i].number), results::NotFound) << i;
    }
    EXPECT_EQ(values[4].time, Minute(1));
}

TEST_F(MessageStoreTest, SetPropsOnAStoredMessageCommitsAllItsValuesAtOnceOrNone)
{
    auto writer = Logon();
    auto id = AddReceived(*writer, u"1", u"before", Minute(1));
    std::unique_ptr<MessageItem> message;
    ASSERT_EQ(writer->OpenEntry(id, message), results::Ok);

    // One acceptable value next to one with a tag that is not accepted: the call is refused as a
    // whole, and the caller can't count on the good half.
    const PropValue mixed[] = { PropValue::Text(tags::Subject, u"half"), PropValue::Number(0x12340005, 1) };
    EXPECT_EQ(message->SetProps(mixed), results::InvalidArgument);
    // The entry id is made by the store and can be read but not set.
    const PropValue computed[] = { PropValue::Binary(tags::EntryId, { 1, 2 }) };
    EXPECT_EQ(message->SetProps(computed), results::InvalidArgument);
    // One unit more than 1 << 20, that is 1,048,577 units, is too long for a text.
    const PropValue overlong[] = { PropValue::Text(tags::Subject, std::u16string((1u << 20) + 1, u'x')) };
    EXPECT_EQ(message->SetProps(overlong), results::InvalidArgument);

    // A subject that would close a quoted string and add a statement if it were pasted into SQL.
    // It must come back letter for letter, with the messages table still there to be read.
    const PropValue change[] = { PropValue::Text(tags::Subject, u"after'); DROP TABLE messages; --"),
        PropValue::Number(tags::MessageFlags, msgflags::Read) };
    ASSERT_EQ(message->SetProps(change), results::Ok);
    // No SaveChanges: another session sees the change at once.
    auto reader = Logon();
    std::unique_ptr<MessageItem> seen;
    ASSERT_EQ(reader->OpenEntry(id, seen), results::Ok);
    const PropTag asked[] = { tags::Subject, tags::MessageFlags, tags::LastModificationTime };
    PropRow values;
    ASSERT_EQ(seen->GetProps(asked, values), results::Ok);
    EXPECT_EQ(values[0].text, u"after'); DROP TABLE messages; --") << "texts are data, never SQL";
    EXPECT_EQ(values[1].number, msgflags::Read);
    // The change did not name a modification time, yet one later than the message's creation at
    // minute 1 is read: the store sets it when it commits.
    EXPECT_GT(values[2].time.ticks, Minute(1).ticks);
}

TEST_F(MessageStoreTest, HostileTextsComeBackAsStoredAndABrokenSurrogateSwallowsNoNeighbour)
{
    struct Case {
        std::u16string stored;
        std::u16string expected;
    };
    // The length is given because the text has a zero in the middle. Built from the pointer alone,
    // the string would end after the first letter.
    const std::u16string nul(u"a\0b", 3);
    // The halves of a surrogate pair are tried at the start, in the middle and at the end. In
    // 0xD83D, A, B the first unit promises a second half that does not come: it alone is replaced,
    // and the A after it must not be swallowed as its partner. The last text is longer than a
    // 16-bit length could express.
    const Case cases[] = {
        { u"", u"" },
        { nul, nul },
        { u"line\r\nnext\ttab", u"line\r\nnext\ttab" },
        { u"\U0001F600 \u0645\u0631\u062D\u0628\u0627 \u4F60\u597D", u"\U0001F600 \u0645\u0631\u062D\u0628\u0627 \u4F60\u597D" },
        { u"\uFEFFbom", u"\uFEFFbom" },
        // A concatenated SMS may be cut inside a pair: the half becomes U+FFFD, the next character stays.
        { std::u16string { 0xD83D, u'A', u'B' }, u"\uFFFDAB" },
        { std::u16string { u'A', 0xDE00, u'B' }, u"A\uFFFDB" },
        { std::u16string { u'A', 0xD83D }, u"A\uFFFD" },
        { std::u16string(70000, u'\u00E9'), std::u16string(70000, u'\u00E9') },
    };
    auto session = Logon();
    for (const Case& test : cases) {
        // The same text goes in as subject and as sender, and a session of its own reads it back,
        // so both properties are checked against what was really stored.
        auto id = AddReceived(*session, test.stored, test.stored, Minute(1));
        ASSERT_FALSE(id.empty());
        auto reader = Logon();
        std::unique_ptr<MessageItem> message;
        ASSERT_EQ(reader->OpenEntry(id, message), results::Ok);
        const PropTag asked[] = { tags::Subject, tags::SenderEmailAddress };
        PropRow values;
        message->GetProps(asked, values);
        ASSERT_EQ(values.size(), 2u);
        EXPECT_TRUE(values[0].text == test.expected) << "subject of " << test.stored.size() << " units";
        EXPECT_TRUE(values[1].text == test.expected) << "sender of " << test.stored.size() << " units";
    }
    // The table reads the same texts as the message does.
    auto inbox = Folder(*session, tags::InboxEntryId);
    auto subjects = Subjects(*inbox);
    // All messages have the same time, so the folder lists them in the order stored and subject i
    // belongs to case i.
    ASSERT_EQ(subjects.size(), std::size(cases));
    for (size_t i = 0; i < subjects.size(); ++i)
        EXPECT_TRUE(subjects[i] == cases[i].expected) << i;
}

TEST_F(MessageStoreTest, ACreatedMessageWaitsForSaveChangesAndLeavesNothingWhenDropped)
{
    auto session = Logon();
    auto sent = Folder(*session, tags::SentMailEntryId);
    {
        // The message gets a value and is destroyed at the end of the block without SaveChanges.
        // The later look into the folder must not find it.
        std::unique_ptr<MessageItem> dropped;
        ASSERT_EQ(sent->CreateMessage(dropped), results::Ok);
        const PropValue values[] = { PropValue::Text(tags::Subject, u"never") };
        ASSERT_EQ(dropped->SetProps(values), results::Ok);
    }
    std::unique_ptr<MessageItem> message;
    ASSERT_EQ(sent->CreateMessage(message), results::Ok);
    const PropValue values[] = { PropValue::Text(tags::Subject, u"kept"), PropValue::Time(tags::CreationTime, Minute(4)) };
    ASSERT_EQ(message->SetProps(values), results::Ok);
    // The first recipient has all four values and the second only an address, to show that what is
    // left out stays missing and is not filled with a default name.
    const PropRow recipients[] = {
        { PropValue::Number(tags::RecipientType, RecipientTo), PropValue::Text(tags::EmailAddress, u"+491711234567"),
            PropValue::Text(tags::DisplayName, u"Anna"), PropValue::Text(tags::AddressType, u"SMS") },
        { PropValue::Text(tags::EmailAddress, u"0170 1") },
    };
    ASSERT_EQ(message->AddRecipients(recipients), results::Ok);
    PropRow own;
    const PropTag asked[] = { tags::Subject, tags::EntryId, tags::ParentEntryId };
    // A pending message answers from the values set so far, so the subject is there. Its entry id
    // exists only once the message is stored, and asking for it gives an error value among the
    // good ones.
    EXPECT_EQ(message->GetProps(asked, own), results::ErrorsReturned) << "no entry id before the message is stored";
    EXPECT_EQ(own[0].text, u"kept");
    EXPECT_TRUE(own[1].IsError());

    auto other = Logon();
    EXPECT_TRUE(Subjects(*Folder(*other, tags::SentMailEntryId)).empty()) << "pending messages are nobody else's business";
    ASSERT_EQ(message->SaveChanges(), results::Ok);
    // The session that saw an empty folder a moment ago sees the message right after the save,
    // without logging on again.
    EXPECT_EQ(Subjects(*Folder(*other, tags::SentMailEntryId)), std::vector<std::u16string> { u"kept" });

    std::unique_ptr<MessageItem> stored;
    ASSERT_EQ(other->OpenEntry(EntryIdOf(*message), stored), results::Ok);
    std::unique_ptr<MessageTable> table;
    ASSERT_EQ(stored->GetRecipientTable(table), results::Ok);
    std::vector<PropRow> rows;
    ASSERT_EQ(table->QueryRows(10, rows), results::Ok);
    ASSERT_EQ(rows.size(), 2u);
    // No columns were set, so the recipient table gives its own: name, address, recipient type and
    // address type, in that order. The second row has its address at 1 and an error at 0, where
    // its name would be.
    EXPECT_EQ(rows[0][0].text, u"Anna");
    EXPECT_EQ(rows[0][1].text, u"+491711234567");
    EXPECT_EQ(rows[0][2].number, RecipientTo);
    EXPECT_EQ(rows[0][3].text, u"SMS");
    EXPECT_EQ(rows[1][1].text, u"0170 1");
    EXPECT_TRUE(rows[1][0].IsError());

    // A recipient added to a stored message is stored at once.
    const PropRow later[] = { { PropValue::Text(tags::EmailAddress, u"3") } };
    // SaveChanges is not called on this message. The first session then opens the message again
    // and finds 2 + 1 = 3 recipients.
    ASSERT_EQ(stored->AddRecipients(later), results::Ok);
    std::unique_ptr<MessageItem> again;
    ASSERT_EQ(session->OpenEntry(EntryIdOf(*message), again), results::Ok);
    ASSERT_EQ(again->GetRecipientTable(table), results::Ok);
    ASSERT_EQ(table->QueryRows(10, rows), results::Ok);
    EXPECT_EQ(rows.size(), 3u);
}

TEST_F(MessageStoreTest, EntryIdsAreStableAndOnlyWellFormedIdsOfThisDatabaseFindAnything)
{
    auto session = Logon();
    auto id = AddReceived(*session, u"1", u"one", Minute(1));
    auto deleted = AddReceived(*session, u"1", u"two", Minute(2));
    ASSERT_EQ(id.size(), EntryId::Size);
    ASSERT_LE(id.size(), EntryId::MaxSize);
    auto inbox = Folder(*session, tags::InboxEntryId);
    // The id of the second message stays well formed after the deletion. It is the one case that
    // must give NotFound, while the malformed and foreign ids give InvalidEntryId.
    ASSERT_EQ(inbox->DeleteMessages(std::vector<std::vector<uint8_t>> { deleted }), results::Ok);

    test::TempFolder elsewhere;
    std::unique_ptr<MessageSession> foreign;
    // A second database in a folder of its own, opened without a registry, supplies an id that is
    // well formed in every way but belongs elsewhere.
    ASSERT_EQ(MessageSession::Logon(elsewhere.Path() + "/messages.db", nullptr, foreign), results::Ok);
    std::unique_ptr<MessageFolder> foreignInbox;
    ASSERT_EQ(foreign->OpenSmsFolder(tags::InboxEntryId, foreignInbox), results::Ok);
    std::unique_ptr<MessageItem> foreignMessage;
    ASSERT_EQ(foreignInbox->CreateMessage(foreignMessage), results::Ok);
    ASSERT_EQ(foreignMessage->SaveChanges(), results::Ok);

    PropRow storeId;
    std::unique_ptr<MessageTable> stores;
    session->GetMsgStoresTable(stores);
    std::vector<PropRow> storeRows;
    stores->QueryRows(1, storeRows);

    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    auto randomBytes = [&](size_t size) {
        std::vector<uint8_t> bytes(size);
        for (auto& byte : bytes)
            byte = static_cast<uint8_t>(random());
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        HResult expected;
    };
    std::vector<Case> cases = {
        { "empty", {}, results::InvalidEntryId },
        { "one byte", { 0x4E }, results::InvalidEntryId },
        { "cut short", std::vector<uint8_t>(id.begin(), id.end() - 1), results::InvalidEntryId },
        { "one byte more", [&] { auto b = id; b.push_back(0); return b; }(), results::InvalidEntryId },
        { "536 random bytes", randomBytes(536), results::InvalidEntryId },
        { "537 bytes", randomBytes(537), results::InvalidEntryId },
        { "a store's id", storeRows[0][0].bytes, results::InvalidEntryId },
        { "another database's id", EntryIdOf(*foreignMessage), results::InvalidEntryId },
        { "a deleted message", deleted, results::NotFound },
    };
    // One case for each byte of the id, with a single bit turned over. No byte may be ignored: a
    // change that went unnoticed would open the message or give NotFound instead of
    // InvalidEntryId.
    for (size_t i = 0; i < id.size(); ++i) {
        auto flipped = id;
        flipped[i] ^= 0x10;
        cases.push_back({ "one bit changed", flipped, results::InvalidEntryId });
    }
    for (const Case& c : cases) {
        std::unique_ptr<MessageItem> message;
        EXPECT_EQ(session->OpenEntry(c.bytes, message), c.expected) << c.name;
        EXPECT_FALSE(message) << c.name;
        // Session and folder must judge an id alike, whichever of them is asked.
        EXPECT_EQ(inbox->OpenEntry(c.bytes, message), c.expected) << c.name;
    }
    // The same id opens the same message in a later session.
    auto later = Logon();
    std::unique_ptr<MessageItem> message;
    ASSERT_EQ(later->OpenEntry(id, message), results::Ok);
    EXPECT_EQ(EntryIdOf(*message), id);
}

TEST_F(MessageStoreTest, AFolderOpensOnlyItsOwnMessagesAndDeletesAllOrNothing)
{
    auto session = Logon();
    auto first = AddReceived(*session, u"1", u"first", Minute(1));
    auto second = AddReceived(*session, u"1", u"second", Minute(2));
    auto inbox = Folder(*session, tags::InboxEntryId);
    auto sent = Folder(*session, tags::SentMailEntryId);
    std::unique_ptr<MessageItem> message;
    // The id is good and the session would open it, but the message lies in the Inbox, so to Sent
    // Items it does not exist.
    EXPECT_EQ(sent->OpenEntry(first, message), results::NotFound);

    using Ids = std::vector<std::vector<uint8_t>>;
    EXPECT_EQ(sent->DeleteMessages(Ids { first }), results::NotFound);
    // The valid id stands first in the list, so a folder that deleted as it went would have
    // removed the message before it met the bad one.
    EXPECT_EQ(inbox->DeleteMessages(Ids { first, { 1, 2, 3 } }), results::InvalidEntryId);
    EXPECT_EQ(inbox->DeleteMessages(Ids { first, std::vector<uint8_t>() }), results::InvalidEntryId);
    ASSERT_EQ(inbox->DeleteMessages(Ids { second }), results::Ok);
    EXPECT_EQ(inbox->DeleteMessages(Ids { first, second }), results::NotFound) << "one gone: nothing deleted";
    // The first message was named in four refused deletions and is still there; only the second,
    // deleted by the one call that succeeded, is gone.
    EXPECT_EQ(Subjects(*inbox), std::vector<std::u16string> { u"first" });
}

TEST_F(MessageStoreTest, OnlyTheFirstStoreNamedSmsIsOpenedAndAnOfflineStoreIsListedButNotOpened)
{
    auto session = Logon();
    std::vector<uint8_t> mail;
    std::vector<uint8_t> secondSms;
    ASSERT_EQ(session->AddStore(u"Mail", true, &mail), results::Ok);
    // The session now has two stores called SMS. The one made by the logon was there first, and it
    // remains the one whose folders the session opens by tag.
    ASSERT_EQ(session->AddStore(u"SMS", true, &secondSms), results::Ok);
    ASSERT_EQ(session->SetStoreOffline(mail, true), results::Ok);
    std::unique_ptr<MessageStore> store;
    // The offline store is refused although its id is right. The second SMS store opens by its id,
    // so being second bars it only from being chosen by name.
    EXPECT_EQ(session->OpenMsgStore(mail, store), results::CallFailed);
    EXPECT_EQ(session->OpenMsgStore(secondSms, store), results::Ok);
    // A folder of the second store is not a folder of the first.
    PropRow values;
    const PropTag inboxTag[] = { tags::InboxEntryId };
    ASSERT_EQ(store->GetProps(inboxTag, values), results::Ok);
    auto firstInbox = Folder(*session, tags::InboxEntryId);
    PropRow firstId;
    const PropTag entryIdTag[] = { tags::EntryId };
    firstInbox->GetProps(entryIdTag, firstId);
    EXPECT_NE(firstId[0].bytes, values[0].bytes);
    std::unique_ptr<MessageFolder> folder;
    // The folder's id comes from the same database and is well formed, so the answer is NotFound:
    // it names a folder, but not one of this store.
    EXPECT_EQ(store->OpenEntry(firstId[0].bytes, folder), results::NotFound);
}

TEST_F(MessageStoreTest, CountFollowsEveryCommitOfTheSmsInboxAndNotifiesOnlyWhenItChanges)
{
    auto session = Logon();
    auto registry = ProgramRegistry();
    std::vector<uint32_t> heard;
    std::mutex mutex;
    using namespace messagingregistry;
    // The callback and the test take the same lock, so the list is not read while it is being
    // written, whichever thread the callback runs on. A removed value would be noted as 999, which
    // no count here reaches.
    registry->AddWatch(UnreadRoot, UnreadKey, UnreadCount, [&](const std::optional<RegistryValue>& value) {
        std::lock_guard lock(mutex);
        heard.push_back(value ? value->number : 999);
    });
    // The unread message raises the count from 0 to 1. The read one commits too but leaves the
    // count at 1, so nothing may be heard for it.
    auto unread = AddReceived(*session, u"1", u"unread", Minute(1));
    AddReceived(*session, u"1", u"read", Minute(2), std::nullopt, msgflags::Read);
    {
        // Sent Items and a later store called "SMS" are not the Inbox that counts.
        auto sent = Folder(*session, tags::SentMailEntryId);
        std::unique_ptr<MessageItem> copy;
        // The copy is saved without flags, so it is not marked as read. It would raise the count
        // if the folder were not looked at.
        sent->CreateMessage(copy);
        copy->SaveChanges();
        ASSERT_EQ(session->AddStore(u"SMS", true), results::Ok);
    }
    EXPECT_EQ(RegistryCount(), 1u);
    std::unique_ptr<MessageItem> message;
    ASSERT_EQ(session->OpenEntry(unread, message), results::Ok);
    const PropValue read[] = { PropValue::Number(tags::MessageFlags, msgflags::Read) };
    const PropValue unreadAgain[] = { PropValue::Number(tags::MessageFlags, 0) };
    ASSERT_EQ(message->SetProps(read), results::Ok);
    EXPECT_EQ(RegistryCount(), 0u);
    ASSERT_EQ(message->SetProps(unreadAgain), results::Ok);
    EXPECT_EQ(RegistryCount(), 1u);
    auto inbox = Folder(*session, tags::InboxEntryId);
    ASSERT_EQ(inbox->DeleteMessages(std::vector<std::vector<uint8_t>> { unread }), results::Ok);
    EXPECT_EQ(RegistryCount(), 0u);
    // Watching ends before the list is examined, so nothing is added after the comparison.
    registry->StopWatching();
    std::lock_guard lock(mutex);
    // One entry for each change: 1 when the unread message came, 0 when it was read, 1 when it was
    // set unread again, 0 when it was deleted. The commits that left the count as it was have
    // added none.
    EXPECT_EQ(heard, (std::vector<uint32_t> { 1, 0, 1, 0 }));
}

TEST_F(MessageStoreTest, ABatchCommitsOnceOrNotAtAll)
{
    auto session = Logon();
    auto inbox = Folder(*session, tags::InboxEntryId);
    // The lambda saves each message as usual. Inside a batch its success is only provisional,
    // because the batch's own result decides whether anything is kept.
    auto add = [&](const char16_t* subject) {
        std::unique_ptr<MessageItem> message;
        const PropValue values[] = { PropValue::Text(tags::Subject, subject), PropValue::Number(tags::MessageFlags, 0) };
        return inbox->CreateMessage(message) >= 0 && message->SetProps(values) >= 0 && message->SaveChanges() >= 0;
    };
    // Both messages are saved before the work returns false, and both must vanish again.
    EXPECT_EQ(session->RunBatch([&] { return add(u"a") && add(u"b") && false; }), results::CallFailed);
    EXPECT_TRUE(Subjects(*inbox).empty());
    EXPECT_EQ(session->RunBatch([&] { return add(u"a") && add(u"b"); }), results::Ok);
    EXPECT_EQ(Subjects(*inbox).size(), 2u);
    // Two messages and not four: the batch that was taken back has left nothing in the count
    // either.
    EXPECT_EQ(RegistryCount(), 2u);
}

}
}
