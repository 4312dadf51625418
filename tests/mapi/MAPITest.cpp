#include "support/MessagingFixtures.h"

#include "mapi/MAPIFolder.h"
#include "mapi/MAPIMessage.h"
#include "mapi/MAPIMsgStore.h"
#include "mapi/MAPISession.h"

#include <gtest/gtest.h>

#include <random>

namespace nimbrel {
namespace {

using test::Minute;

class MAPITest : public test::MessagingFixture {
protected:
    std::unique_ptr<MessageSession> MapiSession()
    {
        std::unique_ptr<MessageSession> session;
        EXPECT_TRUE(MapiLogon(session));
        return session;
    }

    std::unique_ptr<MAPIFolder> SmsFolder(MessageSession* session, PropTag tag)
    {
        auto store = OpenMsgStoreByName(session, u"SMS");
        return store ? store->OpenFolder(tag) : nullptr;
    }

    // A sent copy, filed as the program files one.
    MAPIRow FileSentCopy(MessageSession* session, FileTime time)
    {
        auto message = SmsFolder(session, tags::SentMailEntryId)->CreateMessage();
        EXPECT_TRUE(message->AddRecipients({ MAPIRecipient { u"Anna", u"+491711234567", u"SMS", RecipientTo } }));
        EXPECT_TRUE(message->SetSmsText(u"Hi"));
        EXPECT_TRUE(message->SetSentFlags());
        EXPECT_TRUE(message->SetTimes(time));
        EXPECT_TRUE(message->SaveChanges());
        return message->GetEntryId();
    }
};

TEST_F(MAPITest, TheStoreIsFoundByItsExactNameAndOnlyTheFirstMatchIsTried)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::u16string, bool>> extraStores; // name, offline
        std::u16string asked;
        int expected; // position among all stores (0 is the made "SMS"), -1 for none
    };
    const Case cases[] = {
        { "SMS after Mail", { { u"Mail", false } }, u"SMS", 0 },
        { "no store of that name", { { u"Mail", false } }, u"Texts", -1 },
        { "names compare exactly", {}, u"sms", -1 },
        { "two stores named alike: the first", { { u"Mail", false }, { u"Mail", false } }, u"Mail", 1 },
        { "the first match offline: none", { { u"Mail", true }, { u"Mail", false } }, u"Mail", -1 },
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        test::ScopedProgramFolder home(folder.Path());
        ResetRegistryForTests();
        auto session = MapiSession();
        for (const auto& [name, offline] : c.extraStores) {
            std::vector<uint8_t> id;
            ASSERT_EQ(session->AddStore(name, true, &id), results::Ok);
            if (offline)
                session->SetStoreOffline(id, true);
        }
        std::vector<MAPIRow> rows;
        ASSERT_TRUE(GetMsgStoreRows(session.get(), rows));
        auto store = OpenMsgStoreByName(session.get(), c.asked);
        EXPECT_EQ(store != nullptr, c.expected >= 0) << c.name;
        if (store && c.expected >= 0) {
            EXPECT_EQ(store->Row(), rows[static_cast<size_t>(c.expected)]) << c.name;
        }
    }
    ResetRegistryForTests();
}

TEST_F(MAPITest, FoldersOpenByTheirStorePropertyOrIndexAndNeedADisplayName)
{
    auto session = MapiSession();
    auto store = OpenMsgStoreByName(session.get(), u"SMS");
    ASSERT_TRUE(store);
    const char16_t* names[] = { u"Deleted Items", u"Drafts", u"Inbox", u"Outbox", u"Sent Items" };
    for (int i = 0; i < 5; ++i) {
        auto folder = store->OpenFolderByIndex(i);
        ASSERT_TRUE(folder) << i;
        EXPECT_EQ(folder->Row().displayName, names[i]);
        EXPECT_FALSE(folder->Row().entryId.empty());
    }
    EXPECT_FALSE(store->OpenFolderByIndex(-1));
    EXPECT_FALSE(store->OpenFolderByIndex(5));
    EXPECT_FALSE(store->OpenFolder(tags::Subject)) << "not a folder property";
    EXPECT_FALSE(store->OpenFolder(0x81050102)) << "a property the store lacks";
    RawSql("UPDATE folders SET display_name = NULL WHERE display_name = 'Inbox'");
    EXPECT_FALSE(OpenMsgStoreByName(session.get(), u"SMS")->OpenFolder(tags::InboxEntryId)) << "a folder without a name";
}

