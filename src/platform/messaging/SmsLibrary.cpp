/*
 * Records outgoing SMS in a database instead of sending them, behind handles that callers open and
 * close. SmsOpen ties a new handle to the database path of that moment; SmsSendMessage looks the
 * path up, checks the message, sits out a configured delay and then writes one row with the
 * outcome in a transaction. The handle table is shared by the whole process and guarded by one
 * mutex, which a send lets go of before it waits.
 */
#include "platform/messaging/SmsLibrary.h"

#include "platform/messaging/MessageDatabase.h"
#include "platform/messaging/ModemRecords.h"

#include <chrono>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unordered_map>

namespace nimbrel {

using namespace messagestore;

namespace {

struct Handles {
    std::mutex mutex;
    std::unordered_map<SmsHandle, std::string> open; // handle -> database path
    SmsHandle last { 0 };
};

Handles& GetHandles()
{
    static Handles handles;
    return handles;
}

std::u16string DecodeUtf16Le(std::span<const uint8_t> bytes)
{
    std::u16string text(bytes.size() / 2, u'\0');
    // An odd last byte is dropped here: 5 bytes give 2 units. Validate still notices it, as it
    // gets the raw bytes too.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return text;
}

HResult Validate(const SmsAddress& destination, std::span<const uint8_t> bytes, const std::u16string& text)
{
    if (destination.address.size() > MaxSmsAddressLength || !IsDialableAddress(destination.address))
        return results::InvalidArgument;
    if (destination.type != SmsAddressType::Unknown && destination.type != SmsAddressType::International)
        return results::InvalidArgument;
    if (bytes.empty() || bytes.size() % 2 != 0 || SmsPartCount(text) > MaxSmsParts)
        return results::InvalidArgument;
    return results::Ok;
}

}

bool IsDialableAddress(std::u16string_view address)
{
    bool digit = false;
    for (char16_t c : address) {
        if (c >= u'0' && c <= u'9') {
            digit = true;
        } else if (c == u'+') {
            if (digit)
                return false;
        } else if (c != u'*' && c != u'#' && c != u' ' && c != u'(' && c != u')' && c != u'-' && c != u'.' && c != u'/') {
            return false;
        }
    }
    return digit;
}

uint32_t SmsPartCount(std::u16string_view text)
{
    bool wide = false;
    // One unit above 0xFF puts the whole text on the smaller limits; an emoji's surrogates are
    // above it and count as two units.
    for (char16_t c : text)
        wide |= c > 0xFF;
    size_t single = wide ? 70 : 160;
    size_t perPart = wide ? 67 : 153;
    if (text.size() <= single)
        return 1;
    // Rounds up: 306 narrow units give 458 / 153 = 2 parts, 307 give 459 / 153 = 3.
    size_t parts = (text.size() + perPart - 1) / perPart;
    // Clamped, so that a huge count cannot wrap to a small one and pass the check against
    // MaxSmsParts.
    return parts > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(parts);
}

HResult SmsOpen(std::u16string_view protocol, uint32_t modes, SmsHandle* handle)
{
    if (!handle)
        return results::InvalidArgument;
    *handle = 0;
    // Send alone (2) or with Receive (3) passes; Receive alone (1) or a further bit (6) does not.
    if (protocol != TextSmsProtocol || !(modes & smsmode::Send) || (modes & ~(smsmode::Send | smsmode::Receive)))
        return results::InvalidArgument;
    std::string path = ProgramDatabasePath();
    auto hooks = ReadModemHooks(path);
    if (!hooks)
        return results::CallFailed;
    if (!hooks->serviceOn)
        return results::ServiceNotActive;
    Handles& handles = GetHandles();
    std::lock_guard lock(handles.mutex);
    // Once the counter wraps it must skip 0, which means no handle, and the numbers still open.
    do {
        ++handles.last;
    } while (handles.last == 0 || handles.open.contains(handles.last));
    handles.open[handles.last] = std::move(path);
    *handle = handles.last;
    return results::Ok;
}

HResult SmsSendMessage(SmsHandle handle, const SmsAddress& destination, std::span<const uint8_t> text,
    const TextProviderData& providerData, SmsMessageId* messageId)
{
    if (messageId)
        *messageId = 0;
    std::string path;
    {
        Handles& handles = GetHandles();
        std::lock_guard lock(handles.mutex);
        auto found = handles.open.find(handle);
        if (found == handles.open.end())
            return results::InvalidArgument;
        path = found->second;
    }
    std::u16string decoded = DecodeUtf16Le(text);
    // A rejected message does not return here: it skips the delay and leaves the injected failure
    // for a later send, but is still recorded with its result.
    HResult result = Validate(destination, text, decoded);
    if (result >= 0) {
        auto hooks = ReadModemHooks(path);
        // A hung network: the sender waits in real time, whatever clock the program runs on.
        if (hooks && hooks->sendDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(hooks->sendDelayMs, MaxSendDelayMs)));
    }
    // Opened after the delay, so no transaction is held while a send sleeps.
    auto connection = Connection::Open(path);
    if (!connection)
        return results::CallFailed;
    Transaction transaction(*connection);
    if (!transaction.IsActive())
        return results::CallFailed;
    if (result >= 0) {
        // The injected failure is taken by exactly one send, even with several senders at once.
        Statement hook(*connection, "SELECT value FROM modem_hooks WHERE name = 'fail-next-send'");
        if (hook.Step()) {
            result = static_cast<HResult>(hook.Integer(0));
            Statement clear(*connection, "DELETE FROM modem_hooks WHERE name = 'fail-next-send'");
            if (!clear.Run())
                return results::CallFailed;
        }
    }
    bool report = (providerData.messageOptions & smsprovider::StatusReport) != 0;
    Statement record(*connection,
        "INSERT INTO sms_sends(time, address, address_type, text, parts, status_report, message_class, result, delivery)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    // Delivery starts as Pending just when a report was asked for and the send did not fail.
    record.Bind(1, CurrentFileTime().ticks)
        .Bind(2, std::u16string_view(destination.address))
        .Bind(3, static_cast<int64_t>(destination.type))
        .Bind(4, std::u16string_view(decoded))
        .Bind(5, static_cast<int64_t>(SmsPartCount(decoded)))
        .Bind(6, report ? 1 : 0)
        .Bind(7, static_cast<int64_t>(providerData.messageClass))
        .Bind(8, static_cast<int64_t>(result))
        .Bind(9, static_cast<int64_t>(report && result >= 0 ? DeliveryState::Pending : DeliveryState::None));
    if (!record.Run())
        return results::CallFailed;
    // SQLite keeps this id per connection, so another sender's insert through its own connection
    // cannot change it.
    int64_t id = sqlite3_last_insert_rowid(connection->Handle());
    if (!transaction.Commit())
        return results::CallFailed;
    // A failed send has a row too, but its caller keeps the 0 set at the start.
    if (messageId && result >= 0)
        *messageId = id;
    return result;
}

HResult SmsClose(SmsHandle handle)
{
    Handles& handles = GetHandles();
    std::lock_guard lock(handles.mutex);
    // A second close of the same handle erases nothing and gets InvalidArgument.
    return handles.open.erase(handle) == 1 ? results::Ok : results::InvalidArgument;
}

size_t OpenSmsHandles()
{
    Handles& handles = GetHandles();
    std::lock_guard lock(handles.mutex);
    return handles.open.size();
}

}
