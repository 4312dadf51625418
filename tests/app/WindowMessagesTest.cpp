/*
 * Sends window messages straight to the program's window and checks the answers and the counter
 * refreshes they start. A message goes in through OnMessage; its effect is read from the return
 * value, the unread count, the log, or the numbers of started and running refreshes. The last test
 * replaces the counting work with a function of its own, to hold a refresh open while the window's
 * workers are stopped.
 */
#include "ProgramFixture.h"

#include "app/AppMessages.h"
#include "theme/DiagnosticLog.h"

#include <thread>

namespace nimbrel::test {
namespace {

TEST_F(ProgramTest, OnMessageAnswersTheProgramsMessagesAndPassesTheRestOn)
{
    ContactWindow& window = Open();
    struct Case {
        const char* what;
        MessageId message;
        intptr_t result;
    };
    // A result of 0 means the window dealt with the message, and -1 that it is passed on.
    const Case cases[] = {
        { "SMS count", RefreshSmsCounterMessageId(), 0 },
        { "call log", RefreshPhoneCallLogMessageId(), 0 },
        { "-sms", GoToSmsMessageId(), 0 },
        { "-favorites", GoToFavoriteMessageId(), 0 },
        { "-contacts", GoToContactsMessageId(), 0 },
        { "-dialpad", GoToDialpadMessageId(), 0 },
        { "new SMS", NewSmsMessageId(), 0 },
        // No row for these two between the contact store's notifications.
        { "0x8103", 0x8103, -1 },
        { "0x8104", 0x8104, -1 },
        { "unknown", 0x7FFF, -1 },
        { "a timer", WM_TIMER, -1 },
    };
    for (const Case& test : cases)
        EXPECT_EQ(window.OnMessage(test.message, 0, 0), test.result) << test.what;
    // The call log message starts a recount on its own, as the last test shows. None of the others
    // may add one, the SMS count message with a value of 0 included.
    EXPECT_EQ(window.CounterRefreshes().StartedCount(), 1u);
}

TEST_F(ProgramTest, ANewSmsIsLoggedUntilMessagingCountsIt)
{
    // Written and loaded before the window opens, so that the developer setting is in force when
    // the message arrives.
    m_folder.Write("usersetting.ini", "developer=1\r\n");
    GetUserSettings().Load();
    // The log is reset before and after, so its state is not carried from or into other tests.
    ResetLogForTests();
    ContactWindow& window = Open();
    EXPECT_EQ(window.OnMessage(NewSmsMessageId(), 0, 0), 0);
    EXPECT_NE(m_folder.Read("log.txt").find("A new SMS was announced"), std::string::npos);
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    ResetLogForTests();
}

struct UnreadCase {
    const char* what;
    std::optional<uint32_t> number;
    // Stores the number as a string. Even a readable "4" of the wrong registry type must leave the
    // count at 3.
    bool asText;
    int stored;
    size_t refreshes;
};

TEST_F(ProgramTest, TheUnreadCountRecountsOnlyWhenTheRegistryNumberChanged)
{
    const UnreadCase cases[] = {
        { "the same", 3, false, 3, 0 },
        { "changed", 4, false, 4, 1 },
        { "missing", std::nullopt, false, 3, 0 },
        { "no number", 4, true, 3, 0 },
    };
    ContactWindow& window = Open();
    for (const UnreadCase& test : cases) {
        SCOPED_TRACE(test.what);
        window.SetUnreadSmsCount(3);
        // Deleting the key first keeps the value of one case from reaching the next: "missing"
        // follows a case that stored 4.
        RegistryDeleteKey(RegistryRoot::CurrentUser, UnreadSmsKey);
        if (test.asText)
            RegistrySetString(RegistryRoot::CurrentUser, UnreadSmsKey, UnreadSmsValue, u"4");
        else if (test.number)
            RegistrySetDWORD(RegistryRoot::CurrentUser, UnreadSmsKey, UnreadSmsValue, *test.number);
        // The started count grows over all cases, so each case compares with the value just before
        // its own refresh.
        const size_t before = window.CounterRefreshes().StartedCount();
        window.RefreshUnreadSmsCount();
        EXPECT_EQ(window.UnreadSmsCount(), test.stored);
        EXPECT_EQ(window.CounterRefreshes().StartedCount() - before, test.refreshes);
    }
    // Two notifications of one value start one recount.
    RegistrySetDWORD(RegistryRoot::CurrentUser, UnreadSmsKey, UnreadSmsValue, 9);
    const size_t before = window.CounterRefreshes().StartedCount();
    // The first message finds 9 against the stored 3 and starts a recount. The second finds 9
    // already stored and starts none.
    window.OnMessage(RefreshSmsCounterMessageId(), 9, 0);
    window.OnMessage(RefreshSmsCounterMessageId(), 9, 0);
    EXPECT_EQ(window.CounterRefreshes().StartedCount() - before, 1u);
    EXPECT_EQ(window.UnreadSmsCount(), 9);
}

TEST_F(ProgramTest, ClosingTheWindowWaitsForARefreshThatStillCounts)
{
    ContactWindow& window = Open();
    std::atomic<bool> counting { false };
    std::atomic<bool> sawStop { false };
    // Runs on a worker thread and ends only when it is told to stop, so the refresh is certain to
    // be unfinished when the workers are stopped.
    window.CounterRefreshes().SetCountFunction([&](CounterRefreshKind, const std::atomic<bool>& stop) {
        counting = true;
        while (!stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawStop = true;
    });
    window.OnMessage(RefreshPhoneCallLogMessageId(), 0, 0);
    // Waits for the function to begin, for 5000 short sleeps at most. Stopping earlier could end
    // the refresh before it ran, and sawStop would prove nothing.
    for (int i = 0; i < 5000 && !counting; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(counting);
    EXPECT_TRUE(window.StopWorkers(10000));
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(window.CounterRefreshes().RunningCount(), 0u);
    // No recount starts once the workers stopped.
    window.OnMessage(RefreshPhoneCallLogMessageId(), 0, 0);
    // The count is still the one from the first message, so the second was ignored.
    EXPECT_EQ(window.CounterRefreshes().StartedCount(), 1u);
}

}
}
