/*
 * Reads the call log newest first and appends calls to it. The handle functions copy the whole log
 * when opened and then serve entries from memory, under one mutex for all handles. The walk
 * instead queries piece by piece through the session's connection, resuming below the last start
 * time it read. That resumption relies on start times being unique, which appending ensures by
 * moving a tied start on.
 */
#include "platform/messaging/CallLog.h"

#include "platform/messaging/MessageSession.h"
#include "platform/messaging/MessageStoreInternals.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace nimbrel {

using namespace messagestore;

namespace {

// A copy of the log taken at opening, with the reader's position in it; calls logged later do not
// appear in it.
struct OpenLog {
    std::vector<CallLogEntry> entries;
    size_t next { 0 };
};

// The mutex guards both the map and the last number given out.
struct Handles {
    std::mutex mutex;
    std::unordered_map<CallLogHandle, OpenLog> open;
    CallLogHandle last { 0 };
};

Handles& GetHandles()
{
    static Handles handles;
    return handles;
}

std::atomic<HResult> injectedOpenFailure { 0 };

// A stored value outside 0 to 2, such as 3 or -1, reads as Missed, so the enum never holds a value
// without a name.
CallDirection DirectionOf(int64_t stored)
{
    return stored >= 0 && stored <= 2 ? static_cast<CallDirection>(stored) : CallDirection::Missed;
}

}

CallLogWalk::CallLogWalk(MessageSession& session)
    : m_session(session.State())
{
}

CallLogWalk::~CallLogWalk() = default;

bool CallLogWalk::Next(WalkedCall& call)
{
    // Both sides are 0 before the first read, so the first call fetches a piece too.
    if (m_next == m_piece.size() && !ReadPiece())
        return false;
    call = m_piece[m_next++];
    return true;
}

bool CallLogWalk::ReadPiece()
{
    if (m_lastPiece || !m_session)
        return false;
    // Start times are kept apart, so the last one read marks where the next piece begins.
    const bool first = !m_started;
    // Must be taken before the piece is cleared. A later piece is only read after a full one, so
    // back() has an element.
    const int64_t before = first ? 0 : m_piece.back().startTime.ticks;
    m_started = true;
    m_piece.clear();
    m_next = 0;
    // INDEXED BY makes the statement fail if the index is missing instead of quietly scanning the
    // table. The index holds each column selected here, so the walk needs no table rows.
    Statement read(*m_session->connection,
        first ? "SELECT start_time, direction, connected, roaming, number FROM call_log INDEXED BY call_log_walk"
                " ORDER BY start_time DESC LIMIT ?2"
              : "SELECT start_time, direction, connected, roaming, number FROM call_log INDEXED BY call_log_walk"
                " WHERE start_time < ?1 ORDER BY start_time DESC LIMIT ?2");
    if (!first)
        read.Bind(1, before);
    read.Bind(2, static_cast<int64_t>(m_pieceSize));
    while (read.Step()) {
        WalkedCall& call = m_piece.emplace_back();
        call.startTime.ticks = read.Integer(0);
        call.direction = DirectionOf(read.Integer(1));
        call.outgoing = call.direction == CallDirection::Outgoing;
        call.connected = read.Integer(2) != 0;
        call.roaming = read.Integer(3) != 0;
        if (!read.IsNull(4)) {
            // The UTF-16 text is made only when a number is first met. Pointers into an
            // unordered_map's elements survive rehashing, so calls handed out earlier keep valid
            // numbers while the walk lives.
            auto [number, added] = m_numbers.try_emplace(read.Utf8Text(4));
            if (added)
                number->second = read.Text(4);
            call.number = &number->second;
        }
    }
    // A piece cut short by an error is dropped whole. Being empty, it then counts as the last
    // piece, so the walk ends for good and does not retry.
    if (!read.Finished())
        m_piece.clear();
    // Compare before the size grows: pieces go 32, 128, 512, 2048, then 4096. A log of 100 calls
    // ends at the second piece with 68; one of exactly 32 needs a second, empty read to find its
    // end.
    m_lastPiece = m_piece.size() < m_pieceSize;
    m_pieceSize = std::min<size_t>(m_pieceSize * 4, 4096);
    return !m_piece.empty();
}

