#pragma once

#include "platform/ipc/SmsBufferRecord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class SharedMemory;

// The hand-over of one incoming SMS to the running program through the shared
// buffer "SmsBuffer": the interception writes the record and sends
// "NimbrelNewSMS" through the program's instance channel; the program takes
// the record while it handles that message, which frees the buffer (its
// entry-id size word becomes 0). The interception waits for that before it
// writes the next record, so no SMS overwrites another unread. An SMS the
// program does not take within the wait is queued (see QueueUntakenSms), so
// none is lost to a busy or stopped program.

// The instance-channel name of the program's main window ("contact") for the
// current program folder; the same name the window serves under.
std::string MainWindowInstanceName();

inline constexpr const char* NewSmsMessageName = "NimbrelNewSMS";

struct AnnounceOptions {
    std::string bufferName { SmsBufferName };
    std::string instanceName { MainWindowInstanceName() };
    uint32_t timeoutMs { 2000 }; // the whole announcement: taking turns, a busy buffer, telling the program and its taking
};

enum class AnnounceResult {
    Handled,    // the program took the record
    NotRunning, // no program runs (or none ever made the buffer): nothing was left behind
    TimedOut,   // the program did not take the record in time (it may still)
    Failed,     // the program runs, but its buffer or lock is missing or not this user's alone
};

// The program's side: its "SmsBuffer" and the lock its announcers take turns
// by, made when the program starts (exclusively, mode 0600, or this user's own
// left behind by an earlier run from the same folder), both names removed
// when the object goes.
class SmsBufferHost {
public:
    // Null when either name is taken by another user or open to others; the
    // problem then names the block and the reason.
    static std::unique_ptr<SmsBufferHost> Create(std::string_view bufferName = SmsBufferName, std::string* problem = nullptr);
    ~SmsBufferHost();
    SmsBufferHost(const SmsBufferHost&) = delete;
    SmsBufferHost& operator=(const SmsBufferHost&) = delete;

    SharedMemory& Buffer() { return *m_buffer; }
    const SharedMemory& Buffer() const { return *m_buffer; }

private:
    SmsBufferHost(std::unique_ptr<SharedMemory> buffer, std::unique_ptr<SharedMemory> lock);

    std::unique_ptr<SharedMemory> m_buffer;
    std::unique_ptr<SharedMemory> m_lock;
};

// The name of the lock announcers of a buffer take turns by.
std::string SmsBufferLockName(std::string_view bufferName);

// Writes the record (the sender cut to its field) and tells the running program.
// Several announcers, in any processes, take turns. Returns within the options'
// wait however the program behaves; a record the program was told of stays in
// the buffer for it, and a busy buffer is never overwritten.
AnnounceResult AnnounceNewSms(const SmsBufferRecord& record, const AnnounceOptions& options = {});

// The program's side: the record waiting in the buffer, taken out of it (the
// buffer is free afterwards). Nothing when no record waits, or when the one
// that waits is malformed (its entry-id size is over 536); a malformed record
// is dropped as well.
std::optional<SmsBufferRecord> TakeSmsBufferRecord(SharedMemory& buffer);

// True when no record waits in the buffer.
bool IsSmsBufferFree(const SharedMemory& buffer);

// The queue of SMS whose announcement the program did not take, in the program
// folder's registry: the receive path files one there before "Count" rises,
// and the program takes them all (oldest first) when it next handles
// "NimbrelNewSMS" or a change of "Count". At most MaxQueuedSms wait; one more
// is left to the program's recount, which "Count" rising starts.
bool QueueUntakenSms(const SmsBufferRecord& record);
std::vector<SmsBufferRecord> TakeQueuedSms();
inline constexpr size_t MaxQueuedSms = 256;

}