TEST_F(MAPITest, TimesFlagsAndTheReadStateFollowTheirProperties)
{
    auto session = MapiSession();
    struct Case {
        const char* name;
        std::optional<FileTime> creation;
        std::optional<FileTime> delivery;
        std::optional<FileTime> expected;
    };
    const Case cases[] = {
        { "both: creation", Minute(1), Minute(2), Minute(1) },
        { "delivery alone", std::nullopt, Minute(2), Minute(2) },
        { "neither", std::nullopt, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        MAPIRow row;
        row.entryId = AddReceived(*session, u"1", u"t", c.creation, c.delivery);
        auto message = OpenMessageByEntryId(session.get(), row);
        ASSERT_TRUE(message) << c.name;
        FileTime time { 77 };
        EXPECT_EQ(message->GetTime(time), c.expected.has_value()) << c.name;
        if (c.expected) {
            EXPECT_EQ(time, *c.expected) << c.name;
        }
        FileTime modified;
        EXPECT_TRUE(message->GetLastModificationTime(modified)) << c.name;
    }

    // Flags 0x24 become 0x25 in the store, seen by a new session and by the table.
    MAPIRow row;
    row.entryId = AddReceived(*session, u"1", u"flags", Minute(3), std::nullopt, 0x24);
    auto message = OpenMessageByEntryId(session.get(), row);
    EXPECT_FALSE(message->IsRead());
    message->SetRead(true);
    auto later = MapiSession();
    EXPECT_TRUE(OpenMessageByEntryId(later.get(), row)->IsRead());
    std::vector<MAPIRow> rows;
    ASSERT_TRUE(SmsFolder(later.get(), tags::InboxEntryId)->GetContentsRows(rows));
    EXPECT_EQ(rows.back().messageFlags, 0x25u);
    EXPECT_EQ(RegistryCount(), 3u) << "the three unread ones of the table above";
    message->SetRead(false);
    EXPECT_EQ(RegistryCount(), 4u);

    // Without flags a message reads as unread and SetRead leaves it so.
    auto inbox = SmsFolder(session.get(), tags::InboxEntryId);
    auto bare = inbox->CreateMessage();
    ASSERT_TRUE(bare->SaveChanges());
    EXPECT_FALSE(bare->IsRead());
    bare->SetRead(true);
    EXPECT_FALSE(bare->IsRead());
}

TEST_F(MAPITest, ASentCopyRoundTripsWithEveryValueTheProgramWrites)
{
    auto session = MapiSession();
    MAPIRow row = FileSentCopy(session.get(), Minute(7));
    auto reader = MapiSession();
    auto message = OpenMessageByEntryId(reader.get(), row);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->GetSubject(), u"Hi");
    EXPECT_TRUE(message->IsRead());
    const PropTag asked[] = { tags::MessageClass, tags::MessageFlags, tags::MessageStatus, tags::MessageDeliveryTime,
        tags::DeliverTime, tags::CreationTime, tags::ReceiptTime };
    PropRow values;
    ASSERT_EQ(message->Item()->GetProps(asked, values), results::Ok);
    EXPECT_EQ(values[0].text, u"IPM.SMStext");
    EXPECT_EQ(values[1].number, 0x25u);
    EXPECT_EQ(values[2].number, 0x60000u);
    for (int i = 3; i < 7; ++i)
        EXPECT_EQ(values[i].time, Minute(7)) << i;
    std::vector<MAPIRecipient> recipients;
    ASSERT_TRUE(message->GetRecipients(recipients));
    ASSERT_EQ(recipients.size(), 1u);
    EXPECT_EQ(recipients[0], (MAPIRecipient { u"Anna", u"+491711234567", u"", RecipientTo })) << "the address type is not read";
    EXPECT_EQ(message->GetSenderAddress(), u"") << "missing texts read as empty";
}