std::optional<std::vector<CallLogEntry>> ReadCallLog(const std::string& databasePath)
{
    // The column numbers in the lambda follow the order of the SELECT list, so the two must change
    // together.
    return ReadEveryRow(databasePath,
        "SELECT start_time, end_time, direction, connected, ended, roaming, caller_id_type, number, name, name_type, note"
        " FROM call_log ORDER BY start_time DESC",
        [](const Statement& read) {
            CallLogEntry entry;
            entry.startTime.ticks = read.Integer(0);
            entry.endTime.ticks = read.Integer(1);
            entry.direction = DirectionOf(read.Integer(2));
            entry.outgoing = entry.direction == CallDirection::Outgoing;
            entry.connected = read.Integer(3) != 0;
            entry.ended = read.Integer(4) != 0;
            entry.roaming = read.Integer(5) != 0;
            entry.callerIdType = static_cast<uint32_t>(read.Integer(6));
            if (!read.IsNull(7))
                entry.number = read.Text(7);
            entry.name = read.Text(8);
            entry.nameType = read.Text(9);
            entry.note = read.Text(10);
            return entry;
        });
}

std::optional<FileTime> AppendCallLogEntry(const std::string& databasePath, CallLogEntry entry)
{
    auto connection = Connection::Open(databasePath);
    if (!connection)
        return std::nullopt;
    return messagestore::AppendCallLogEntry(*connection, std::move(entry));
}

std::optional<FileTime> messagestore::AppendCallLogEntry(Connection& connection, CallLogEntry entry)
{
    Transaction transaction(connection);
    if (!transaction.IsActive())
        return std::nullopt;
    // With 100 and 101 already stored, a new start of 100 becomes 102; the column is UNIQUE, so a
    // tie would make the insert fail.
    for (;;) {
        Statement taken(connection, "SELECT 1 FROM call_log WHERE start_time = ?1");
        if (!taken.Bind(1, entry.startTime.ticks).Step())
            break;
        ++entry.startTime.ticks;
    }
    // Moving the start can carry it past the end: a call from 100 to 100 moved to 102 gets 102 as
    // its end as well.
    entry.endTime.ticks = std::max(entry.endTime.ticks, entry.startTime.ticks);
    Statement insert(connection,
        "INSERT INTO call_log(start_time, end_time, direction, connected, ended, roaming, caller_id_type, number, name,"
        " name_type, note) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    insert.Bind(1, entry.startTime.ticks)
        .Bind(2, entry.endTime.ticks)
        .Bind(3, static_cast<int64_t>(entry.direction))
        .Bind(4, entry.connected ? 1 : 0)
        .Bind(5, entry.ended ? 1 : 0)
        .Bind(6, entry.roaming ? 1 : 0)
        .Bind(7, static_cast<int64_t>(entry.callerIdType));
    // A hidden number is stored as NULL, not as empty text, because both readers tell the two
    // apart by IsNull.
    if (entry.number)
        insert.Bind(8, std::u16string_view(*entry.number));
    else
        insert.BindNull(8);
    insert.Bind(9, std::u16string_view(entry.name)).Bind(10, std::u16string_view(entry.nameType)).Bind(11, std::u16string_view(entry.note));
    if (!insert.Run() || !transaction.Commit())
        return std::nullopt;
    return entry.startTime;
}

HResult PhoneOpenCallLog(CallLogHandle* handle)
{
    if (!handle)
        return results::InvalidArgument;
    *handle = 0;
    // Only negative codes count as failures; with 0 or a positive code the opening goes on.
    if (HResult failure = injectedOpenFailure.load(); failure < 0)
        return failure;
    // The database is read before the lock is taken, so a long log does not hold up readers of
    // other handles.
    auto entries = ReadCallLog(ProgramDatabasePath());
    if (!entries)
        return results::CallFailed;
    Handles& handles = GetHandles();
    std::lock_guard lock(handles.mutex);
    // After the counter wraps, this skips 0 and the numbers still open.
    do {
        ++handles.last;
    } while (handles.last == 0 || handles.open.contains(handles.last));
    handles.open[handles.last] = OpenLog { std::move(*entries), 0 };
    *handle = handles.last;
    return results::Ok;
}

HResult PhoneGetCallLogEntry(CallLogHandle handle, CallLogEntry* entry)
{
    if (!entry)
        return results::InvalidArgument;
    Handles& handles = GetHandles();
    std::lock_guard lock(handles.mutex);
    auto found = handles.open.find(handle);
    if (found == handles.open.end())
        return results::InvalidArgument;
    OpenLog& log = found->second;
    // At the end the entry is left untouched and the handle stays open until it is closed.
    if (log.next >= log.entries.size())
        return results::False;
    *entry = log.entries[log.next++];
    return results::Ok;
}

HResult PhoneCloseCallLog(CallLogHandle handle)
{
    Handles& handles = GetHandles();
    std::lock_guard lock(handles.mutex);
    return handles.open.erase(handle) == 1 ? results::Ok : results::InvalidArgument;
}

size_t OpenCallLogHandles()
{
    Handles& handles = GetHandles();
    std::lock_guard lock(handles.mutex);
    return handles.open.size();
}

void SetCallLogOpenFailureForTests(HResult failure)
{
    injectedOpenFailure = failure;
}

}
