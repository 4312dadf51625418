/*
 * Checks text messaging from the character counter to the copy in the Sent Items folder. The
 * counter and the registry settings are tested as plain functions, while sends run through the
 * conversation screen in the program's window. A send starts with Execute on the Send button's
 * long-press action; the tests then handle window messages until the worker is done and compare
 * the modem records, the filed copies and the bubbles in the list. Delays and the service switch
 * live in the same database as the modem records and are set back after use.
 */
#include "MessagingTestSupport.h"

#include "messaging/SMSMessage.h"
#include "messaging/SMSPanel.h"
#include "messaging/SendSMSAction.h"
#include "messaging/SmsSending.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/messaging/MessageDatabase.h"
#include "platform/messaging/ModemRecords.h"
#include "platform/files/Clock.h"
#include "platform/files/LocalClock.h"
#include "platform/registry/Registry.h"
#include "platform/window/Display.h"
#include "platform/window/Shell.h"
#include "screens/ContactScreenHost.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"
#include "toolkit/ProgressBar.h"
#include "toolkit/TextInputControl.h"

#include <chrono>
#include <tuple>
#include <thread>

namespace nimbrel::test {
namespace {

// The plus sign and the blanks matter: sends are expected to carry the number exactly like this,
// with the address type International.
constexpr std::u16string_view RecipientNumber = u"+49 171 1234567";

std::string ModemDatabase() { return messagestore::ProgramDatabasePath(); }

// A database that can't be read gives an empty list, just like no sends, so tests that look into a
// record assert the count first.
std::vector<SmsSendRecord> Sends() { return ReadSmsSends(ModemDatabase()).value_or(std::vector<SmsSendRecord> {}); }

// The Sent Items copies' texts, oldest first.
std::vector<std::u16string> SentCopies()
{
    std::vector<std::u16string> texts;
    // Declared before the store and the folder, so it is destroyed after them.
    std::unique_ptr<MessageSession> session;
    if (!MapiLogon(session))
        return texts;
    auto store = OpenMsgStoreByName(session.get(), u"SMS");
    auto folder = store ? store->OpenFolder(tags::SentMailEntryId) : nullptr;
    if (!folder)
        return texts;
    std::vector<MAPIRow> rows;
    folder->GetContentsRows(rows);
    // The text is taken from the copy's subject. A row whose message doesn't open is left out, so
    // the result can be shorter than the table.
    for (const MAPIRow& row : rows)
        if (auto message = folder->OpenMessage(row))
            texts.push_back(message->GetSubject());
    return texts;
}

// Text that fits the narrow alphabet has 160 characters in one part and 153 in each of several;
// wide text has 70 and 67. The label shows what is left, then the limit for a single part or the
// number of parts. So 161 letters take two parts with 2 * 153 - 161 = 145 left, and 307 take three
// with 3 * 153 - 307 = 152 left.
TEST(SmsCounter, PartsAndWhatIsLeftFollowThe160And70Rules)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string label;
    };
    // One Cyrillic letter after 70 narrow ones makes the whole text wide. The 71 units no longer
    // fit into 70, so they take two parts with 2 * 67 - 71 = 63 left.
    std::u16string wide71(70, u'a');
    wide71 += u'\u0416';
    const Case cases[] = {
        { "empty", u"", u"(160/160)" },
        { "ten letters", std::u16string(10, u'a'), u"(150/160)" },
        { "160 x e-acute stays narrow", std::u16string(160, u'\u00E9'), u"(0/160)" },
        { "161 letters need two parts", std::u16string(161, u'a'), u"(145/2)" },
        { "200 letters", std::u16string(200, u'a'), u"(106/2)" },
        { "306 fill two parts", std::u16string(306, u'a'), u"(0/2)" },
        { "307 need three", std::u16string(307, u'a'), u"(152/3)" },
        { "70 Cyrillic fill one", std::u16string(70, u'\u0416'), u"(0/70)" },
        { "71 units, one wide", wide71, u"(63/2)" },
        { "an emoji is two wide units", u"\U0001F600", u"(68/70)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmsCounterText(c.text), c.label) << c.name;
}

using SmsSettingsTest = ProgramTest;

// The two settings read the same stored value differently. The delivery report is on for the
// number 1 or when the whole key is missing, but off when just the value is missing. Saving sent
// messages is on unless the value is the number 0, so 2 gives no report but still saves.
TEST_F(SmsSettingsTest, DeliveryReportAndSentCopyFollowTheRegistryRules)
{
    struct Case {
        const char* name;
        bool keyExists;
        std::optional<RegistryValue> value; // both values set to it; none: missing
        bool report;
        bool saveSent;
    };
    const auto number = [](uint32_t n) { return RegistryValue { RegistryType::Number, n, {} }; };
    const Case cases[] = {
        { "key missing", false, std::nullopt, true, true },
        { "values missing", true, std::nullopt, false, true },
        { "text 1", true, RegistryValue { RegistryType::String, 0, u"1" }, false, true },
        { "number 1", true, number(1), true, true },
        { "number 2", true, number(2), false, true },
        { "number 0", true, number(0), false, false },
    };
    for (const Case& c : cases) {
        // Starts each case without the key; otherwise values from the case before would remain and
        // "values missing" would not be tested.
        RegistryDeleteKey(RegistryRoot::CurrentUser, InboxSettingsKey);
        if (c.keyExists) {
            std::optional<RegistryKey> key = RegistryKey::Create(RegistryRoot::CurrentUser, InboxSettingsKey);
            ASSERT_TRUE(key) << c.name;
            for (std::u16string_view name : { u"SMSDeliveryNotify", u"SaveSent" }) {
                // The stored type counts, not just the content: the text "1" leaves the report off
                // where the number 1 turns it on. A case without a value leaves the key empty.
                if (c.value && c.value->type == RegistryType::Number)
                    key->SetNumber(name, c.value->number);
                else if (c.value)
                    key->SetString(name, c.value->text);
            }
        }
        EXPECT_EQ(IsSmsDeliveryReportEnabled(), c.report) << c.name;
        EXPECT_EQ(IsSaveSentEnabled(), c.saveSent) << c.name;
    }
}

// The conversation screen with RecipientNumber's conversation open in the program's window.
class SmsSendingTest : public ProgramTest {
protected:
    // The window has to be open before Show, which needs its handle and its SMS panel. Each test
    // therefore begins with Anna's conversation loaded.
    void SetUp() override
    {
        ProgramTest::SetUp();
        Open();
        m_anna = ListItemRef(MakeContact(nullptr, u"Anna Berg", std::u16string(RecipientNumber), 7));
        m_carl = ListItemRef(MakeContact(nullptr, u"Carl Dahl", u"0301234567", 8));
        Show(m_anna);
    }

    // Loads the contact's conversation and returns once its rows are in. It can be called again
    // for the same contact to pick up messages stored since. A failed assertion in here ends this
    // helper but not the calling test.
    void Show(const ListItemRef& contact)
    {
        auto* row = static_cast<ContactListItem*>(contact.Get());
        OpenSmsPanel(m_handle, row, row->phones.front().number, row->phones.front().propertyId);
        Pump();
        ASSERT_TRUE(Panel().WaitForLoader(5000));
        // Handles what the loader posted before it finished, so that callers can count bubbles
        // right away.
        Pump();
    }

    SMSPanel& Panel() { return *m_window->SmsPanel(); }
    // Looked up anew on each call through the current panel. The cast is unchecked and relies on
    // the Send button having this type of action for its long press.
    SendSMSAction& Send() { return *static_cast<SendSMSAction*>(Panel().SendButton()->LongPressAction()); }

    // A long press on "Send" with the text typed into the compose box.
    void LongPressSend(std::u16string_view text)
    {
        // Empty text leaves the box as it is rather than clearing it; a test that needs an empty
        // box has to set that itself.
        if (!text.empty())
            Panel().ComposeBox()->SetText(std::u16string(text));
        Send().Execute(0, 0, 0);
    }

    // Handles messages until the send's worker is done (real time, bounded).
    bool WaitForSend()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Send().IsSending() && std::chrono::steady_clock::now() < end) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Messages may have arrived between the loop's last round and the end of the send, and the
        // bubble checks need those handled too. The result is false if the send outlasts the ten
        // seconds or the final wait fails.
        Pump();
        return !Send().IsSending() && WaitForSmsSends(1000);
    }

