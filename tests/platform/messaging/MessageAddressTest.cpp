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
        auto sent = Folder(session, tags::SentMailEntryId);
        std::unique_ptr<MessageItem> message;
        if (!sent || sent->CreateMessage(message) < 0)
            return {};
        std::vector<PropRow> recipients;
        for (const auto& number : numbers) {
            PropRow recipient = { PropValue::Number(tags::RecipientType, RecipientTo) };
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

    struct Search {
        std::vector<AddressedMessage> messages;
        std::map<std::u16string, int> offered;
    };
    static Search Find(MessageFolder& folder, MessageAddress address, std::vector<std::u16string> wanted)
    {
        Search search;
        EXPECT_EQ(folder.GetMessagesByAddress(address,
                      [&](std::u16string_view text) {
                          ++search.offered[std::u16string(text)];
                          return std::find(wanted.begin(), wanted.end(), text) != wanted.end();
                      },
                      search.messages),
            results::Ok);
        return search;
    }
};

TEST_F(MessageAddressTest, ASearchBySenderGivesTheFolderInOrderWithTheIdsOfTheWantedSendersOnly)
{
    auto session = Logon();
    const auto a1 = AddReceived(*session, u"+49 1", u"a1", Minute(5));
    const auto b = AddReceived(*session, u"+49 2", u"b", Minute(1));
    const auto a2 = AddReceived(*session, u"+49 1", u"a2", Minute(1));
    const auto none = AddReceived(*session, u"", u"empty sender", Minute(3));
    const auto timeless = AddReceived(*session, u"+49 1", u"no time", std::nullopt);
    AddSent(*session, { u"+49 1" }, Minute(2));
    auto inbox = Folder(*session, tags::InboxEntryId);

    const Search search = Find(*inbox, MessageAddress::Sender, { u"+49 1" });
    // Oldest first, ties in the order stored, as the contents table orders them.
    ASSERT_EQ(search.messages.size(), 5u);
    const std::vector<std::vector<uint8_t>> expected = { timeless, {}, a2, {}, a1 };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(search.messages[i].entryId, expected[i]) << i;
    EXPECT_EQ(search.messages[0].time.ticks, 0);
    EXPECT_EQ(search.messages[4].time.ticks, Minute(5).ticks);
    for (const auto& [text, times] : search.offered)
        EXPECT_EQ(times, 1) << "each address is offered once";
    EXPECT_TRUE(search.offered.contains(u"+49 2"));

    // A missing sender reads as an empty one: the timeless message, the Inbox's last stored, loses its sender.
    RawSql("DELETE FROM message_props WHERE tag = " + std::to_string(tags::SenderEmailAddress)
        + " AND message_id = (SELECT max(id) FROM messages WHERE folder_id = (SELECT folder_id FROM messages WHERE id = 1))");
    const Search empty = Find(*inbox, MessageAddress::Sender, { u"" });
    std::vector<std::vector<uint8_t>> found;
    for (const AddressedMessage& message : empty.messages)
        if (!message.entryId.empty())
            found.push_back(message.entryId);
    EXPECT_EQ(found, (std::vector<std::vector<uint8_t>> { timeless, none }))
        << "the empty sender and the missing one";
    (void)b;
}

TEST_F(MessageAddressTest, ASearchByRecipientFindsACopyByAnyOfItsRecipients)
{
    auto session = Logon();
    const auto both = AddSent(*session, { u"+49 1", u"+49 2" }, Minute(1));
    const auto second = AddSent(*session, { u"+49 2" }, Minute(2));
    const auto nobody = AddSent(*session, {}, Minute(3));
    const auto blank = AddSent(*session, { std::nullopt }, Minute(4));
    auto sent = Folder(*session, tags::SentMailEntryId);

    Search search = Find(*sent, MessageAddress::Recipients, { u"+49 1" });
    ASSERT_EQ(search.messages.size(), 4u);
    EXPECT_EQ(search.messages[0].entryId, both);
    EXPECT_TRUE(search.messages[1].entryId.empty());
    EXPECT_TRUE(search.messages[2].entryId.empty()) << "a copy without recipients matches no address";
    EXPECT_TRUE(search.messages[3].entryId.empty());

    search = Find(*sent, MessageAddress::Recipients, { u"+49 2", u"" });
    EXPECT_EQ(search.messages[0].entryId, both);
    EXPECT_EQ(search.messages[1].entryId, second);
    EXPECT_TRUE(search.messages[2].entryId.empty());
    EXPECT_EQ(search.messages[3].entryId, blank) << "a recipient without an address reads as an empty one";
    (void)nobody;
}

TEST_F(MessageAddressTest, ATallySumsEachSenderWithItsOldestAndNewestMessage)
{
    auto session = Logon();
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
    EXPECT_EQ(other.sender, u"+49 2");
    EXPECT_EQ(other.messages, 1u);
    EXPECT_EQ(other.unread, 1u);
    EXPECT_EQ(first.sender, u"+49 1");
    EXPECT_EQ(first.messages, 4u);
    EXPECT_EQ(first.unread, 3u);
    EXPECT_TRUE(first.firstRead);
    EXPECT_EQ(first.firstSenderName, u"+49 1");
    EXPECT_EQ(first.firstTime.ticks, Minute(2).ticks);
    EXPECT_EQ(first.lastSubject, u"tie, stored later");
    EXPECT_EQ(first.lastTime.ticks, Minute(9).ticks);
    EXPECT_GT(first.lastSequence, first.firstSequence);
    EXPECT_EQ(tally.messageRows.size(), 5u);
    EXPECT_TRUE(std::is_sorted(tally.messageRows.begin(), tally.messageRows.end()));
    EXPECT_TRUE(tally.firstChanged.has_value());
}

TEST_F(MessageAddressTest, AStoreOfTheFirstVersionGainsTheAddressIndexesAndKeepsItsMessages)
{
    {
        auto session = Logon();
        AddReceived(*session, u"+49 1", u"kept", Minute(1));
    }
    RawSql("DROP INDEX message_senders; DROP INDEX recipient_addresses; PRAGMA user_version = 1;");
    auto session = Logon();
    ASSERT_TRUE(session);
    auto inbox = Folder(*session, tags::InboxEntryId);
    const Search search = Find(*inbox, MessageAddress::Sender, { u"+49 1" });
    ASSERT_EQ(search.messages.size(), 1u);
    EXPECT_FALSE(search.messages[0].entryId.empty());
}

}
}
