#pragma once

#include "platform/files/FileTime.h"
#include "platform/messaging/MessageResults.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel {

namespace phonecall {
inline constexpr uint32_t Default = 1; // dial at once
inline constexpr uint32_t Prompt = 2;  // ask the user first
}

// A call request. The destination is data, never a command: it is checked as
// the SMS library checks addresses and recorded exactly as given.
struct PhoneMakeCallInfo {
    uint32_t flags { phonecall::Default };
    std::u16string destination;
    std::optional<std::u16string> applicationName;
    std::optional<std::u16string> calledParty;
    std::optional<std::u16string> comment;
};

// Places a simulated call from the program: the attempt is recorded (tools/modem
// "list dialed"); on success "Active Call Count" becomes 1 and, when the call
// hangs up two seconds later (or when EndSimulatedCalls runs, at the latest at
// exit), the call goes into the call log before the count drops to 0, so a
// reader woken by the count finds it. InvalidArgument for an empty, overlong
// or undialable destination or unknown flags.
HResult PhoneMakeCall(const PhoneMakeCallInfo& info);

// Hangs up every simulated call of this process now.
void EndSimulatedCalls();
// How long a placed call lasts (2000 ms unless changed). Tests only.
void SetCallDurationForTests(uint32_t milliseconds);

// A call reaching the phone, as the network would bring it: "Active Call Count"
// 1 while it rings, then the call-log entry (answered: incoming and connected;
// missed), then the count 0. The database and registry are the program's.
// The start time, moved on by a tick when another call has the same one.
struct IncomingCall {
    std::u16string number;
    bool missed { false };
    bool roaming { false };
    FileTime start;          // UTC
    uint32_t ringMs { 300 }; // long enough for a poller of the count to see it rise
};
std::optional<FileTime> SimulateIncomingCall(const IncomingCall& call);

}