    // The lock covers the lookup only. The pointer is used after it is released, so it is good
    // just as long as the row stays in the list.
    SMSMessage* LastBubble()
    {
        SmsSmartListControl* list = Panel().ConversationList();
        SmartListControl::RowLock lock(*list);
        return list->AllItems().empty() ? nullptr : static_cast<SMSMessage*>(list->AllItems().back());
    }

    size_t BubbleCount()
    {
        SmsSmartListControl* list = Panel().ConversationList();
        SmartListControl::RowLock lock(*list);
        return list->AllItems().size();
    }

    ListItemRef m_anna;
    ListItemRef m_carl;
};

TEST_F(SmsSendingTest, ASendReachesTheModemIsFiledAndBecomesASentBubbleLinkedToItsCopy)
{
    // Stored after SetUp has loaded the conversation, so it takes the second Show to bring it in
    // as the first bubble.
    const MAPIRow unread = Conversations::Received(std::u16string(RecipientNumber), u"Lunch?", CurrentFileTime());
    Show(m_anna);
    ASSERT_EQ(BubbleCount(), 1u);

    LongPressSend(u"Yes, at 12 \u00E9\U0001F600");
    // Checked before any message is handled, so the bar must have been started by the long press
    // itself.
    EXPECT_NE(Panel().SendProgress()->EndTick(), 0xFFFFFFFFu) << "the bar runs";
    ASSERT_TRUE(WaitForSend());

    const std::vector<SmsSendRecord> sends = Sends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].address, RecipientNumber) << "the number as typed, blanks and all";
    EXPECT_EQ(sends[0].addressType, SmsAddressType::International);
    EXPECT_EQ(sends[0].text, u"Yes, at 12 \u00E9\U0001F600") << "UTF-16 units, no NUL";
    EXPECT_TRUE(sends[0].statusReport) << "no settings key asks for a report";
    EXPECT_EQ(sends[0].messageClass, 1u);

    EXPECT_EQ(SentCopies(), std::vector<std::u16string> { u"Yes, at 12 \u00E9\U0001F600" });
    ASSERT_EQ(BubbleCount(), 2u);
    SMSMessage* bubble = LastBubble();
    EXPECT_EQ(bubble->UnwrappedText(), u"Yes, at 12 \u00E9\U0001F600");
    EXPECT_TRUE(bubble->IsSent());
    EXPECT_FALSE(bubble->IsFailed());
    EXPECT_TRUE(bubble->IsRead());
    EXPECT_FALSE(bubble->Entry().entryId.empty()) << "the copy's entry id, so deletes reach the store";
    EXPECT_EQ(Conversations::IsRead(unread), std::optional<bool>(true)) << "the conversation was read";
    EXPECT_EQ(Panel().ComposeBox()->GetText(), u"");
}

