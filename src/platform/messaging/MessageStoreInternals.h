#pragma once

#include "platform/messaging/CallLog.h"
#include "platform/messaging/MessageDatabase.h"
#include "platform/messaging/MessageProperties.h"
#include "platform/messaging/MessageTable.h"

#include <functional>
#include <memory>
#include <optional>

namespace nimbrel {
class RegistryStore;
}

namespace nimbrel::messagestore {

// What a session's objects share: its connection and where the unread count goes.
struct SessionState {
    std::unique_ptr<Connection> connection;
    std::shared_ptr<RegistryStore> registry; // null: the count is kept nowhere
    bool syncUnreadCount { true };
};
using SessionPointer = std::shared_ptr<SessionState>;

// Longest text and byte values the store keeps, so no caller can grow the file without bound.
inline constexpr size_t MaxTextUnits = 1u << 20;
inline constexpr size_t MaxBinaryBytes = 1u << 16;

// A stored column read as a value of the tag's type; Missing when NULL or of another type.
PropValue ReadPropColumn(sqlite3_stmt* statement, int column, PropTag tag);
// InvalidArgument unless the tag's type is one the store keeps and the value fits its limits.
HResult CheckPropValue(const PropValue& value);
void BindPropValue(Statement& statement, int index, const PropValue& value);
// One value a tag as `find` gives it, Missing where it gives nothing; ErrorsReturned
// when any is missing.
HResult CollectProps(std::span<const PropTag> tags, PropRow& values, const std::function<std::optional<PropValue>(PropTag)>& find);

// A table over rows held in memory; each row holds every value it has.
std::unique_ptr<MessageTable> MakeMemoryTable(std::vector<PropRow> rows, std::vector<PropTag> columns = { tags::EntryId });
// The messages of a folder, oldest first (creation time, else delivery time,
// else 0; ties in the order they were stored).
std::unique_ptr<MessageTable> MakeContentsTable(SessionPointer session, int64_t folderId);

// Unread Inbox messages of the first store named "SMS"; negative when unreadable.
int64_t CountUnreadInbox(Connection& connection);
// Writes the count into the session's registry under the database's write lock; the count, or negative.
int64_t SyncUnreadCount(SessionState& session);
// Adds a call to the log through the connection (see the public AppendCallLogEntry).
std::optional<FileTime> AppendCallLogEntry(Connection& connection, CallLogEntry entry);

// Brings "Count" up to date after a commit that changed messages, when the session does that.
void AfterMessagesChanged(SessionState& session);

}
