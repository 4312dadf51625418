/*
 * Kills a child process while it marks 300 messages read and unread in batches, then checks that
 * the database is intact and that no batch was left half done. The messages are stored before the
 * fork; the child opens its own session and sends a byte through a pipe after each finished batch,
 * which the parent uses to time the SIGKILL. Once the child is gone, the parent reads the file
 * with plain SQLite, past the program's own classes. Each round goes on with the database the last
 * one left.
 */
#include "support/MessagingFixtures.h"

#include "mapi/MAPIMessage.h"
#include "mapi/MAPISession.h"
#include "messaging/SMSMessage.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace nimbrel::test {
namespace {

using test::Minute;

// Marking many bubbles read at once, as "<<" does, in a process that may die
// at any moment.
class SmsReadBatchTest : public MessagingFixture {
protected:
    // Unread messages put in without the program's registry, so that a child
    // process opens its own after the fork.
    std::vector<std::vector<uint8_t>> AddUnread(int count)
    {
        // The session ends with this method, before the fork: an SQLite connection must not be
        // carried into a child process.
        std::unique_ptr<MessageSession> session;
        EXPECT_EQ(MessageSession::Logon(DatabasePath(), nullptr, session), results::Ok);
        std::vector<std::vector<uint8_t>> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(AddReceived(*session, u"+491511234567", u"text " + std::u16string(1, char16_t(u'a' + i % 26)), Minute(i)));
        return ids;
    }

    // Each message's read flag and the table's own read column, read straight from the file.
    struct Stored {
        int64_t flagsRead { -1 };
        int64_t columnRead { -1 };
    };
    std::vector<Stored> ReadStates()
    {
        sqlite3* database = nullptr;
        EXPECT_EQ(sqlite3_open(DatabasePath().c_str(), &database), SQLITE_OK);
        sqlite3_stmt* read = nullptr;
        // `value & 1` leaves only the read bit of the flags. A message without that property gives
        // NULL, which SQLite hands back as 0, so it counts as unread.
        EXPECT_EQ(sqlite3_prepare_v2(database,
                      "SELECT (SELECT value & 1 FROM message_props WHERE message_id = m.id AND tag = ?1), m.is_read"
                      " FROM messages m ORDER BY m.id",
                      -1, &read, nullptr),
            SQLITE_OK);
        sqlite3_bind_int64(read, 1, tags::MessageFlags);
        std::vector<Stored> states;
        while (sqlite3_step(read) == SQLITE_ROW)
            states.push_back({ sqlite3_column_int64(read, 0), sqlite3_column_int64(read, 1) });
        // Finalized first, since sqlite3_close refuses to close a connection that still has a
        // statement.
        sqlite3_finalize(read);
        sqlite3_close(database);
        return states;
    }

    std::string IntegrityCheck()
    {
        // This is the first connection after the kill. SQLite recovers from a journal left behind
        // when it first reads, so the check sees the recovered file.
        sqlite3* database = nullptr;
        EXPECT_EQ(sqlite3_open(DatabasePath().c_str(), &database), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(database, "PRAGMA integrity_check", -1, &check, nullptr);
        // An intact database answers with the single row "ok", so the first row is enough. The
        // text is copied into the string before the statement that owns it is finalized.
        std::string result = sqlite3_step(check) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : "no answer";
        sqlite3_finalize(check);
        sqlite3_close(database);
        return result;
    }
};

// The child's work: the whole conversation marked read and unread again and
// again, one batch each time, a byte to the parent after each.
[[noreturn]] void MarkBackAndForth(const std::vector<std::vector<uint8_t>>& ids, int progress)
{
    // Holds the references that keep the bubbles alive; `bubbles` has only the bare pointers
    // SetRead takes.
    std::vector<ListItemRef> held;
    std::vector<SMSMessage*> bubbles;
    {
        std::unique_ptr<MessageSession> session;
        // _exit leaves without running the exit handlers and buffers inherited from the parent's
        // test run. The codes 2 to 5 tell the parent which step failed.
        if (!MapiLogon(session))
            _exit(2);
        for (const auto& id : ids) {
            MAPIRow row;
            row.SetEntryId(id);
            std::unique_ptr<MAPIMessage> message = OpenMessageByEntryId(session.get(), row);
            if (!message)
                _exit(3);
            auto* bubble = new SMSMessage(nullptr, nullptr, *message, row, false);
            held.emplace_back(bubble);
            bubbles.push_back(bubble);
        }
    }
    for (bool read = true;; read = !read) {
        SMSMessage::SetRead(bubbles, read);
        for (SMSMessage* bubble : bubbles) {
            if (bubble->IsRead() != read)
                _exit(4);
        }
        // Sent only after the batch has returned and every bubble was checked, so a byte the
        // parent reads stands for a finished batch.
        char tick = 1;
        if (write(progress, &tick, 1) != 1)
            _exit(5);
    }
}

TEST_F(SmsReadBatchTest, AProcessKilledWhileMarkingAConversationLeavesItWhollyReadOrWhollyUnreadAndTheStoreWhole)
{
    const auto ids = AddUnread(300);
    ASSERT_EQ(ids.size(), 300u);
    int batches = 0;
    // Killed after a few batches and a little more each time, so the signal falls inside one.
    for (int kill = 0; kill < 4; ++kill) {
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // With the read end open only in the parent, the child's next write fails if the
            // parent goes away, and the endless loop ends.
            close(progress[0]);
            MarkBackAndForth(ids, progress[1]);
        }
        // Without this the parent would hold a write end itself, and the reading after the kill
        // would wait forever instead of meeting the end of the pipe.
        close(progress[1]);
        char tick = 0;
        // Waits for 2, 3, 4 and 5 batches in the four rounds; a child that ends early closes the
        // pipe and ends the wait.
        for (int got = 0; got < 2 + kill && read(progress[0], &tick, 1) == 1; ++got)
            ++batches;
        // Sleeps 1, 4, 7 and 10 milliseconds, to reach different points of a batch.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kill + 1));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Counts the batches finished during the sleep. The child has been waited for, so no more
        // bytes can come.
        while (read(progress[0], &tick, 1) == 1)
            ++batches;
        close(progress[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child failed on its own, exit " << WEXITSTATUS(status);

        EXPECT_EQ(IntegrityCheck(), "ok");
        const std::vector<Stored> states = ReadStates();
        ASSERT_EQ(states.size(), 300u);
        for (const Stored& state : states) {
            EXPECT_EQ(state.flagsRead, state.columnRead) << "the read flag and the unread count disagree";
            // Either state is right, depending on which batch was the last to finish; only a
            // mixture fails.
            EXPECT_EQ(state.flagsRead, states.front().flagsRead) << "a batch was left half done";
        }
    }
    // The sum of the batches the four rounds wait for, 14: fewer means that a wait ended early.
    EXPECT_GE(batches, 2 + 3 + 4 + 5);
}

}
}