TEST_F(SmsSendingTest, ASendOnAFixedClockIsStampedWithTheClocksTimeNotTheRealOne)
{
    SetLocalTimeForTests(SystemTime { .year = 2026, .month = 5, .day = 1, .hour = 9, .minute = 41 });
    LongPressSend(u"On my way");
    // The result is kept and asserted after the clock is released. An assertion here would leave
    // the test early and keep the fixed time for later tests.
    const bool sent = WaitForSend();
    const FileTime stamp = LastBubble() ? LastBubble()->Time() : FileTime {};
    SetLocalTimeForTests(std::nullopt);
    ASSERT_TRUE(sent);
    // The header clock's minute, whatever the time of the run.
    const std::optional<FileTime> local = UtcToLocalFileTime(stamp);
    ASSERT_TRUE(local);
    const std::optional<SystemTime> shown = FileTimeToSystemTime(*local);
    ASSERT_TRUE(shown);
    EXPECT_EQ(std::make_tuple(shown->year, shown->month, shown->day, shown->hour, shown->minute), std::make_tuple(2026, 5, 1, 9, 41));
    EXPECT_EQ(BubbleInfoLine(stamp), u"5/1/2026 9:41 AM");
}

// The three cases fail at different places: the network refuses, the service is off, or the number
// has 256 digits. Each must add one bubble that is both sent and failed, with no entry id because
// no copy was filed, and must leave the text in the compose box for another try.
TEST_F(SmsSendingTest, FailuresShowAFailedBubbleKeepTheTextAndFileNothing)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::u16string number;
        std::u16string code;
        bool messageBox;
    };
    const Case cases[] = {
        { "rejected by the network", [] { SetFailNextSend(ModemDatabase(), static_cast<HResult>(0x80004005)); },
            std::u16string(RecipientNumber), u"(80004005)", false },
        { "no SMS service", [] { SetSmsServiceOn(ModemDatabase(), false); }, std::u16string(RecipientNumber), u"", true },
        { "a number too long to send whole", [] { }, std::u16string(256, u'1'), u"(80070057)", false },
    };
    for (const Case& c : cases) {
        c.arrange();
        // The panel takes the number from the contact's row, so it is changed there and the
        // conversation is opened again.
        static_cast<ContactListItem*>(m_anna.Get())->phones.front().number = c.number;
        Show(m_anna);
        // Counted after Show and for each case, so bubbles from earlier cases don't matter.
        const size_t before = BubbleCount();
        LongPressSend(u"Try again");
        ASSERT_TRUE(WaitForSend()) << c.name;
        // Switched on again after each case, so the next one doesn't fail for the wrong reason.
        SetSmsServiceOn(ModemDatabase(), true);
        EXPECT_EQ(RecordedMessageBoxes().size(), c.messageBox ? 1u : 0u) << c.name;
        // The recorded boxes would otherwise add up, and the case after "no SMS service" would see
        // one box instead of none.
        ClearRecordedMessageBoxes();

        ASSERT_EQ(BubbleCount(), before + 1) << c.name;
        SMSMessage* bubble = LastBubble();
        EXPECT_TRUE(bubble->IsFailed()) << c.name;
        EXPECT_TRUE(bubble->IsSent()) << c.name;
        EXPECT_TRUE(bubble->Entry().entryId.empty()) << c.name;
        // No "sms.failed" line: the key's own name stands for the text.
        EXPECT_NE(bubble->UnwrappedText().find(u"sms.failed ("), std::u16string::npos) << c.name;
        EXPECT_NE(bubble->UnwrappedText().find(c.code), std::u16string::npos) << c.name;
        EXPECT_EQ(Panel().ComposeBox()->GetText(), u"Try again") << c.name;
    }
    EXPECT_TRUE(SentCopies().empty());
    for (const SmsSendRecord& send : Sends())
        EXPECT_NE(send.address.size(), 256u) << "a long number is never handed on, cut or whole";
}

