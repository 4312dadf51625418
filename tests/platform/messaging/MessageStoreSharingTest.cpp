#include "support/MessagingFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace nimbrel {
namespace {

using test::Minute;

// Sessions in several threads and processes at once, as the program, its
// workers and tools/modem use the store.
class MessageStoreSharingTest : public test::MessagingFixture {
protected:
    // Adds messages through a session of its own: every fourth is read. Returns how many commits failed.
    static int AddMany(MessageSession& session, int count, const std::u16string& sender)
    {
        int failures = 0;
        std::unique_ptr<MessageFolder> inbox;
        if (session.OpenSmsFolder(tags::InboxEntryId, inbox) < 0)
            return count;
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<MessageItem> message;
            const PropValue values[] = {
                PropValue::Text(tags::SenderEmailAddress, sender),
                PropValue::Number(tags::MessageFlags, i % 4 == 0 ? msgflags::Read : 0),
                PropValue::Time(tags::CreationTime, Minute(i)),
            };
            if (inbox->CreateMessage(message) < 0 || message->SetProps(values) < 0 || message->SaveChanges() < 0)
                ++failures;
        }
        return failures;
    }

    int64_t MessagesFrom(MessageSession& session, const std::u16string& sender)
    {
        auto inbox = Folder(session, tags::InboxEntryId);
        std::unique_ptr<MessageTable> table;
        inbox->GetContentsTable(table);
        const PropTag columns[] = { tags::SenderEmailAddress };
        table->SetColumns(columns);
        std::vector<PropRow> rows;
        int64_t count = 0;
        while (table->QueryRows(50, rows) == results::Ok && !rows.empty()) {
            for (const PropRow& row : rows)
                count += row[0].text == sender;
        }
        return count;
    }
};

TEST_F(MessageStoreSharingTest, TwoProcessesWritingAtOnceLoseNothingAndCountEndsTrue)
{
    auto session = Logon();
    ASSERT_TRUE(session);
    int toParent[2];
    ASSERT_EQ(pipe(toParent), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Nothing of the parent's connections or registry is touched here.
        close(toParent[0]);
        auto registry = std::make_shared<RegistryStore>(m_folder.Path() + "/registry.db");
        std::unique_ptr<MessageSession> own;
        if (MessageSession::Logon(DatabasePath(), registry, own) < 0)
            _exit(2);
        int failures = AddMany(*own, 60, u"child");
        // An id made here is handed to the parent, which must open the same message.
        std::unique_ptr<MessageFolder> inbox;
        std::unique_ptr<MessageItem> message;
        if (own->OpenSmsFolder(tags::InboxEntryId, inbox) < 0 || inbox->CreateMessage(message) < 0)
            _exit(2);
        const PropValue subject[] = { PropValue::Text(tags::Subject, u"from the child"), PropValue::Number(tags::MessageFlags, 1) };
        message->SetProps(subject);
        message->SaveChanges();
        auto id = EntryIdOf(*message);
        if (write(toParent[1], id.data(), id.size()) != static_cast<ssize_t>(id.size()))
            _exit(2);
        _exit(failures == 0 ? 0 : 1);
    }
    close(toParent[1]);
    EXPECT_EQ(AddMany(*session, 60, u"parent"), 0);
    std::vector<uint8_t> id(64);
    ssize_t got = read(toParent[0], id.data(), id.size());
    close(toParent[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no write of the child gave up";
    ASSERT_GT(got, 0);
    id.resize(static_cast<size_t>(got));

    auto reader = Logon();
    EXPECT_EQ(MessagesFrom(*reader, u"parent"), 60);
    EXPECT_EQ(MessagesFrom(*reader, u"child"), 60);
    std::unique_ptr<MessageItem> message;
    ASSERT_EQ(reader->OpenEntry(id, message), results::Ok);
    PropRow values;
    const PropTag subject[] = { tags::Subject };
    message->GetProps(subject, values);
    EXPECT_EQ(values[0].text, u"from the child");
    EXPECT_EQ(reader->CountUnreadInbox(), 90);
    EXPECT_EQ(RegistryCount(), 90u) << "the last writer of either process wrote the true count";
}

TEST_F(MessageStoreSharingTest, SessionsOnSeveralThreadsReadAndWriteAtOnce)
{
    ASSERT_TRUE(Logon()); // makes the store before the threads race for it
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::unique_ptr<MessageSession> session;
            if (MessageSession::Logon(session) < 0) {
                ++failures;
                return;
            }
            std::u16string sender = u"thread" + std::u16string(1, static_cast<char16_t>(u'0' + t));
            failures += AddMany(*session, 25, sender);
            if (MessagesFrom(*session, sender) != 25)
                ++failures;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    auto session = Logon();
    EXPECT_EQ(session->CountUnreadInbox(), 4 * 18);
    EXPECT_EQ(RegistryCount(), 4u * 18);
}

TEST_F(MessageStoreSharingTest, AWriterWaitsForAnotherWhoHoldsTheLockBriefly)
{
    auto session = Logon();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    auto id = AddReceived(*session, u"1", u"waited", Minute(1));
    release.join();
    sqlite3_close(other);
    EXPECT_FALSE(id.empty()) << "the busy database was waited for, not taken as a failure";
}

}
}
