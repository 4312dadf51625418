#pragma once

#include "platform/files/FileTime.h"
#include "platform/messaging/MessageResults.h"
#include "platform/messaging/SmsBufferExchange.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel {

// An SMS as the network hands it to the phone.
struct IncomingSms {
    std::u16string sender; // as received: a number or a name, never normalised
    std::u16string text;
    std::optional<std::u16string> senderName; // the sender's name when the network gives one
    FileTime sentTime;    // the sender's time stamp (UTC)
    FileTime arrivalTime; // UTC
};

struct ReceiveOutcome {
    HResult result { results::CallFailed };
    std::vector<uint8_t> entryId; // of the stored message
    // Set when the interception rule is registered and the program was told.
    std::optional<AnnounceResult> announced;
    // The program did not take it (or was not found) and it waits in the queue for it.
    bool queued { false };
};

inline constexpr size_t MaxSenderLength = 255;

// Receives an SMS into the program's store, in this order: the message goes
// into the Inbox of the store "SMS" (unread); when the interception rule is
// registered, the running program is told through "SmsBuffer" and waited for
// (a message it did not take is queued for it); only then is "Count" written,
// so the program counts the message once.
ReceiveOutcome ReceiveSms(const IncomingSms& sms, const AnnounceOptions& options = {});

// Whether the interception rule is registered in the program's registry.
bool IsSmsInterceptionRegistered();

}
