#pragma once

#include "platform/files/FileTime.h"
#include "platform/messaging/MessageResults.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nimbrel {

class MessageSession;
namespace messagestore {
struct SessionState;
}

// How a call went, numbered as the phone numbers it.
enum class CallDirection : uint32_t {
    Missed = 0,
    Incoming = 1,
    Outgoing = 2,
};

// One call of the phone's call log. `outgoing` is set exactly when the direction is Outgoing.
struct CallLogEntry {
    FileTime startTime; // UTC
    FileTime endTime;   // UTC
    CallDirection direction { CallDirection::Missed };
    bool outgoing { false };
    bool connected { false };
    bool ended { true };
    bool roaming { false };
    uint32_t callerIdType { 0 };
    std::optional<std::u16string> number; // none for a caller who hid the number
    std::u16string name;
    std::u16string nameType;
    std::u16string note;

    bool operator==(const CallLogEntry&) const = default;
};

// An open reading of the call log; 0 is never a handle.
using CallLogHandle = uint32_t;

// Opens the call log of the program's "messages.db": the calls as they are now,
// newest first. CallFailed when the database cannot be read (or a failure was
// injected).
HResult PhoneOpenCallLog(CallLogHandle* handle);
// The next entry: Ok with it, False after the last, InvalidArgument for an unknown handle.
HResult PhoneGetCallLogEntry(CallLogHandle handle, CallLogEntry* entry);
HResult PhoneCloseCallLog(CallLogHandle handle);

// Handles opened and not closed yet, for tests.
size_t OpenCallLogHandles();
// Makes every PhoneOpenCallLog fail with the code until cleared with 0. Tests only.
void SetCallLogOpenFailureForTests(HResult failure);

// One call as a walk through the log gives it.
struct WalkedCall {
    FileTime startTime; // UTC
    CallDirection direction { CallDirection::Missed };
    bool outgoing { false };
    bool connected { false };
    bool roaming { false };
    // The number, one text shared by every call of that number and kept by
    // the walk; null for a caller who hid the number.
    const std::u16string* number { nullptr };
};

// The call log newest first, read a piece at a time through a session's own
// connection as the reader goes on, with what a conversation shows of each
// call: a reader that stops early reads little of a long log, and one that
// reads it all meets each number once.
class CallLogWalk {
public:
    explicit CallLogWalk(MessageSession& session);
    ~CallLogWalk();
    CallLogWalk(const CallLogWalk&) = delete;
    CallLogWalk& operator=(const CallLogWalk&) = delete;

    // The next call; false after the last one or when the log cannot be read.
    bool Next(WalkedCall& call);

private:
    bool ReadPiece();

    std::shared_ptr<messagestore::SessionState> m_session;
    std::vector<WalkedCall> m_piece;
    size_t m_next { 0 };
    size_t m_pieceSize { 32 };
    bool m_lastPiece { false };
    bool m_started { false };
    // The numbers met so far, by the bytes stored.
    std::unordered_map<std::string, std::u16string> m_numbers;
};

// Adds a call to the log of the database at a Linux path. Start times are kept
// strictly apart (a tie moves the new start on by one tick, as the phone does),
// so a reader that remembers the newest start it saw never skips a call. The
// stored start time, or nothing when the database cannot be written.
std::optional<FileTime> AppendCallLogEntry(const std::string& databasePath, CallLogEntry entry);
// Every call, newest first.
std::optional<std::vector<CallLogEntry>> ReadCallLog(const std::string& databasePath);

}