TEST_F(SmsSendingTest, LongPressesWhileASendRunsSendNothingMore)
{
    // Keeps the first send running for 300 ms, long enough for the two further presses to meet it.
    SetSendDelay(ModemDatabase(), 300);
    LongPressSend(u"Once");
    LongPressSend(u"");
    Send().Execute(0, 0, 0);
    // The counter tells a press that was ignored from one that started a second send still on its
    // way.
    EXPECT_EQ(Send().State()->started.load(), 1);
    ASSERT_TRUE(WaitForSend());
    SetSendDelay(ModemDatabase(), 0);
    EXPECT_EQ(Sends().size(), 1u);
    EXPECT_EQ(SentCopies().size(), 1u);

    // An empty compose box sends nothing at all.
    LongPressSend(u"");
    Panel().ComposeBox()->SetText(u"");
    Send().Execute(0, 0, 0);
    EXPECT_EQ(Send().State()->started.load(), 1);
}

TEST_F(SmsSendingTest, ASendFinishesForItsContactWhenTheScreenMovedOnMeanwhile)
{
    SetSendDelay(ModemDatabase(), 300);
    LongPressSend(u"For Anna");
    Show(m_carl);
    // Counted while Anna's send may still be running, so a bubble wrongly added at its end would
    // show as a difference.
    const size_t carlsBubbles = BubbleCount();
    ASSERT_TRUE(WaitForSend());
    SetSendDelay(ModemDatabase(), 0);

    const std::vector<SmsSendRecord> sends = Sends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].address, RecipientNumber) << "the number of the long press";
    EXPECT_EQ(sends[0].text, u"For Anna");
    EXPECT_EQ(BubbleCount(), carlsBubbles) << "no bubble in Carl's conversation";
    EXPECT_EQ(SentCopies(), std::vector<std::u16string> { u"For Anna" });
}

TEST_F(SmsSendingTest, TheBarHidesAfterFifteenSecondsWhileASlowSendStillRuns)
{
    SetSendDelay(ModemDatabase(), 1500);
    LongPressSend(u"Slow");
    ProgressBar& bar = *Panel().SendProgress();
    // Eight steps of 2500 ms move the display clock by 20 seconds, past the bar's fifteen. The
    // send's delay of 1500 ms runs in real time, so it is still waiting when the loop ends.
    for (int step = 0; step < 8; ++step) {
        DisplayClock()->Advance(2500);
        Pump();
    }
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_TRUE(Send().IsSending()) << "the send is still waiting in the phone";
    ASSERT_TRUE(WaitForSend());
    SetSendDelay(ModemDatabase(), 0);
    EXPECT_EQ(LastBubble()->UnwrappedText(), u"Slow");
}

TEST_F(SmsSendingTest, TheCounterLabelFollowsTheComposeText)
{
    Panel().ComposeBox()->SetText(std::u16string(161, u'a'));
    // Calls the timer handler directly instead of waiting for the timer. The result 1 means that
    // the panel took the timer as its own.
    EXPECT_EQ(Panel().OnTimer(SmsCounterTimerId), 1);
    EXPECT_EQ(Panel().CounterLabel()->Text(), u"(145/2)");
    Panel().ComposeBox()->SetText(u"\u0416");
    Panel().OnTimer(SmsCounterTimerId);
    EXPECT_EQ(Panel().CounterLabel()->Text(), u"(69/70)");
}

}
}
