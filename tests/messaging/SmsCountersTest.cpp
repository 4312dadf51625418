#include "MessagingTestSupport.h"

#include "platform/messaging/MessageTable.h"

#include <thread>

namespace nimbrel::test {
namespace {

constexpr char16_t AnnasNumber[] = u"+49 171 1234567";

class SmsCountersTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        anna = list.Add(u"Anna", AnnasNumber);
        bert = list.Add(u"Bert", u"+49 30 555666", 8);
    }

    // Marks a stored message read as another program would.
    static void MarkRead(const MAPIRow& entry)
    {
        std::unique_ptr<MessageSession> session;
        ASSERT_TRUE(MapiLogon(session));
        auto message = OpenMessageByEntryId(session.get(), entry);
        ASSERT_TRUE(message);
        message->SetRead(true);
    }

    static std::unique_ptr<MAPIMessage> Open(const MAPIRow& entry, std::unique_ptr<MessageSession>& session)
    {
        EXPECT_TRUE(MapiLogon(session));
        return OpenMessageByEntryId(session.get(), entry);
    }

    CountedTestList list;
    SmsCounters counters;
    ContactListItem* anna { nullptr };
    ContactListItem* bert { nullptr };
};

TEST_F(SmsCountersTest, ARecountCountsTheInboxAndTheIncomingCallsOfEachContact)
{
    Conversations::Received(u"01711234567", u"one", Minute(1), true);
    Conversations::Received(u"+491711234567", u"two", Minute(2), true);
    Conversations::Received(AnnasNumber, u"three", Minute(3));
    Conversations::Call(u"01711234567", CallDirection::Missed, Minute(4));
    Conversations::Call(AnnasNumber, CallDirection::Missed, Minute(5));
    Conversations::Call(AnnasNumber, CallDirection::Outgoing, Minute(6));
    Conversations::Call(u"030555666", CallDirection::Outgoing, Minute(7));

    counters.RecountSmsAndCalls(list);

    EXPECT_EQ(Counts(*anna), "sms 3 unread 1 calls 2 new 0");
    EXPECT_EQ(Counts(*bert), "sms 0 unread 0 calls 0 new 0") << "outgoing calls are never counted";
    EXPECT_EQ(list.lastCallTime, static_cast<uint64_t>(Minute(7).ticks)) << "the newest call of the log, outgoing or not";
    EXPECT_EQ(anna->LastEventTime(), static_cast<uint64_t>(Minute(5).ticks));
    EXPECT_EQ(anna->lastEventKind, 1);
    EXPECT_EQ(list.changes, 1);
    EXPECT_TRUE(list.SenderRows().empty());
}

TEST_F(SmsCountersTest, SendersAndCallersWhoAreNoContactGetARowOfTheirOwn)
{
    Conversations::Received(u"+49 30 999", u"hello", Minute(1));
    Conversations::Received(u"+4930999", u"again", Minute(2), true);
    Conversations::Call(u"0170 5", CallDirection::Missed, Minute(3));
    Conversations::Call(u"0170 6", CallDirection::Outgoing, Minute(4));

    counters.RecountSmsAndCalls(list);

    std::vector<ContactListItem*> senders = list.SenderRows();
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[0]->firstLine, u"<+49 30 999>");
    EXPECT_EQ(Counts(*senders[0]), "sms 2 unread 1 calls 0 new 0") << "the second SMS reaches the same row";
    EXPECT_EQ(senders[0]->lastSmsText, u"again");
    EXPECT_EQ(Counts(*senders[1]), "sms 0 unread 0 calls 1 new 0");
}

TEST_F(SmsCountersTest, TheNewestEventDecidesTheKindAndAnSmsItsText)
{
    Conversations::Received(AnnasNumber, u"ten", Minute(600));
    Conversations::Call(AnnasNumber, CallDirection::Incoming, Minute(660));
    counters.RecountSmsAndCalls(list);
    EXPECT_EQ(anna->lastEventKind, 1);

    MAPIRow noon = Conversations::Received(AnnasNumber, u"noon", Minute(720));
    std::unique_ptr<MessageSession> session;
    auto message = Open(noon, session);
    ASSERT_TRUE(message);
    EXPECT_TRUE(counters.CountSmsMessage(&list, *message));
    EXPECT_EQ(anna->lastEventKind, 0);
    EXPECT_EQ(anna->lastSmsText, u"noon");
    EXPECT_EQ(anna->LastEventTime(), static_cast<uint64_t>(Minute(720).ticks));
}

TEST_F(SmsCountersTest, ACallPassCountsOnlyTheCallsNewerThanTheLastOne)
{
    Conversations::Call(AnnasNumber, CallDirection::Missed, Minute(1));
    counters.RecountSmsAndCalls(list);
    counters.ReadCallLog(list);
    EXPECT_EQ(Counts(*anna), "sms 0 unread 0 calls 1 new 0") << "a pass right after the recount counts nothing";

    Conversations::Call(AnnasNumber, CallDirection::Incoming, Minute(2));
    Conversations::Call(u"", CallDirection::Missed, Minute(3));
    counters.ReadCallLog(list);
    EXPECT_EQ(Counts(*anna), "sms 0 unread 0 calls 2 new 1");
    EXPECT_EQ(list.lastCallTime, static_cast<uint64_t>(Minute(3).ticks));
    ASSERT_EQ(list.SenderRows().size(), 1u) << "a hidden caller folds into the row without a number";
    EXPECT_EQ(list.changes, 3);
}

