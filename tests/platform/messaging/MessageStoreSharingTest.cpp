/*
 * Runs several writers against one database file, as threads, as forked processes and as a bare
 * SQLite connection that holds the lock, and then checks that no finished write is lost and that
 * the unread count in the registry agrees with the messages. AddMany and MessagesFrom are the
 * write and the read half: the first stores a known share of unread messages under a sender, the
 * second counts them again by that sender. Child processes open their own registry and session,
 * report through a pipe and leave by _exit or by being killed.
 */
#include "support/MessagingFixtures.h"

#include "platform/messaging/MessageDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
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
        // Without an Inbox none of the messages can be written, so all of them are reported as
        // failed.
        if (session.OpenSmsFolder(tags::InboxEntryId, inbox) < 0)
            return count;
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<MessageItem> message;
            // Every fourth message is read, beginning with i = 0. Of 60 messages 15 are read and
            // 45 unread; of 25 messages 7 are read (0, 4, up to 24) and 18 unread. The expected
            // counts of the tests rest on this.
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
        // Rows come in pages of at most 50, and an empty page that still reports success is the
        // end. With 121 messages in the Inbox the pages hold 50, 50, 21 and 0 rows.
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
    // The parent already has a session open when it forks. A SQLite connection must not be carried
    // across a fork, so the child makes a registry and a session of its own on the same two files.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Nothing of the parent's connections or registry is touched here.
        close(toParent[0]);
        auto registry = std::make_shared<RegistryStore>(m_folder.Path() + "/registry.db");
        std::unique_ptr<MessageSession> own;
        // The child leaves by _exit throughout, which skips the exit handlers and destructors it
        // inherited and so leaves the parent's objects alone. The code tells the parent what went
        // wrong: 2 for a step that could not be done, 1 for failed writes.
        if (MessageSession::Logon(DatabasePath(), registry, own) < 0)
            _exit(2);
        int failures = AddMany(*own, 60, u"child");
        // An id made here is handed to the parent, which must open the same message.
        std::unique_ptr<MessageFolder> inbox;
        std::unique_ptr<MessageItem> message;
        if (own->OpenSmsFolder(tags::InboxEntryId, inbox) < 0 || inbox->CreateMessage(message) < 0)
            _exit(2);
        // This message has no sender, so it does not raise the 60 counted for the child, and its
        // flags keep it out of the 90 unread.
        const PropValue subject[] = { PropValue::Text(tags::Subject, u"from the child"), PropValue::Number(tags::MessageFlags, 1) };
        message->SetProps(subject);
        message->SaveChanges();
        auto id = EntryIdOf(*message);
        if (write(toParent[1], id.data(), id.size()) != static_cast<ssize_t>(id.size()))
            _exit(2);
        _exit(failures == 0 ? 0 : 1);
    }
    // The parent gives up its copy of the writing end. If the child dies without writing, the read
    // below then returns 0 instead of waiting for ever.
    close(toParent[1]);
    EXPECT_EQ(AddMany(*session, 60, u"parent"), 0);
    std::vector<uint8_t> id(64);
    // The child sends the id in one short write, which a pipe passes on whole, so one read is
    // enough. The buffer is larger than the id and is cut to what arrived.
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
    // Each process stored 45 unread messages: 2 * 45 = 90.
    EXPECT_EQ(reader->CountUnreadInbox(), 90);
    EXPECT_EQ(RegistryCount(), 90u) << "the last writer of either process wrote the true count";
}

