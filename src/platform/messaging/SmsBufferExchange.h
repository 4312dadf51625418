#pragma once

#include "platform/ipc/SmsBufferRecord.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nimbrel {

class SharedMemory;

// The hand-over of one incoming SMS to the running program through the shared
// buffer "SmsBuffer": the interception writes the record and sends
// "NimbrelNewSMS" through the program's instance channel; the program takes
// the record while it handles that message, which frees the buffer (its
// entry-id size word becomes 0). The interception waits for that before it
// writes the next record, so no SMS overwrites another unread.

// The instance-channel name of the program's main window ("contact") for the
// current program folder; the same name the window serves under.
std::string MainWindowInstanceName();

inline constexpr const char* NewSmsMessageName = "NimbrelNewSMS";

struct AnnounceOptions {
    std::string bufferName { SmsBufferName };
    std::string instanceName { MainWindowInstanceName() };
    uint32_t timeoutMs { 2000 }; // for a busy buffer, and again for the program to take the record
};

enum class AnnounceResult {
    Handled,    // the program took the record
    NotRunning, // no program runs (or none ever made the buffer): nothing was left behind
    TimedOut,   // the program was told but did not take the record in time
    Failed,     // the buffer or its lock is not this user's alone
};

// Writes the record (the sender cut to its field) and tells the running program.
// Several announcers, in any processes, take turns.
AnnounceResult AnnounceNewSms(const SmsBufferRecord& record, const AnnounceOptions& options = {});

// The program's side: the record waiting in the buffer, taken out of it (the
// buffer is free afterwards). Nothing when no record waits, or when the one
// that waits is malformed (its entry-id size is over 536); a malformed record
// is dropped as well.
std::optional<SmsBufferRecord> TakeSmsBufferRecord(SharedMemory& buffer);

// True when no record waits in the buffer.
bool IsSmsBufferFree(const SharedMemory& buffer);

}
