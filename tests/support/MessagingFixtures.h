/*
 * Gives each messaging test a temporary program folder and a reset registry, then offers ways to
 * reach the store at different levels. Logon and Folder go through the session interface and
 * AddReceived builds an inbox message on top of them, while RegistryCount and RawSql open the
 * database files by path. Logon and Folder report errors as non-fatal test failures, so the test
 * goes on and has to cope with what it was handed, as AddReceived does by checking the inbox for
 * null.
 */
#pragma once

// A program folder of its own for tests of the messaging store, with helpers
// that put messages into it the way the modem and the program do.

#include "support/TempFolder.h"

#include "platform/messaging/MessageFolder.h"
#include "platform/messaging/MessageItem.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/MessageStore.h"
#include "platform/messaging/MessageTable.h"
#include "platform/messaging/MessagingRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <sqlite3.h>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::test {

// 2026-05-01 10:00:00 UTC and later minutes.
inline FileTime Minute(int minute)
{
    // The constant is the tick count at minute 0. The cast to 64 bits comes before the
    // multiplication, so the offset is not computed in int; Minute(2) adds the ticks of 120
    // seconds.
    return FileTime { 134'221'032'000'000'000LL + static_cast<int64_t>(minute) * 60 * FileTimeTicksPerSecond };
}

class MessagingFixture : public ::testing::Test {
protected:
    // Members are built before this body runs and destroyed after the destructor's body, so both
    // resets happen while m_folder and m_home exist.
    MessagingFixture() { ResetRegistryForTests(); }
    ~MessagingFixture() override { ResetRegistryForTests(); }

    std::string DatabasePath() const { return m_folder.Path() + "/messages.db"; }

    std::unique_ptr<MessageSession> Logon()
    {
        std::unique_ptr<MessageSession> session;
        EXPECT_EQ(MessageSession::Logon(session), results::Ok);
        return session;
    }

    static std::unique_ptr<MessageFolder> Folder(MessageSession& session, PropTag tag)
    {
        std::unique_ptr<MessageFolder> folder;
        EXPECT_EQ(session.OpenSmsFolder(tag, folder), results::Ok);
        return folder;
    }

    static std::vector<uint8_t> EntryIdOf(MessageItem& message)
    {
        PropRow values;
        const PropTag tag[] = { tags::EntryId };
        message.GetProps(tag, values);
        // An id comes back only when exactly one value was returned and it is not an error;
        // otherwise the result is empty.
        return values.size() == 1 && !values[0].IsError() ? values[0].bytes : std::vector<uint8_t>();
    }

    // A received SMS as the modem stores it; times left out when nothing is given.
    static std::vector<uint8_t> AddReceived(MessageSession& session, std::u16string sender, std::u16string text,
        std::optional<FileTime> creation, std::optional<FileTime> delivery = std::nullopt, uint32_t flags = 0)
    {
        auto inbox = Folder(session, tags::InboxEntryId);
        std::unique_ptr<MessageItem> message;
        if (!inbox || inbox->CreateMessage(message) < 0)
            return {};
        std::vector<PropValue> values = {
            PropValue::Text(tags::MessageClass, u"IPM.SMStext"),
            PropValue::Text(tags::Subject, std::move(text)),
            PropValue::Text(tags::SenderEmailAddress, sender),
            PropValue::Text(tags::SenderName, sender),
            PropValue::Number(tags::MessageFlags, flags),
        };
        if (creation)
            values.push_back(PropValue::Time(tags::CreationTime, *creation));
        if (delivery)
            values.push_back(PropValue::Time(tags::MessageDeliveryTime, *delivery));
        EXPECT_EQ(message->SetProps(values), results::Ok);
        EXPECT_EQ(message->SaveChanges(), results::Ok);
        return EntryIdOf(*message);
    }

    // The registry value "Count", read from the database itself.
    std::optional<uint32_t> RegistryCount()
    {
        RegistryStore registry(m_folder.Path() + "/registry.db");
        using namespace messagingregistry;
        auto value = registry.GetValue(UnreadRoot, UnreadKey, UnreadCount);
        // A missing value and a value of another type both come back as nullopt.
        if (!value || value->type != RegistryType::Number)
            return std::nullopt;
        return value->number;
    }

    // Runs SQL straight on the database file, as damage or another program would.
    void RawSql(const std::string& sql)
    {
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &database), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
        sqlite3_close(database);
    }

    // Must stay declared before m_home, whose initialiser reads its path. Destruction runs in
    // reverse, so m_home goes first.
    TempFolder m_folder;
    ScopedProgramFolder m_home { m_folder.Path() };
};

}