TEST_F(SmsCountersTest, WithTheCallLogLeftOutNoCallCountsAndTheListIsStillSorted)
{
    GetUserSettings().Set(u"include_call_in_log", u"0");
    Conversations::Call(AnnasNumber, CallDirection::Missed, Minute(1));
    counters.RecountSmsAndCalls(list);
    counters.ReadCallLog(list);
    EXPECT_EQ(anna->callCount, 0);
    EXPECT_EQ(list.lastCallTime, 0u);
    EXPECT_EQ(list.changes, 2);

    GetUserSettings().Set(u"include_call_in_log", u"1");
    SetCallLogOpenFailureForTests(results::CallFailed);
    counters.ReadCallLog(list);
    SetCallLogOpenFailureForTests(0);
    EXPECT_EQ(anna->callCount, 0);
    EXPECT_EQ(list.changes, 3) << "a call log that cannot be read still re-sorts";
}

TEST_F(SmsCountersTest, TheUnreadRefreshCountsEachMessageOnceAndFollowsReadsElsewhere)
{
    MAPIRow first = Conversations::Received(AnnasNumber, u"a", Minute(10));
    Conversations::Received(AnnasNumber, u"b", Minute(20));
    Conversations::Call(AnnasNumber, CallDirection::Missed, Minute(5));
    counters.RecountSmsAndCalls(list);
    ASSERT_EQ(Counts(*anna), "sms 2 unread 2 calls 1 new 0");

    counters.CountInboxSms(list);
    counters.CountInboxSms(list);
    EXPECT_EQ(Counts(*anna), "sms 2 unread 2 calls 1 new 0") << "refreshes in a row give the same counts";

    MarkRead(first);
    counters.CountInboxSms(list);
    EXPECT_EQ(Counts(*anna), "sms 2 unread 1 calls 1 new 0") << "a message read elsewhere lowers the count";
    EXPECT_EQ(anna->LastEventTime(), static_cast<uint64_t>(Minute(20).ticks)) << "a recount keeps the newest event";
}

TEST_F(SmsCountersTest, AnIncomingSmsIsCountedWhateverItsTimeAndOnlyOnce)
{
    Conversations::Call(AnnasNumber, CallDirection::Missed, Minute(100));
    counters.RecountSmsAndCalls(list);

    // The sender's clock is behind the newest call, and an SMS may carry no time at all.
    MAPIRow late = Conversations::Received(AnnasNumber, u"late", Minute(50));
    MAPIRow timeless = Conversations::Received(AnnasNumber, u"timeless", std::nullopt);
    std::unique_ptr<MessageSession> session;
    for (const MAPIRow& entry : { late, timeless }) {
        auto message = Open(entry, session);
        ASSERT_TRUE(message);
        EXPECT_TRUE(counters.CountSmsMessage(&list, *message));
        EXPECT_FALSE(counters.CountSmsMessage(&list, *message)) << "announced twice, counted once";
    }
    EXPECT_EQ(Counts(*anna), "sms 2 unread 2 calls 1 new 0");
    EXPECT_EQ(anna->lastEventKind, 1) << "older than the newest call";

    counters.CountInboxSms(list);
    EXPECT_EQ(Counts(*anna), "sms 2 unread 2 calls 1 new 0") << "the refresh recounts rather than adding";
    auto message = Open(late, session);
    EXPECT_FALSE(counters.CountSmsMessage(&list, *message)) << "the refresh counted it already";
}

TEST_F(SmsCountersTest, AMessageWithoutATimeNeverEndsAPass)
{
    Conversations::Received(AnnasNumber, u"no time", std::nullopt);
    Conversations::Received(AnnasNumber, u"later", Minute(1));
    Conversations::Received(u"+4930555666", u"bert", Minute(2));
    counters.RecountSmsAndCalls(list);
    EXPECT_EQ(anna->SmsCount(), 2);
    EXPECT_EQ(bert->SmsCount(), 1);
}

TEST_F(SmsCountersTest, WithoutAnSmsStoreTheRefreshChangesNothing)
{
    Conversations::Received(AnnasNumber, u"a", Minute(1));
    counters.RecountSmsAndCalls(list);
    std::unique_ptr<MessageSession> session;
    ASSERT_TRUE(MapiLogon(session));
    const std::string path = session->DatabasePath();
    session.reset();
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, "UPDATE stores SET display_name = 'Elsewhere'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);

    Conversations::Call(AnnasNumber, CallDirection::Missed, Minute(2));
    const int changes = list.changes;
    counters.CountInboxSms(list);
    EXPECT_EQ(Counts(*anna), "sms 1 unread 1 calls 0 new 0") << "no call pass either";
    EXPECT_EQ(list.changes, changes);
}

TEST_F(SmsCountersTest, PassesOnSeveralThreadsCountEveryMessageAndCallOnce)
{
    for (int i = 0; i < 40; ++i)
        Conversations::Received(i % 2 ? AnnasNumber : u"+4930555666", u"m", Minute(i));
    for (int i = 0; i < 10; ++i)
        Conversations::Call(AnnasNumber, CallDirection::Missed, Minute(100 + i));
    counters.RecountSmsAndCalls(list);
    MAPIRow extra = Conversations::Received(AnnasNumber, u"extra", Minute(200));

    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] { counters.CountInboxSms(list); });
        threads.emplace_back([&] { counters.ReadCallLog(list); });
    }
    std::unique_ptr<MessageSession> session;
    auto message = Open(extra, session);
    ASSERT_TRUE(message);
    counters.CountSmsMessage(&list, *message);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(Counts(*anna), "sms 21 unread 21 calls 10 new 0");
    EXPECT_EQ(bert->SmsCount(), 20);
}

}
}
