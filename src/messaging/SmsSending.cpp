/*
 * Sends a text through the phone's SMS library, files a copy of it and counts the sends under way.
 * SendSmsAndRecord ties the first two together: SendTextSms opens a handle, sends and closes it,
 * and FileSentCopy runs only after a success and if the setting allows it. The count is kept apart
 * from sending: NoteSmsSendStarted and NoteSmsSendEnded bracket a send, and WaitForSmsSends blocks
 * until the count is zero or the time is up.
 */
#include "messaging/SmsSending.h"

#include "core/TextFormat.h"
#include "mapi/MAPIFolder.h"
#include "mapi/MAPIMessage.h"
#include "mapi/MAPIMsgStore.h"
#include "mapi/MAPISession.h"
#include "platform/files/LocalClock.h"
#include "platform/messaging/MessageProperties.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/SmsLibrary.h"
#include "platform/registry/Registry.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowSystem.h"
#include "toolkit/Window.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace nimbrel {

namespace {

// The value when the key opens; nothing as the value when it is missing.
struct SettingRead {
    bool keyOpened { false };
    std::optional<RegistryValue> value;
};

// Keeps a key that does not open apart from a missing value, because delivery reports are on in
// the first case and off in the second.
SettingRead ReadInboxSetting(std::u16string_view name)
{
    SettingRead read;
    if (std::optional<RegistryKey> key = RegistryKey::Open(RegistryRoot::CurrentUser, InboxSettingsKey)) {
        read.keyOpened = true;
        read.value = key->GetValue(name);
    }
    return read;
}

// A value of another registry type does not match, not even a text that reads "1".
bool IsNumber(const std::optional<RegistryValue>& value, uint32_t number)
{
    return value && value->type == RegistryType::Number && value->number == number;
}

void ShowServiceError()
{
    const WindowHandle main = GetMainWindowHandle();
    auto show = [main] { MessageBox(main, SmsServiceErrorText, u"Error", MB_OK); };
    // When the box cannot be run on the main window's thread, the calling thread shows it, so the
    // error is not lost.
    if (!RunOnWindowThread(main, show))
        show();
}

// The count changes only under the mutex, and each decrease signals the condition.
struct SendWorkers {
    std::mutex mutex;
    std::condition_variable ended;
    int running { 0 };
};

// Never destroyed: a hung worker may still end after the program's statics are gone.
SendWorkers& Workers()
{
    // C++ runs this initialization once, even when two threads arrive together.
    static auto* workers = new SendWorkers;
    return *workers;
}

std::vector<uint8_t> Utf16LeBytes(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    // Low byte first, whatever the machine's own order: U+20AC becomes AC 20. A surrogate pair
    // stays two units and takes four bytes.
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

}

bool IsSmsDeliveryReportEnabled()
{
    const SettingRead read = ReadInboxSetting(u"SMSDeliveryNotify");
    return !read.keyOpened || IsNumber(read.value, 1);
}

bool IsSaveSentEnabled()
{
    const SettingRead read = ReadInboxSetting(u"SaveSent");
    return !read.keyOpened || !IsNumber(read.value, 0);
}

HResult SendTextSms(std::u16string_view number, std::u16string_view text)
{
    SmsHandle handle = 0;
    const HResult opened = SmsOpen(TextSmsProtocol, smsmode::Send, &handle);
    if (opened < 0) {
        // Only a failed open shows the box; later failures are told by the result alone. No handle
        // was opened, so this path closes none.
        ShowServiceError();
        return opened;
    }
    // Remains the result when the number is too long; the handle is still closed below.
    HResult result = results::InvalidArgument;
    if (number.size() <= MaxSmsAddressLength) {
        SmsAddress destination;
        // The empty test comes first because front() on an empty view is undefined. The "+" stays
        // part of the address.
        destination.type = !number.empty() && number.front() == u'+' ? SmsAddressType::International : SmsAddressType::Unknown;
        destination.address = number;
        TextProviderData options;
        options.messageOptions = IsSmsDeliveryReportEnabled() ? smsprovider::StatusReport : 0;
        options.messageClass = smsprovider::MessageClass1;
        options.replaceOption = smsprovider::ReplaceNone;
        const std::vector<uint8_t> bytes = Utf16LeBytes(text);
        result = SmsSendMessage(handle, destination, bytes, options);
    }
    SmsClose(handle);
    return result;
}

MAPIRow FileSentCopy(std::u16string_view recipientName, std::u16string_view number, std::u16string_view text, FileTime time)
{
    // Each object is opened through the one before it, and reverse destruction releases the
    // message and the folder before the store and the session.
    std::unique_ptr<MessageSession> session;
    if (!MapiLogon(session))
        return {};
    std::unique_ptr<MAPIMsgStore> store = OpenMsgStoreByName(session.get(), u"SMS");
    if (!store)
        return {};
    std::unique_ptr<MAPIFolder> sentItems = store->OpenFolder(tags::SentMailEntryId);
    if (!sentItems)
        return {};
    std::unique_ptr<MAPIMessage> message = sentItems->CreateMessage();
    if (!message)
        return {};
    MAPIRecipient recipient;
    recipient.displayName = recipientName;
    recipient.address = number;
    recipient.addressType = u"SMS";
    recipient.recipientType = static_cast<int>(RecipientTo);
    // The chain stops at the first failure, so SaveChanges runs only for a message whose
    // recipient, text, flags and times were all set.
    if (!message->AddRecipients({ recipient }) || !message->SetSmsText(text) || !message->SetSentFlags()
        || !message->SetTimes(time) || !message->SaveChanges())
        return {};
    // Read after the save, since MAPI may not give a new message its entry id before that.
    return message->GetEntryId();
}

SmsSendOutcome SendSmsAndRecord(std::u16string_view recipientName, std::u16string_view number, std::u16string_view text)
{
    SmsSendOutcome outcome;
    outcome.result = SendTextSms(number, text);
    // Stamped by the clock the header shows, so a run on a fixed clock files the same time every time.
    outcome.time = GetClockFileTime();
    // A failed send keeps its time, but its sentCopy stays empty.
    if (outcome.Failed())
        return outcome;
    if (IsSaveSentEnabled())
        outcome.sentCopy = FileSentCopy(recipientName, number, text, outcome.time);
    return outcome;
}

std::u16string SendFailureText(std::u16string_view failureText, HResult result)
{
    char digits[16];
    // The cast prints a negative result as its 32-bit pattern: at most eight digits and the NUL,
    // well within the buffer.
    std::snprintf(digits, sizeof digits, "%x", static_cast<uint32_t>(result));
    std::u16string text(failureText);
    text += u" (";
    for (const char* c = digits; *c; ++c)
        text += static_cast<char16_t>(*c);
    text += u')';
    return text;
}

// Each start needs exactly one end after it. WaitForSmsSends looks for a count of exactly zero, so
// a missing end makes it use up its whole time.
void NoteSmsSendStarted()
{
    SendWorkers& workers = Workers();
    std::lock_guard lock(workers.mutex);
    ++workers.running;
}

void NoteSmsSendEnded()
{
    SendWorkers& workers = Workers();
    {
        std::lock_guard lock(workers.mutex);
        --workers.running;
    }
    // Notified after unlocking, so a woken waiter does not run straight into a held mutex.
    workers.ended.notify_all();
}

bool WaitForSmsSends(uint32_t milliseconds)
{
    SendWorkers& workers = Workers();
    std::unique_lock lock(workers.mutex);
    return workers.ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return workers.running == 0; });
}

// A snapshot: the count may change as soon as the lock is released.
int RunningSmsSends()
{
    SendWorkers& workers = Workers();
    std::lock_guard lock(workers.mutex);
    return workers.running;
}

std::u16string SmsCounterText(std::u16string_view text)
{
    // A single unit above 0xFF moves the whole text to the smaller limits.
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t unit) { return unit > 0xFF; });
    const int64_t single = wide ? 70 : 160;
    const int64_t perPart = wide ? 67 : 153;
    const auto length = static_cast<int64_t>(text.size());
    // Exactly 160 narrow units still fit and give "(0/160)"; an empty text gives "(160/160)".
    if (length <= single)
        return FormatText(u"(%i/%i)", { single - length, single });
    // Rounds up: 161 narrow units need (161 + 152) / 153 = 2 parts with 306 - 161 = 145 left, so
    // "(145/2)". 71 wide units also need 2 parts and give "(63/2)".
    const int64_t parts = (length + perPart - 1) / perPart;
    return FormatText(u"(%i/%i)", { parts * perPart - length, parts });
}

}
