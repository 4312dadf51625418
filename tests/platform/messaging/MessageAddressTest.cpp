/*
 * Stores messages through a session, then asks a folder for them by address, by position and by
 * sender, and compares the answers with the folder's order: by time, and for equal times by
 * storing. The entry id returned when a message is added is what the searches are compared by.
 * Sessions do the ordinary work, while RawSql edits the database file behind their back, to take
 * away a sender, a message or the newer parts of the schema. AddSent and Find carry the steps the
 * tests share.
 */
#include "support/MessagingFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace nimbrel {
namespace {

using test::Minute;

// Finding a folder's messages by address, and summing them up per sender.
class MessageAddressTest : public test::MessagingFixture {
protected:
    // A sent copy to the numbers (none: a copy without recipients; an empty
    // optional: a recipient without an address).
    static std::vector<uint8_t> AddSent(MessageSession& session, const std::vector<std::optional<std::u16string>>& numbers, FileTime time)
    {
        // Without the folder or a new message there is nothing to save, and the caller gets an
        // empty id. Failures after this point are reported by the expectations, and the id is
        // still asked for.
        auto sent = Folder(session, tags::SentMailEntryId);
        std::unique_ptr<MessageItem> message;
        if (!sent || sent->CreateMessage(message) < 0)
            return {};
        std::vector<PropRow> recipients;
        for (const auto& number : numbers) {
            PropRow recipient = { PropValue::Number(tags::RecipientType, RecipientTo) };
            // A missing number leaves the address out of the row instead of storing an empty text,
            // so a search meets a recipient that has a type and no address value at all.
            if (number)
                recipient.push_back(PropValue::Text(tags::EmailAddress, *number));
            recipients.push_back(std::move(recipient));
        }
        const PropValue values[] = { PropValue::Text(tags::Subject, u"sent"), PropValue::Time(tags::CreationTime, time) };
        EXPECT_EQ(message->AddRecipients(recipients), results::Ok);
        EXPECT_EQ(message->SetProps(values), results::Ok);
        EXPECT_EQ(message->SaveChanges(), results::Ok);
        return EntryIdOf(*message);
    }

