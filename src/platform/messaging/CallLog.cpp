#include "platform/messaging/CallLog.h"

#include "platform/messaging/MessageStoreInternals.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace nimbrel {

using namespace messagestore;

namespace {

struct OpenLog {
    std::vector<CallLogEntry> entries;
    size_t next { 0 };
};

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

}

std::optional<std::vector<CallLogEntry>> ReadCallLog(const std::string& databasePath)
{
    return ReadEveryRow(databasePath,
        "SELECT start_time, end_time, direction, connected, ended, roaming, caller_id_type, number, name, name_type, note"
        " FROM call_log ORDER BY start_time DESC",
        [](const Statement& read) {
            CallLogEntry entry;
            entry.startTime.ticks = read.Integer(0);
            entry.endTime.ticks = read.Integer(1);
            int64_t direction = read.Integer(2);
            entry.direction = direction >= 0 && direction <= 2 ? static_cast<CallDirection>(direction) : CallDirection::Missed;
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
    for (;;) {
        Statement taken(connection, "SELECT 1 FROM call_log WHERE start_time = ?1");
        if (!taken.Bind(1, entry.startTime.ticks).Step())
            break;
        ++entry.startTime.ticks;
    }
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
    if (HResult failure = injectedOpenFailure.load(); failure < 0)
        return failure;
    auto entries = ReadCallLog(ProgramDatabasePath());
    if (!entries)
        return results::CallFailed;
    Handles& handles = GetHandles();
    std::lock_guard lock(handles.mutex);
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
