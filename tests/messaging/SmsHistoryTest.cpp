/*
 * Fills a store with messages and calls, loads one contact's conversation into a list and compares
 * the texts shown, oldest first. The fixture keeps one contact, one list and one notification for
 * the whole test: records go in first, then Load walks them through LoadSmsHistory and reads the
 * rows back out of the list. The notification records the reports of that walk and can refuse
 * them, which is how a stop is tried. Open call-log handles are counted after a full, a limited
 * and a stopped load.
 */
#include "MessagingTestSupport.h"

#include "messaging/SmsHistoryLoader.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/messaging/MessagingRegistry.h"
#include "toolkit/ProgressNotification.h"

namespace nimbrel::test {
namespace {

// Written with spaces and a country code, while one message below comes from 01711234567: both
// forms have to match the same contact.
constexpr char16_t HistoryNumber[] = u"+49 171 1234567";

// Answers every report, or -1 from the report numbered `stopAt` on.
class TestNotification final : public ProgressNotification {
public:
    int Report(int count) override
    {
        reports.push_back(count);
        // The report is recorded before it is refused, and counting starts at zero: with stopAt 3
        // the first three are answered, and the fourth gets -1 but still stands in `reports`. A
        // negative stopAt refuses nothing.
        if (stopAt >= 0 && static_cast<int>(reports.size()) > stopAt)
            return -1;
        return count;
    }
    std::vector<int> reports;
    int stopAt { -1 };
};

class SmsHistoryTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        contact = ListItemRef(MakeContact(nullptr, u"Anna", HistoryNumber));
    }

    ContactListItem& Contact() { return *static_cast<ContactListItem*>(contact.Get()); }

    // The conversation's texts, oldest first.
    std::vector<std::u16string> Load(int historySize = 20, bool calls = true)
    {
        // Rows of an earlier load are not cleared here, so a test that loads again after rows were
        // shown calls RemoveAllItems first.
        ListHistorySink sink(list);
        LoadSmsHistory(Contact(), &list, sink, notification, { historySize, calls });
        return ShownTexts();
    }

    std::vector<std::u16string> ShownTexts()
    {
        std::vector<std::u16string> texts;
        SmartListControl::RowLock lock(list);
        for (IListItem* row : list.AllItems())
            texts.push_back(static_cast<SMSMessage*>(row)->UnwrappedText());
        return texts;
    }

    SMSMessage* Bubble(size_t index)
    {
        SmartListControl::RowLock lock(list);
        // Null past the end, so a test can assert on it. The lock ends with the return: the
        // pointer is good only while the row stays in the list.
        return index < list.AllItems().size() ? static_cast<SMSMessage*>(list.AllItems()[index]) : nullptr;
    }

    // Declared before the list, so it is destroyed after it: the bubbles in the list point back to
    // this contact.
    ListItemRef contact;
    SmsSmartListControl list { nullptr, WindowHandle {}, u"sms" };
    TestNotification notification;
};

using Texts = std::vector<std::u16string>;

TEST_F(SmsHistoryTest, TheContactsMessagesAmongOthersLoadWithTheCallsTheWalkReaches)
{
    // Ten other numbers take turns at the even minutes 0 to 98, so the contact's messages at the
    // odd minutes 11, 41 and 81 each lie between strangers' messages.
    for (int i = 0; i < 50; ++i)
        Conversations::Received(u"+4930" + std::u16string(1, char16_t(u'0' + i % 10)), u"other", Minute(i * 2));
    Conversations::Received(u"01711234567", u"first", Minute(11));
    Conversations::Received(HistoryNumber, u"second", Minute(41));
    Conversations::Received(HistoryNumber, u"third", Minute(81));
    // Minute 60 falls between "second" at 41 and "third" at 81, which makes the call the row at
    // index 2. The stranger's call a minute later must not show.
    Conversations::Call(HistoryNumber, CallDirection::Missed, Minute(60));
    Conversations::Call(u"+4930555", CallDirection::Missed, Minute(61));

    EXPECT_EQ(Load(), (Texts { u"first", u"second", u"Missed Call", u"third" }));
    SMSMessage* call = Bubble(2);
    ASSERT_TRUE(call);
    EXPECT_TRUE(call->IsCall());
    EXPECT_FALSE(call->IsSent());
    EXPECT_EQ(call->Time(), Minute(60));
    EXPECT_FALSE(Bubble(0)->IsRead());
    EXPECT_EQ(Bubble(0)->Contact(), &Contact());
    EXPECT_EQ(OpenCallLogHandles(), 0u);
    // 50 messages of others and 3 of the contact; the two calls are not in the total.
    EXPECT_EQ(notification.reports.back(), 53) << "the end reports the total of both folders";
}

TEST_F(SmsHistoryTest, TheNewestMessagesOfBothFoldersLoadUpToTheLimitWithoutAGap)
{
    // Received at 10:00, 09:00 and 08:00, sent at 07:00: a limit of 3 keeps the three newest.
    Conversations::Received(HistoryNumber, u"08", Minute(480));
    Conversations::Received(HistoryNumber, u"09", Minute(540));
    Conversations::Received(HistoryNumber, u"10", Minute(600));
    // The sent message is the oldest of the four. A loader that took from each folder in turn, not
    // by time, would show "07" and lose "08".
    Conversations::Sent({ HistoryNumber }, u"07", Minute(420));
    EXPECT_EQ(Load(3), (Texts { u"08", u"09", u"10" }));
}