TEST_F(MAPITest, AnUnsavedCopyNeverShowsAndTablesComeOldestFirstWithoutNames)
{
    auto session = MapiSession();
    auto sent = SmsFolder(session.get(), tags::SentMailEntryId);
    std::vector<MAPIRow> rows;
    ASSERT_TRUE(sent->GetContentsRows(rows));
    EXPECT_TRUE(rows.empty()) << "an empty folder is still a success";
    {
        auto unsaved = sent->CreateMessage();
        ASSERT_TRUE(unsaved->SetSmsText(u"never sent"));
        ASSERT_TRUE(unsaved->AddRecipients({ MAPIRecipient { u"B", u"2", u"SMS", RecipientTo } }));
    }
    FileSentCopy(session.get(), Minute(9));
    FileSentCopy(session.get(), Minute(3));
    ASSERT_TRUE(sent->GetContentsRows(rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(OpenMessageByEntryId(session.get(), rows[0])->GetSubject(), u"Hi");
    FileTime first, second;
    sent->OpenMessage(rows[0])->GetTime(first);
    sent->OpenMessage(rows[1])->GetTime(second);
    EXPECT_EQ(first, Minute(3));
    EXPECT_EQ(second, Minute(9));
    EXPECT_TRUE(rows[0].displayName.empty());

    AddReceived(*session, u"+49 151 1", u"in", Minute(1));
    ASSERT_TRUE(SmsFolder(session.get(), tags::InboxEntryId)->GetContentsRows(rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].senderAddress, u"+49 151 1");
    EXPECT_EQ(rows[0].messageFlags, 0u);
}

TEST_F(MAPITest, DeleteMessageRemovesOnlyAMessageOfItsOwnFolder)
{
    auto session = MapiSession();
    MAPIRow received;
    received.entryId = AddReceived(*session, u"1", u"in", Minute(1));
    MAPIRow sentRow = FileSentCopy(session.get(), Minute(2));
    auto inbox = SmsFolder(session.get(), tags::InboxEntryId);
    EXPECT_FALSE(inbox->DeleteMessage(sentRow)) << "a message of another folder";
    EXPECT_FALSE(inbox->DeleteMessage(MAPIRow {})) << "an empty id";
    EXPECT_TRUE(OpenMessageByEntryId(session.get(), sentRow));
    EXPECT_TRUE(inbox->DeleteMessage(received));
    EXPECT_FALSE(OpenMessageByEntryId(session.get(), received));
    EXPECT_FALSE(inbox->DeleteMessage(received)) << "already gone";
}

TEST_F(MAPITest, BadEntryIdsOpenNothingAndNeverReadOutOfBounds)
{
    auto session = MapiSession();
    MAPIRow good;
    good.entryId = AddReceived(*session, u"1", u"in", Minute(1));
    auto inbox = SmsFolder(session.get(), tags::InboxEntryId);
    std::mt19937 random(20);
    std::vector<std::vector<uint8_t>> ids = { {}, { 1 }, std::vector<uint8_t>(536, 0xFF), std::vector<uint8_t>(537, 0),
        std::vector<uint8_t>(100000, 0x4E) };
    for (int i = 0; i < 400; ++i) {
        std::vector<uint8_t> id = i % 2 ? good.entryId : std::vector<uint8_t>(random() % 600);
        for (auto& byte : id) {
            if (i % 2 == 0 || random() % 8 == 0)
                byte = static_cast<uint8_t>(random());
        }
        if (id != good.entryId)
            ids.push_back(id);
    }
    for (const auto& id : ids) {
        MAPIRow row;
        row.entryId = id;
        EXPECT_FALSE(OpenMessageByEntryId(session.get(), row));
        EXPECT_FALSE(OpenMsgStoreByEntryId(session.get(), row));
        EXPECT_FALSE(inbox->OpenMessage(row));
        EXPECT_FALSE(inbox->DeleteMessage(row));
    }
    EXPECT_TRUE(OpenMessageByEntryId(session.get(), good));
    EXPECT_FALSE(OpenMessageByEntryId(nullptr, good)) << "no session: nothing";
}

TEST_F(MAPITest, AnUnusableDatabaseFailsTheLogonAndEveryCallerEndsQuietly)
{
    m_folder.Write("messages.db", std::string(4096, '\x7F'));
    std::unique_ptr<MessageSession> session;
    EXPECT_FALSE(MapiLogon(session));
    EXPECT_FALSE(session);
    EXPECT_FALSE(OpenMsgStoreByName(session.get(), u"SMS"));
    std::vector<MAPIRow> rows { MAPIRow {} };
    EXPECT_FALSE(GetMsgStoreRows(session.get(), rows));
    EXPECT_TRUE(rows.empty());
}

TEST_F(MAPITest, GetPropertyNeedsExactlyTheAskedTag)
{
    auto session = MapiSession();
    MAPIRow row;
    row.entryId = AddReceived(*session, u"1", u"text", Minute(1));
    auto message = OpenMessageByEntryId(session.get(), row);
    EXPECT_TRUE(MAPIGetProperty(message->Item(), tags::Subject));
    EXPECT_FALSE(MAPIGetProperty(message->Item(), MakePropTag(proptype::Binary, PropId(tags::Subject))))
        << "the same property asked with another type";
    EXPECT_FALSE(MAPIGetProperty(message->Item(), tags::MessageStatus));
    EXPECT_FALSE(MAPIGetProperty(nullptr, tags::Subject));
}

}
}