    // What one search gave: the entry ids in the order the folder returned them, and how many
    // times each address text was put to the predicate, wanted or not.
    struct Search {
        std::vector<std::vector<uint8_t>> found;
        std::map<std::u16string, int> offered;
    };
    static Search Find(MessageFolder& folder, MessageAddress address, std::vector<std::u16string> wanted)
    {
        Search search;
        std::vector<AddressedMessage> messages;
        // The folder hands its address texts to the predicate and collects the messages whose
        // address was accepted. Counting before the comparison records refused addresses too,
        // which is how a test can see that +49 2 was offered though nobody wanted it.
        EXPECT_EQ(folder.FindMessagesByAddress(address,
                      [&](std::u16string_view text) {
                          ++search.offered[std::u16string(text)];
                          return std::find(wanted.begin(), wanted.end(), text) != wanted.end();
                      },
                      messages),
            results::Ok);
        for (const AddressedMessage& message : messages)
            search.found.push_back(message.entryId);
        return search;
    }
};

using Ids = std::vector<std::vector<uint8_t>>;

TEST_F(MessageAddressTest, ASearchBySenderFindsTheFoldersMessagesOfTheWantedSendersInTheFoldersOrder)
{
    auto session = Logon();
    // The times run against the order of storing: a1 is stored first but is the newest of its
    // sender at minute 5, a2 follows at minute 1, and the message without a time comes last. An
    // answer in storing order would therefore be a1, a2, timeless and fail.
    const auto a1 = AddReceived(*session, u"+49 1", u"a1", Minute(5));
    AddReceived(*session, u"+49 2", u"b", Minute(1));
    const auto a2 = AddReceived(*session, u"+49 1", u"a2", Minute(1));
    const auto none = AddReceived(*session, u"", u"empty sender", Minute(3));
    const auto timeless = AddReceived(*session, u"+49 1", u"no time", std::nullopt);
    AddSent(*session, { u"+49 1" }, Minute(2));
    auto inbox = Folder(*session, tags::InboxEntryId);

    // Oldest first, ties in the order stored, as the contents table orders them.
    const Search search = Find(*inbox, MessageAddress::Sender, { u"+49 1" });
    EXPECT_EQ(search.found, (Ids { timeless, a2, a1 }));
    // Three Inbox messages share +49 1, yet the predicate may hear it once only: the texts offered
    // are the distinct ones, not one per message.
    for (const auto& [text, times] : search.offered)
        EXPECT_EQ(times, 1) << "each address is offered once";
    EXPECT_TRUE(search.offered.contains(u"+49 2"));

    // A missing sender reads as an empty one: the timeless message, the Inbox's last stored, loses its sender.
    RawSql("DELETE FROM message_props WHERE tag = " + std::to_string(tags::SenderEmailAddress)
        + " AND message_id = (SELECT max(id) FROM messages WHERE folder_id = (SELECT folder_id FROM messages WHERE id = 1))");
    // Both messages match the one wanted text. The timeless one comes first because a missing time
    // sorts before minute 3.
    EXPECT_EQ(Find(*inbox, MessageAddress::Sender, { u"" }).found, (Ids { timeless, none })) << "the empty sender and the missing one";
}

TEST_F(MessageAddressTest, ASearchByRecipientFindsACopyByAnyOfItsRecipients)
{
    auto session = Logon();
    // One copy with two recipients must be found by either number.
    const auto both = AddSent(*session, { u"+49 1", u"+49 2" }, Minute(1));
    const auto second = AddSent(*session, { u"+49 2" }, Minute(2));
    AddSent(*session, {}, Minute(3));
    const auto blank = AddSent(*session, { std::nullopt }, Minute(4));
    AddReceived(*session, u"+49 1", u"received", Minute(5));
    auto sent = Folder(*session, tags::SentMailEntryId);

    // The received message has the wanted number as its sender and lies in another folder, so it
    // must not turn up here.
    EXPECT_EQ(Find(*sent, MessageAddress::Recipients, { u"+49 1" }).found, (Ids { both })) << "nor the received one";
    EXPECT_EQ(Find(*sent, MessageAddress::Recipients, { u"+49 2", u"" }).found, (Ids { both, second, blank }))
        << "a recipient without an address reads as an empty one; a copy without recipients has no address";
}

TEST_F(MessageAddressTest, PositionsComeNewestFirstAsTheFolderStoodWhenTheFirstWasRead)
{
    auto session = Logon();
    // Minutes repeat as 0, 1, 2, so most times are shared by several messages: i = 2, 5 and 8 all
    // get minute 2. Message 4 gets no time. The walk has to tell equal times apart, or positions
    // would repeat or be skipped.
    for (int i = 0; i < 9; ++i)
        AddReceived(*session, u"+49 1", u"m", i == 4 ? std::nullopt : std::optional(Minute(i % 3)));
    auto inbox = Folder(*session, tags::InboxEntryId);
    std::unique_ptr<MessagePositions> positions;
    ASSERT_EQ(inbox->GetPositionsNewestFirst(positions), results::Ok);
    std::vector<FolderPosition> all;
    FolderPosition position;
    // The first position is read before the other session writes, because it is this read that
    // fixes the state of the folder the walk goes through.
    ASSERT_TRUE(positions->Next(position));
    all.push_back(position);
    // Another writer meanwhile: the walk goes on through the folder as it was.
    {
        std::unique_ptr<MessageSession> other;
        ASSERT_EQ(MessageSession::Logon(DatabasePath(), nullptr, other), results::Ok);
        AddReceived(*other, u"+49 1", u"later", Minute(1));
    }
    while (positions->Next(position))
        all.push_back(position);
    EXPECT_FALSE(positions->Next(position));
    ASSERT_EQ(all.size(), 9u);
    // Read from the back, the positions must rise, which is the same as newest first from the
    // front. The next check relies on this order: equal positions would stand side by side, so
    // comparing neighbours finds every duplicate.
    EXPECT_TRUE(std::is_sorted(all.rbegin(), all.rend()));
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.back().time.ticks, 0) << "the message without a time is the oldest";
    int64_t count = 0;
    ASSERT_EQ(inbox->CountMessages(count), results::Ok);
    // The walk ended after nine, but a count asked for now includes the message the other session
    // added.
    EXPECT_EQ(count, 10);
    // Removed by the store or straight in the file, a message leaves the count.
    std::vector<uint8_t> id = AddReceived(*session, u"+49 1", u"gone", Minute(9));
    const std::vector<uint8_t> ids[] = { id };
    ASSERT_EQ(inbox->DeleteMessages(ids), results::Ok);
    RawSql("DELETE FROM messages WHERE id = (SELECT min(id) FROM messages)");
    ASSERT_EQ(inbox->CountMessages(count), results::Ok);
    // Ten, plus the one added, less the one deleted through the folder, less the one deleted by
    // SQL: 10 + 1 - 1 - 1 = 9.
    EXPECT_EQ(count, 9);
}

