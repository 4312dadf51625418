#pragma once

#include "platform/messaging/MessageResults.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nimbrel {

// The SMS library of the simulated modem. Sends go nowhere: each one is
// recorded in "messages.db" (see ModemRecords.h), where tools/modem lists it,
// fails it on purpose or delays it. The library never files a copy in Sent
// Items; the program does that.

inline constexpr std::u16string_view TextSmsProtocol = u"Microsoft Text SMS Protocol";

namespace smsmode {
inline constexpr uint32_t Receive = 1;
inline constexpr uint32_t Send = 2;
}

enum class SmsAddressType : uint32_t {
    Unknown = 0,
    International = 1, // the number begins with "+"
};

struct SmsAddress {
    SmsAddressType type { SmsAddressType::Unknown };
    std::u16string address; // as the user typed it, at most MaxSmsAddressLength units
};

inline constexpr size_t MaxSmsAddressLength = 255;

// The text provider's options of one send.
struct TextProviderData {
    uint32_t messageOptions { 0 }; // smsprovider::StatusReport asks for a delivery report
    uint32_t messageClass { 1 };
    uint32_t replaceOption { 0 };
};

namespace smsprovider {
inline constexpr uint32_t StatusReport = 0x2;
inline constexpr uint32_t MessageClass1 = 1;
inline constexpr uint32_t ReplaceNone = 0;
}

// An open connection to the SMS service; 0 is never a handle.
using SmsHandle = uint32_t;
using SmsMessageId = int64_t;

// InvalidArgument for another protocol or modes without smsmode::Send;
// ServiceNotActive while tools/modem has switched the service off.
HResult SmsOpen(std::u16string_view protocol, uint32_t modes, SmsHandle* handle);
// Sends one message: `text` is its UTF-16LE bytes without a terminating NUL.
// InvalidArgument for an unknown handle, an empty, overlong or undialable
// address, or a text of no bytes, of an odd count or beyond MaxSmsParts parts;
// otherwise the result the modem was told to give (Ok by default), after the
// delay it was told to take. Every send of an open handle is recorded with its result.
HResult SmsSendMessage(SmsHandle handle, const SmsAddress& destination, std::span<const uint8_t> text,
    const TextProviderData& providerData, SmsMessageId* messageId = nullptr);
HResult SmsClose(SmsHandle handle);

// Handles opened and not closed yet, for tests.
size_t OpenSmsHandles();

// A number the modem can dial: digits, "*", "#", a "+" before the first
// digit, and the separators " ()-./", with at least one digit.
bool IsDialableAddress(std::u16string_view address);

// Parts an SMS of this text takes: 160 units in one part and 153 in each of
// several, or 70 and 67 when any unit is above 0xFF.
uint32_t SmsPartCount(std::u16string_view text);
inline constexpr uint32_t MaxSmsParts = 255;

}
