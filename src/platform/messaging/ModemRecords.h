#pragma once

#include "platform/files/FileTime.h"
#include "platform/messaging/MessageResults.h"
#include "platform/messaging/SmsLibrary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel {

// What the simulated modem remembers in "messages.db" (all functions take its
// Linux path): the SMS sent, the calls dialled, and the hooks tools/modem sets
// for the running program.

enum class DeliveryState : uint32_t {
    None = 0,      // no report was asked for (or the send failed)
    Pending = 1,   // a report was asked for and has not come
    Delivered = 2,
    Failed = 3,
};

struct SmsSendRecord {
    int64_t id { 0 };
    FileTime time; // UTC
    std::u16string address;
    SmsAddressType addressType { SmsAddressType::Unknown };
    std::u16string text;
    uint32_t parts { 0 };
    bool statusReport { false };
    uint32_t messageClass { 0 };
    HResult result { 0 };
    DeliveryState delivery { DeliveryState::None };
};

struct DialedCallRecord {
    int64_t id { 0 };
    FileTime time; // UTC
    std::u16string destination; // as given
    std::optional<std::u16string> calledParty;
    uint32_t flags { 0 };
    HResult result { 0 };
};

struct ModemHooks {
    std::optional<HResult> failNextSend; // the next send's result, used once
    bool serviceOn { true };
    uint32_t sendDelayMs { 0 };
};

inline constexpr uint32_t MaxSendDelayMs = 600000;

// Oldest first.
std::optional<std::vector<SmsSendRecord>> ReadSmsSends(const std::string& databasePath);
std::optional<std::vector<DialedCallRecord>> ReadDialedCalls(const std::string& databasePath);
bool ClearSmsSends(const std::string& databasePath);

// The delivery report of the send with this 1-based position among all sends:
// NotFound when there is no such send, InvalidArgument when it asked for no
// report or failed.
HResult ReportDelivery(const std::string& databasePath, size_t position, bool failed);

std::optional<ModemHooks> ReadModemHooks(const std::string& databasePath);
// A failure code (negative) for the next send; a code of 0 clears it.
bool SetFailNextSend(const std::string& databasePath, HResult code);
bool SetSmsServiceOn(const std::string& databasePath, bool on);
bool SetSendDelay(const std::string& databasePath, uint32_t milliseconds);

}
