/*
 * Drives the simulated modem and telephone through their handle-based calls, then reads the
 * database and the registry back to see what those calls left there. A typical test opens a handle
 * or places a call, checks the returned code, and compares the recorded sends, logged calls or
 * dialed numbers with what it put in. Injected failures, delays and the service switch are set in
 * the database beforehand, while call lengths and log failures go through functions ending in
 * ForTests, which a test puts back before it ends. Records are compared by position, so the order
 * of the calls inside a test matters.
 */
#include "support/MessagingFixtures.h"

#include "platform/messaging/CallLog.h"
#include "platform/messaging/MessageDatabase.h"
#include "platform/messaging/ModemRecords.h"
#include "platform/messaging/PhoneCalls.h"
#include "platform/messaging/SmsLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace nimbrel {
namespace {

using test::Minute;

// Writes each UTF-16 unit low byte first, so U+0416 becomes 16 04. The result has two bytes per
// unit, and a character outside the basic plane takes four.
std::vector<uint8_t> Utf16Le(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

class ModemTest : public test::MessagingFixture {
protected:
    ModemTest() { Logon(); }

    // EXPECT is used because ASSERT cannot return from a function with a result. If opening fails,
    // the test is marked as failed and goes on with whatever handle SmsOpen left.
    SmsHandle Open()
    {
        SmsHandle handle = 0;
        EXPECT_EQ(SmsOpen(TextSmsProtocol, smsmode::Send, &handle), results::Ok);
        return handle;
    }

    // A failed read gives an empty list, so a test that expects records stops at its size check
    // instead of reading through an empty optional.
    std::vector<SmsSendRecord> Sends() { return ReadSmsSends(DatabasePath()).value_or(std::vector<SmsSendRecord> {}); }

    // Reads the count from the registry, where the calls publish it. 999 stands for a missing
    // value and cannot be confused with the 0, 1 or 2 that the tests expect.
    static uint32_t ActiveCalls()
    {
        using namespace messagingregistry;
        auto value = ProgramRegistry()->GetValue(PhoneRoot, PhoneKey, ActiveCallCount);
        return value ? value->number : 999;
    }
};

TEST_F(ModemTest, OpeningNeedsTheTextProtocolTheSendModeAndARunningService)
{
    // Starts at a value other than 0, so the check after the first refusal proves that SmsOpen
    // itself cleared the handle.
    SmsHandle handle = 77;
    EXPECT_EQ(SmsOpen(u"Microsoft Text SMS protocol", smsmode::Send, &handle), results::InvalidArgument);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(SmsOpen(TextSmsProtocol, smsmode::Receive, &handle), results::InvalidArgument);
    EXPECT_EQ(SmsOpen(TextSmsProtocol, smsmode::Send | 8, &handle), results::InvalidArgument);
    EXPECT_EQ(SmsOpen(TextSmsProtocol, smsmode::Send, nullptr), results::InvalidArgument);
    // The service switch lives in the database and affects the next open. It has to be on again
    // before the successful open further down.
    ASSERT_TRUE(SetSmsServiceOn(DatabasePath(), false));
    EXPECT_EQ(SmsOpen(TextSmsProtocol, smsmode::Send, &handle), results::ServiceNotActive);
    ASSERT_TRUE(SetSmsServiceOn(DatabasePath(), true));
    // Handles are counted against this starting value, not against 0, so one left open elsewhere
    // in the process does not disturb the test.
    size_t before = OpenSmsHandles();
    ASSERT_EQ(SmsOpen(TextSmsProtocol, smsmode::Send | smsmode::Receive, &handle), results::Ok);
    EXPECT_EQ(OpenSmsHandles(), before + 1);
    EXPECT_EQ(SmsClose(handle), results::Ok);
    // Closing the same handle twice is refused, and the count checked next shows that the second
    // close did not lower it again.
    EXPECT_EQ(SmsClose(handle), results::InvalidArgument);
    EXPECT_EQ(OpenSmsHandles(), before);
}

TEST_F(ModemTest, SendsAreCheckedAndEveryOneIsRecordedAsTheModemReceivedIt)
{
    SmsHandle handle = Open();
    struct Case {
        const char* name;
        SmsAddress address;
        std::vector<uint8_t> text;
        HResult expected;
    };
    // The order of the rows is part of the test: row i must become record i, and rows 0 and 12 are
    // looked up by index below. The last two rows sit on either side of the part limit: 255 * 153
    // = 39015 letters fill exactly 255 parts, and one more letter would need a 256th.
    const std::vector<Case> cases = {
        { "international", { SmsAddressType::International, u"+49 (151) 123-45.67/8" }, Utf16Le(u"Hi"), results::Ok },
        { "unknown type, star and hash", { SmsAddressType::Unknown, u"*100#" }, Utf16Le(u"Hi"), results::Ok },
        { "empty address", { SmsAddressType::Unknown, u"" }, Utf16Le(u"Hi"), results::InvalidArgument },
        { "letters", { SmsAddressType::Unknown, u"0151x" }, Utf16Le(u"Hi"), results::InvalidArgument },
        { "a modem command", { SmsAddressType::Unknown, u"0151;ATH" }, Utf16Le(u"Hi"), results::InvalidArgument },
        { "plus after a digit", { SmsAddressType::Unknown, u"01+51" }, Utf16Le(u"Hi"), results::InvalidArgument },
        { "separators only", { SmsAddressType::Unknown, u"( )" }, Utf16Le(u"Hi"), results::InvalidArgument },
        { "255 units", { SmsAddressType::Unknown, std::u16string(255, u'1') }, Utf16Le(u"Hi"), results::Ok },
        { "256 units, never cut", { SmsAddressType::Unknown, std::u16string(256, u'1') }, Utf16Le(u"Hi"), results::InvalidArgument },
        { "unknown address type", { static_cast<SmsAddressType>(5), u"1" }, Utf16Le(u"Hi"), results::InvalidArgument },
        { "no text", { SmsAddressType::Unknown, u"1" }, {}, results::InvalidArgument },
        { "odd byte count", { SmsAddressType::Unknown, u"1" }, { 'H', 0, 'i' }, results::InvalidArgument },
        { "255 parts", { SmsAddressType::Unknown, u"1" }, Utf16Le(std::u16string(255 * 153, u'a')), results::Ok },
        { "256 parts", { SmsAddressType::Unknown, u"1" }, Utf16Le(std::u16string(255 * 153 + 1, u'a')), results::InvalidArgument },
    };
    for (const Case& c : cases) {
        // A start value of -1 makes the check on id meaningful: only an accepted send may leave a
        // positive id behind.
        SmsMessageId id = -1;
        EXPECT_EQ(SmsSendMessage(handle, c.address, c.text, TextProviderData {}, &id), c.expected) << c.name;
        EXPECT_EQ(id > 0, c.expected == results::Ok) << c.name;
    }
    // A send on an unknown handle leaves no record at all, unlike the refused rows above. That is
    // why the number of records still equals the number of rows.
    EXPECT_EQ(SmsSendMessage(handle + 1000, cases[0].address, cases[0].text, TextProviderData {}), results::InvalidArgument)
        << "an unknown handle";
    SmsClose(handle);

    auto sends = Sends();
    ASSERT_EQ(sends.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(sends[i].result, cases[i].expected) << cases[i].name;
    EXPECT_EQ(sends[0].address, u"+49 (151) 123-45.67/8") << "numbers are kept as given";
    EXPECT_EQ(sends[0].addressType, SmsAddressType::International);
    EXPECT_EQ(sends[0].text, u"Hi");
    EXPECT_EQ(sends[0].messageClass, 1u);
    EXPECT_EQ(sends[12].parts, 255u);
}

TEST_F(ModemTest, PartsFollowTheSingleAndConcatenatedLimitsOfBothAlphabets)
{
    struct Case {
        std::u16string text;
        uint32_t parts;
    };
    // Text in the basic alphabet, which includes é, fits 160 to a single message and 153 to each
    // part of a longer one, so 306 letters need 2 parts and 307 need 3. Any other character moves
    // the whole text to 16-bit units, with limits of 70 and 67: 70 letters plus one Cyrillic
    // letter make 71 units and therefore 2 parts. An empty text counts as one part here, although
    // sending it is refused.
    const Case cases[] = {
        { u"", 1 }, { std::u16string(10, u'a'), 1 }, { std::u16string(160, u'\u00E9'), 1 }, { std::u16string(161, u'a'), 2 },
        { std::u16string(306, u'a'), 2 }, { std::u16string(307, u'a'), 3 }, { std::u16string(70, u'\u0416'), 1 },
        { std::u16string(70, u'a') + u"\u0416", 2 }, { u"\U0001F600", 1 }, { std::u16string(134, u'\u0416'), 2 },
        { std::u16string(135, u'\u0416'), 3 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmsPartCount(c.text), c.parts) << c.text.size();
}

TEST_F(ModemTest, TheStatusReportFlagTheInjectedFailureAndTheDelayReachTheRecord)
{
    SmsHandle handle = Open();
    TextProviderData report;
    report.messageOptions = smsprovider::StatusReport;
    SmsAddress to { SmsAddressType::Unknown, u"0151 1" };
    ASSERT_EQ(SmsSendMessage(handle, to, Utf16Le(u"with report"), report), results::Ok);
    // The injected failure is used up by the next send, so the one after it succeeds without any
    // reset.
    ASSERT_TRUE(SetFailNextSend(DatabasePath(), results::CallFailed));
    EXPECT_EQ(SmsSendMessage(handle, to, Utf16Le(u"fails"), report), results::CallFailed);
    EXPECT_EQ(SmsSendMessage(handle, to, Utf16Le(u"fails once only"), TextProviderData {}), results::Ok);
    ASSERT_TRUE(SetSendDelay(DatabasePath(), 200));
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(SmsSendMessage(handle, to, Utf16Le(u"slow"), TextProviderData {}), results::Ok);
    // Only a lower bound is checked. The delay is spent inside the call, and a slow machine can
    // lengthen it but not shorten it.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    SmsClose(handle);

    auto sends = Sends();
    ASSERT_EQ(sends.size(), 4u);
    EXPECT_TRUE(sends[0].statusReport);
    EXPECT_EQ(sends[0].delivery, DeliveryState::Pending);
    EXPECT_EQ(sends[1].result, results::CallFailed);
    EXPECT_EQ(sends[1].delivery, DeliveryState::None) << "a failed send is never delivered";
    EXPECT_FALSE(sends[2].statusReport);

    // Sends are numbered from 1, so number 1 is sends[0]. Number 2 failed and number 3 asked for
    // no report, so both exist but cannot be reported on, while 0 and 5 lie outside the four
    // records.
    EXPECT_EQ(ReportDelivery(DatabasePath(), 1, false), results::Ok);
    EXPECT_EQ(ReportDelivery(DatabasePath(), 2, false), results::InvalidArgument);
    EXPECT_EQ(ReportDelivery(DatabasePath(), 3, false), results::InvalidArgument);
    EXPECT_EQ(ReportDelivery(DatabasePath(), 5, false), results::NotFound);
    EXPECT_EQ(ReportDelivery(DatabasePath(), 0, false), results::NotFound);
    EXPECT_EQ(Sends()[0].delivery, DeliveryState::Delivered);
    EXPECT_TRUE(ClearSmsSends(DatabasePath()));
    EXPECT_TRUE(Sends().empty());
}

TEST_F(ModemTest, TheCallLogIsASnapshotNewestFirstWithStartTimesKeptApart)
{
    CallLogEntry missed;
    missed.number = u"0151 1";
    missed.startTime = Minute(5);
    // The append returns the start time actually stored, which can differ from the one passed in,
    // as the tie below shows.
    ASSERT_EQ(AppendCallLogEntry(DatabasePath(), missed), Minute(5));
    CallLogEntry tie = missed;
    tie.direction = CallDirection::Incoming;
    tie.connected = true;
    EXPECT_EQ(AppendCallLogEntry(DatabasePath(), tie), FileTime { Minute(5).ticks + 1 }) << "a tie moves on by a tick";
    // The oldest call is appended last, so finding it at the end of the reading shows that the
    // order comes from the start time and not from the order of writing.
    CallLogEntry hidden;
    hidden.startTime = Minute(1);
    ASSERT_TRUE(AppendCallLogEntry(DatabasePath(), hidden));

    size_t before = OpenCallLogHandles();
    CallLogHandle handle = 0;
    ASSERT_EQ(PhoneOpenCallLog(&handle), results::Ok);
    EXPECT_EQ(OpenCallLogHandles(), before + 1);
    // At minute 9 this would be the newest entry and come first if the log were read live. The
    // three entries read below show that the handle kept what it saw on opening.
    CallLogEntry later = missed;
    later.startTime = Minute(9);
    ASSERT_TRUE(AppendCallLogEntry(DatabasePath(), later)) << "written after the open: not in this reading";

    std::vector<CallLogEntry> read;
    CallLogEntry entry;
    HResult result;
    // Ok means that an entry was filled in, and False means the end. Reading past the end gives
    // False again, and only a closed handle turns that into InvalidArgument.
    while ((result = PhoneGetCallLogEntry(handle, &entry)) == results::Ok)
        read.push_back(entry);
    EXPECT_EQ(result, results::False);
    EXPECT_EQ(PhoneGetCallLogEntry(handle, &entry), results::False);
    EXPECT_EQ(PhoneCloseCallLog(handle), results::Ok);
    EXPECT_EQ(PhoneGetCallLogEntry(handle, &entry), results::InvalidArgument);
    EXPECT_EQ(OpenCallLogHandles(), before);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].direction, CallDirection::Incoming);
    EXPECT_EQ(read[1].direction, CallDirection::Missed);
    EXPECT_FALSE(read[2].number) << "a hidden number stays hidden";
    for (size_t i = 1; i < read.size(); ++i)
        EXPECT_GT(read[i - 1].startTime.ticks, read[i].startTime.ticks);

    SetCallLogOpenFailureForTests(results::CallFailed);
    EXPECT_EQ(PhoneOpenCallLog(&handle), results::CallFailed);
    SetCallLogOpenFailureForTests(0);
}

TEST_F(ModemTest, APlacedCallRaisesTheCountThenLogsItselfBeforeTheCountDrops)
{
    // Calls last 150 ms here, so the 600 ms sleep below leaves ample time for the call to end and
    // be logged.
    SetCallDurationForTests(150);
    PhoneMakeCallInfo bad;
    bad.destination = u"";
    EXPECT_EQ(PhoneMakeCall(bad), results::InvalidArgument);
    bad.destination = u"0151 2";
    bad.flags = 7;
    EXPECT_EQ(PhoneMakeCall(bad), results::InvalidArgument);

    // The count must already be 0 the moment the log holds the call, and 1 before.
    std::mutex mutex;
    // Each pair holds the active count and the size of the log at the moment the count changed.
    // The watch may report from another thread, hence the mutex.
    std::vector<std::pair<uint32_t, size_t>> seen;
    using namespace messagingregistry;
    ProgramRegistry()->AddWatch(PhoneRoot, PhoneKey, ActiveCallCount, [&](const std::optional<RegistryValue>& value) {
        std::lock_guard lock(mutex);
        seen.emplace_back(value ? value->number : 999, ReadCallLog(DatabasePath())->size());
    });
    PhoneMakeCallInfo call;
    call.destination = u"+49 (151) 1234567";
    call.calledParty = u"Anna";
    ASSERT_EQ(PhoneMakeCall(call), results::Ok);
    EXPECT_EQ(ActiveCalls(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(ActiveCalls(), 0u);
    // The watch refers to local variables of this test, so it is stopped before they are read for
    // the last time and go out of scope.
    ProgramRegistry()->StopWatching();
    {
        std::lock_guard lock(mutex);
        // The log is still empty when the count rises to 1 and already holds the call when it
        // falls to 0. Reversing the two steps at the end of a call would give { 0, 0 } as the
        // second pair.
        EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, size_t>> { { 1, 0 }, { 0, 1 } }));
    }

    auto log = ReadCallLog(DatabasePath());
    ASSERT_EQ(log->size(), 1u);
    EXPECT_EQ((*log)[0].direction, CallDirection::Outgoing);
    EXPECT_TRUE((*log)[0].outgoing && (*log)[0].connected);
    EXPECT_EQ((*log)[0].number, u"+49 (151) 1234567");
    EXPECT_EQ((*log)[0].name, u"Anna");
    auto dialed = ReadDialedCalls(DatabasePath());
    // The two refused calls are listed as well, in the order they were placed, although neither
    // reached the call log.
    ASSERT_EQ(dialed->size(), 3u);
    EXPECT_EQ((*dialed)[0].result, results::InvalidArgument);
    EXPECT_EQ((*dialed)[1].flags, 7u);
    EXPECT_EQ((*dialed)[2].destination, u"+49 (151) 1234567");
    EXPECT_EQ((*dialed)[2].calledParty, u"Anna");
    EXPECT_EQ((*dialed)[2].result, results::Ok);
    SetCallDurationForTests(2000);
}

TEST_F(ModemTest, EndingTheSimulatedCallsHangsUpAtOnce)
{
    // At a minute each, the calls cannot end by themselves during the test, so a count of 0 can
    // only come from EndSimulatedCalls.
    SetCallDurationForTests(60000);
    PhoneMakeCallInfo call;
    call.destination = u"112";
    ASSERT_EQ(PhoneMakeCall(call), results::Ok);
    ASSERT_EQ(PhoneMakeCall(call), results::Ok);
    EXPECT_EQ(ActiveCalls(), 2u);
    EndSimulatedCalls();
    EXPECT_EQ(ActiveCalls(), 0u);
    EXPECT_EQ(ReadCallLog(DatabasePath())->size(), 2u);
    SetCallDurationForTests(2000);
}

TEST_F(ModemTest, AnIncomingCallRingsThenLogsThenEnds)
{
    IncomingCall call;
    call.number = u"0151 3";
    call.missed = true;
    call.roaming = true;
    call.start = Minute(2);
    call.ringMs = 50;
    // The call has run its whole course when this returns: the entry is logged and the count is
    // back at 0 without any waiting here.
    ASSERT_EQ(SimulateIncomingCall(call), Minute(2));
    auto log = ReadCallLog(DatabasePath());
    ASSERT_EQ(log->size(), 1u);
    EXPECT_EQ((*log)[0].direction, CallDirection::Missed);
    EXPECT_FALSE((*log)[0].connected);
    EXPECT_TRUE((*log)[0].roaming);
    EXPECT_EQ(ActiveCalls(), 0u);
}

}
}