TEST_F(MessageAddressTest, ATallySumsEachSenderWithItsOldestAndNewestMessage)
{
    auto session = Logon();
    // Only this message of the sender is stored as read, so its four messages give three unread,
    // and firstRead is true for the oldest. The copy sent to the same number at minute 20 lies in
    // another folder and may change neither the count nor the newest time.
    AddReceived(*session, u"+49 1", u"first", Minute(2), std::nullopt, msgflags::Read);
    AddReceived(*session, u"+49 2", u"other", Minute(1));
    AddReceived(*session, u"+49 1", u"newest", Minute(9));
    AddReceived(*session, u"+49 1", u"tie, stored later", Minute(9));
    AddReceived(*session, u"+49 1", u"middle", Minute(5));
    AddSent(*session, { u"+49 1" }, Minute(20));
    auto inbox = Folder(*session, tags::InboxEntryId);

    FolderTally tally;
    ASSERT_EQ(inbox->TallyBySender(tally), results::Ok);
    ASSERT_EQ(tally.senders.size(), 2u);
    // By each sender's oldest message.
    const SenderTally& other = tally.senders[0];
    const SenderTally& first = tally.senders[1];
    EXPECT_EQ(other.sender, "+49 2");
    EXPECT_EQ(other.messages, 1u);
    EXPECT_EQ(other.unread, 1u);
    EXPECT_EQ(first.sender, "+49 1");
    EXPECT_EQ(first.messages, 4u);
    EXPECT_EQ(first.unread, 3u);
    EXPECT_TRUE(first.firstRead);
    EXPECT_EQ(first.firstSenderName, "+49 1");
    EXPECT_EQ(first.firstTime.ticks, Minute(2).ticks);
    std::vector<std::u16string> subjects;
    // Two messages share minute 9. The sequence kept as last must be that of the one stored later,
    // and its subject shows which one it was.
    const int64_t last[] = { first.lastSequence };
    ASSERT_EQ(inbox->ReadSubjects(last, subjects), results::Ok);
    EXPECT_EQ(subjects, std::vector<std::u16string> { u"tie, stored later" });
    EXPECT_EQ(first.lastTime.ticks, Minute(9).ticks);
    EXPECT_GT(first.lastSequence, first.firstSequence);
    EXPECT_EQ(tally.messageRows.size(), 5u);
    EXPECT_TRUE(std::is_sorted(tally.messageRows.begin(), tally.messageRows.end()));
    EXPECT_TRUE(tally.firstChanged.has_value());
}

TEST_F(MessageAddressTest, AStoreOfTheFirstVersionGainsTheAddressIndexesAndKeepsItsMessages)
{
    std::vector<uint8_t> kept;
    {
        // The block ends the session before the schema is taken apart, so the next logon opens the
        // file anew and meets version 1.
        auto session = Logon();
        kept = AddReceived(*session, u"+49 1", u"kept", Minute(1));
    }
    // What the first version had: none of the second's indexes, sizes and triggers.
    RawSql("DROP INDEX message_senders; DROP INDEX recipient_addresses; DROP INDEX call_log_walk;"
           " DROP TRIGGER message_added; DROP TRIGGER message_removed; DROP TRIGGER message_moved;"
           " DROP TRIGGER sender_added; DROP TRIGGER sender_changed; DROP TRIGGER recipient_added;"
           " DROP TRIGGER recipient_changed; DROP TABLE folder_sizes; DROP TABLE message_addresses;"
           " PRAGMA user_version = 1;");
    auto session = Logon();
    ASSERT_TRUE(session);
    auto inbox = Folder(*session, tags::InboxEntryId);
    EXPECT_EQ(Find(*inbox, MessageAddress::Sender, { u"+49 1" }).found, (Ids { kept }));
    int64_t count = 0;
    ASSERT_EQ(inbox->CountMessages(count), results::Ok);
    EXPECT_EQ(count, 1) << "the size of a folder counted when the store was brought up to date";
    // The count must also follow messages added after the upgrade, not only those counted during
    // it.
    AddReceived(*session, u"+49 1", u"added", Minute(2));
    ASSERT_EQ(inbox->CountMessages(count), results::Ok);
    EXPECT_EQ(count, 2);
}

}
}