TEST_F(SmsHistoryTest, OlderReceivedMessagesStillLoadWhenTheSentOnesRunOut)
{
    Conversations::Sent({ HistoryNumber }, u"s1", Minute(100));
    for (int i = 0; i < 6; ++i)
        Conversations::Received(HistoryNumber, u"r" + std::u16string(1, char16_t(u'0' + i)), Minute(i * 10));
    Conversations::Sent({ u"+4930111", HistoryNumber }, u"s2", Minute(200));
    // The limit of 5 takes s2 and s1 first, at minutes 200 and 100, then has to go on with the
    // received ones alone: r5, r4 and r3, at 50, 40 and 30.
    EXPECT_EQ(Load(5), (Texts { u"r3", u"r4", u"r5", u"s1", u"s2" }));
    EXPECT_TRUE(Bubble(4)->IsSent()) << "matched on its second recipient";
    EXPECT_TRUE(Bubble(4)->IsRead());
}

TEST_F(SmsHistoryTest, ALimitLeavesAtLeastThatManyRowsAndStopsThere)
{
    for (int i = 0; i < 10; ++i)
        Conversations::Received(HistoryNumber, std::u16string(1, char16_t(u'a' + i)), Minute(i));
    EXPECT_EQ(Load(5), (Texts { u"f", u"g", u"h", u"i", u"j" }));
    // The five rows must go first, or the empty result expected of the limits 0 and -5 could not
    // be told from rows left over.
    list.RemoveAllItems();
    for (int limit : { 0, -5 })
        EXPECT_TRUE(Load(limit).empty());
    EXPECT_EQ(OpenCallLogHandles(), 0u);
}

TEST_F(SmsHistoryTest, AStopAddsNothingMoreAndLetsEverythingGo)
{
    for (int i = 0; i < 10; ++i)
        Conversations::Received(HistoryNumber, std::u16string(1, char16_t(u'a' + i)), Minute(i * 2));
    // Older calls of someone else: each step reads one, so the log is still open at the stop.
    for (int i = 0; i < 5; ++i)
        Conversations::Call(u"+4930555", CallDirection::Missed, Minute(-10));
    // Each answered step adds one message from the newest back: j, i, h. The fourth report is
    // refused, so g is not added.
    notification.stopAt = 3;
    EXPECT_EQ(Load(), (Texts { u"h", u"i", u"j" }));
    EXPECT_EQ(OpenCallLogHandles(), 0u) << "the call log is closed on a stop too";
    EXPECT_EQ(notification.reports.size(), 5u) << "three steps, the refused fourth, and the total";
}

TEST_F(SmsHistoryTest, CallBubblesNameTheCallAndFollowTheCallLogSetting)
{
    struct Case {
        CallDirection direction;
        bool connected;
        bool roaming;
        const char16_t* text;
    };
    const Case cases[] = {
        { CallDirection::Missed, false, false, u"Missed Call" },
        { CallDirection::Incoming, true, false, u"Incoming Call" },
        { CallDirection::Outgoing, true, false, u"Call" },
        { CallDirection::Outgoing, false, false, u"Failed Call" },
        { CallDirection::Missed, false, true, u"Missed Call (Roaming)" },
        { static_cast<CallDirection>(7), false, false, u"" },
    };
    // Whether the call connected decides between the two outgoing texts, and roaming adds a
    // suffix. The direction 7 is none of the named ones and has to give an empty text.
    for (const Case& c : cases) {
        CallLogEntry entry;
        entry.direction = c.direction;
        entry.connected = c.connected;
        entry.roaming = c.roaming;
        EXPECT_EQ(CallBubbleText(entry), c.text);
    }

    Conversations::Received(HistoryNumber, u"hi", Minute(1));
    Conversations::Call(HistoryNumber, CallDirection::Outgoing, Minute(2), false);
    EXPECT_EQ(Load(), (Texts { u"hi", u"Failed Call" }));
    EXPECT_TRUE(Bubble(1)->IsSent());
    // Emptied so that the second load, with calls switched off, shows only what it brings in
    // itself.
    list.RemoveAllItems();
    EXPECT_EQ(Load(20, false), (Texts { u"hi" }));
}

TEST_F(SmsHistoryTest, AStoreWithoutMessagesEndsAtOnceWithoutCalls)
{
    // The contact's own call is in the log, yet it stays out: calls are reached only along the
    // walk through messages, and here there are none to walk.
    Conversations::Call(HistoryNumber, CallDirection::Missed, Minute(1));
    EXPECT_TRUE(Load().empty());
    EXPECT_EQ(notification.reports, (std::vector<int> { 0, 0 }));
}

TEST_F(SmsHistoryTest, TheAccountNameNamesTheStoreAndAnUnreadableOneReadsSms)
{
    using namespace messagingregistry;
    EXPECT_EQ(SmsAccountName(), u"SMS");
    ASSERT_TRUE(RegistrySetString(AccountRoot, AccountKey, AccountName, u""));
    EXPECT_EQ(SmsAccountName(), u"SMS");
    ASSERT_TRUE(RegistrySetDWORD(AccountRoot, AccountKey, AccountName, 5));
    EXPECT_EQ(SmsAccountName(), u"SMS") << "a value of another type";
    // Each write replaces the value before it. An empty string and a number both fall back to
    // "SMS", but a text that is too long is cut: 300 characters come back as 255.
    ASSERT_TRUE(RegistrySetString(AccountRoot, AccountKey, AccountName, std::u16string(300, u'x')));
    EXPECT_EQ(SmsAccountName().size(), 255u);

    // With a message stored, the empty list below comes from the account name and not from a lack
    // of messages.
    Conversations::Received(HistoryNumber, u"hi", Minute(1));
    ASSERT_TRUE(RegistrySetString(AccountRoot, AccountKey, AccountName, u"Elsewhere"));
    EXPECT_TRUE(Load().empty()) << "no store of that name";
}

}
}