TEST_F(MessageStoreSharingTest, SessionsOnSeveralThreadsReadAndWriteAtOnce)
{
    ASSERT_TRUE(Logon()); // makes the store before the threads race for it
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread logs on for itself and shares only the atomic failure counter. Failures are
        // counted and checked after the joins, since a fatal assertion in a thread would end just
        // that thread's function and not the test.
        threads.emplace_back([&, t] {
            std::unique_ptr<MessageSession> session;
            if (MessageSession::Logon(session) < 0) {
                ++failures;
                return;
            }
            // Senders are thread0 to thread3, so each thread can count its own 25 messages while
            // the others are still writing.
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
    // Each thread leaves 18 of its 25 messages unread, so both counts must come to 72.
    EXPECT_EQ(session->CountUnreadInbox(), 4 * 18);
    EXPECT_EQ(RegistryCount(), 4u * 18);
}

// A new database made by one connection while another opens it: the other
// takes the schema just made for its own, never for another program's.
TEST_F(MessageStoreSharingTest, TwoConnectionsOpeningANewDatabaseAtOnceBothUseIt)
{
    // Each round has a path of its own, so the database is new every time. Whether the two
    // openings really overlap is chance, hence the many rounds.
    for (int round = 0; round < 40; ++round) {
        const std::string path = DatabasePath() + "." + std::to_string(round);
        std::atomic<int> ready { 0 };
        std::atomic<int> opened { 0 };
        auto open = [&] {
            ++ready;
            // Both threads spin here until the other has arrived, so that they call Open as nearly
            // together as possible. Sleeping would let one of them finish first.
            while (ready < 2) { }
            opened += messagestore::Connection::Open(path) != nullptr;
        };
        std::thread first(open);
        std::thread second(open);
        first.join();
        second.join();
        ASSERT_EQ(opened, 2) << "round " << round;
    }
}

TEST_F(MessageStoreSharingTest, AWriterWaitsForAnotherWhoHoldsTheLockBriefly)
{
    auto session = Logon();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without a write of its own, so the lock is
    // surely held before the session tries to store its message.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    auto id = AddReceived(*session, u"1", u"waited", Minute(1));
    // The thread uses the connection for its COMMIT, so it has to be joined before the connection
    // is closed.
    release.join();
    sqlite3_close(other);
    EXPECT_FALSE(id.empty()) << "the busy database was waited for, not taken as a failure";
}


// A writer killed at any point (tools/modem at kill -9, the program crashing)
// leaves whole messages only; the next process to log on sets "Count" right.
TEST_F(MessageStoreSharingTest, AWriterKilledMidWriteLeavesOnlyWholeMessagesAndTheNextLogonSetsTheCount)
{
    int roundsDone = 0;
    // Killed after a few rounds and a little more, so the signal falls inside a write.
    for (int kill = 0; kill < 3; ++kill) {
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(progress[0]);
            auto registry = std::make_shared<RegistryStore>(m_folder.Path() + "/registry.db");
            std::unique_ptr<MessageSession> own;
            std::unique_ptr<MessageFolder> inbox, sent;
            if (MessageSession::Logon(DatabasePath(), registry, own) < 0 || own->OpenSmsFolder(tags::InboxEntryId, inbox) < 0
                || own->OpenSmsFolder(tags::SentMailEntryId, sent) < 0)
                _exit(2);
            // One round stores a received message, sets its flags and stores a sent copy. The tick
            // is written only after all of that has succeeded, so each tick stands for one message
            // in each folder. The loop has no end of its own: the process stops by the signal, or
            // by _exit when a step fails.
            for (int i = 0;; ++i) {
                std::unique_ptr<MessageItem> received;
                const PropValue values[] = {
                    PropValue::Text(tags::Subject, std::u16string(200 + i % 50, u'r')),
                    PropValue::Text(tags::SenderEmailAddress, u"+49151"),
                    PropValue::Number(tags::MessageFlags, 0),
                    PropValue::Time(tags::CreationTime, Minute(i)),
                };
                if (inbox->CreateMessage(received) < 0 || received->SetProps(values) < 0 || received->SaveChanges() < 0)
                    _exit(3);
                // Read at once by a lone SetProps, as the conversation screen does.
                const PropValue read[] = { PropValue::Number(tags::MessageFlags, i % 2 ? msgflags::Read : 0) };
                std::unique_ptr<MessageItem> copy;
                const PropRow recipient[] = { { PropValue::Number(tags::RecipientType, RecipientTo),
                    PropValue::Text(tags::EmailAddress, u"+49151"), PropValue::Text(tags::DisplayName, u"Anna") } };
                const PropValue sentValues[] = { PropValue::Text(tags::Subject, u"answer"),
                    PropValue::Number(tags::MessageFlags, 0x25), PropValue::Time(tags::CreationTime, Minute(i)) };
                if (received->SetProps(read) < 0 || sent->CreateMessage(copy) < 0 || copy->AddRecipients(recipient) < 0
                    || copy->SetProps(sentValues) < 0 || copy->SaveChanges() < 0)
                    _exit(3);
                char tick = 1;
                if (write(progress[1], &tick, 1) != 1)
                    _exit(4);
            }
        }
        // Only the child may hold the writing end. Otherwise the loop that reads the remaining
        // ticks after its death would never see the end of the pipe.
        close(progress[1]);
        int rounds = 0;
        char tick = 0;
        // The three writers are killed after at least 5, 12 and 19 rounds, followed by a pause of
        // 0, 300 and 600 microseconds, so the signals fall at different points of a round.
        while (rounds < 5 + 7 * kill && read(progress[0], &tick, 1) == 1)
            ++rounds;
        std::this_thread::sleep_for(std::chrono::microseconds(300 * kill));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The writer ran ahead of what was read: its later rounds count too.
        while (read(progress[0], &tick, 1) == 1)
            ++rounds;
        close(progress[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ran until killed, exit " << WEXITSTATUS(status);
        roundsDone += rounds;
    }

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    // The file is checked before the next logon can touch it. A sound database answers
    // integrity_check with a single row that reads "ok".
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(raw);

    auto session = Logon();
    ASSERT_TRUE(session);
    for (PropTag folderTag : { tags::InboxEntryId, tags::SentMailEntryId }) {
        auto folder = Folder(*session, folderTag);
        std::unique_ptr<MessageTable> table;
        ASSERT_EQ(folder->GetContentsTable(table), results::Ok);
        const PropTag columns[] = { tags::Subject, tags::MessageFlags, tags::CreationTime };
        table->SetColumns(columns);
        std::vector<PropRow> rows;
        int64_t count = 0;
        while (table->QueryRows(100, rows) == results::Ok && !rows.empty()) {
            for (const PropRow& row : rows) {
                ++count;
                // Both kinds of message are stored with all three columns, so an error value here
                // can only mean that part of a message was written.
                for (const PropValue& value : row)
                    EXPECT_FALSE(value.IsError()) << "a message was stored without all of its values";
            }
        }
        EXPECT_GE(count, roundsDone) << "every round reported done is kept";
        // A writer can be killed after its commit but before its tick. That leaves one message not
        // reported in a folder, and three writers were killed.
        EXPECT_LE(count, roundsDone + 3) << "at most one more message per killed writer";
    }
    // Messages and registry are separate files, so a kill can fall between the two writes. The
    // logon above has to have made them agree again.
    EXPECT_EQ(RegistryCount(), static_cast<uint32_t>(session->CountUnreadInbox()));
}
}
}
