/*
 * Answers a folder's calls from the session's shared connection and the folder's row number; no
 * folder data is cached, so a name read, an open or a delete queries the database again. Entry ids
 * from callers first become message rows through RowOf, and the SQL then ties each row to this
 * folder.
 */
#include "platform/messaging/MessageFolder.h"

#include "platform/messaging/MessageItem.h"
#include "platform/messaging/MessageStoreInternals.h"

#include <optional>

#include <sqlite3.h>

namespace nimbrel {

using namespace messagestore;

HResult MessageFolder::GetProps(std::span<const PropTag> tags, PropRow& values)
{
    Connection& connection = *m_session->connection;
    return CollectProps(tags, values, [&](PropTag tag) -> std::optional<PropValue> {
        if (tag == tags::EntryId)
            return PropValue::Binary(tag, connection.MakeEntryId(EntryKind::Folder, m_row));
        if (tag == tags::DisplayName) {
            Statement name(connection, "SELECT display_name FROM folders WHERE id = ?1");
            if (name.Bind(1, m_row).Step() && !name.IsNull(0))
                return PropValue::Text(tag, name.Text(0));
        }
        // Reached for other tags, and also when the folder's row is gone or its name is NULL.
        return std::nullopt;
    });
}

HResult MessageFolder::GetContentsTable(std::unique_ptr<MessageTable>& table)
{
    table = MakeContentsTable(m_session, m_row);
    return results::Ok;
}

HResult MessageFolder::CreateMessage(std::unique_ptr<MessageItem>& message)
{
    message = MessageItem::CreatePending(m_session, m_row);
    return results::Ok;
}

HResult MessageFolder::OpenEntry(std::span<const uint8_t> entryId, std::unique_ptr<MessageItem>& message)
{
    // Cleared first, so a failed open leaves the caller with null and not an earlier message.
    message.reset();
    Connection& connection = *m_session->connection;
    auto row = connection.RowOf(entryId, EntryKind::Message);
    if (!row)
        return results::InvalidEntryId;
    Statement lookup(connection, "SELECT 1 FROM messages WHERE id = ?1 AND folder_id = ?2");
    if (!lookup.Bind(1, *row).Bind(2, m_row).Step())
        return results::NotFound;
    message = std::make_unique<MessageItem>(m_session, *row, m_row);
    return results::Ok;
}

HResult MessageFolder::DeleteMessages(std::span<const std::vector<uint8_t>> entryIds)
{
    Connection& connection = *m_session->connection;
    // Every id is decoded before the transaction starts, so a malformed one costs no write lock.
    std::vector<int64_t> rows;
    for (const auto& entryId : entryIds) {
        auto row = connection.RowOf(entryId, EntryKind::Message);
        if (!row)
            return results::InvalidEntryId;
        rows.push_back(*row);
    }
    {
        Transaction transaction(connection);
        if (!transaction.IsActive())
            return results::CallFailed;
        for (int64_t row : rows) {
            Statement remove(connection, "DELETE FROM messages WHERE id = ?1 AND folder_id = ?2");
            if (!remove.Bind(1, row).Bind(2, m_row).Run())
                return results::CallFailed;
            // A repeated id fails here too: for rows 5, 5 the second delete changes 0 rows, and
            // the return skips Commit.
            if (sqlite3_changes(connection.Handle()) != 1)
                return results::NotFound;
        }
        if (!transaction.Commit())
            return results::CallFailed;
    }
    // Runs after the transaction's scope has closed; an empty list changed nothing and skips it.
    if (!rows.empty())
        AfterMessagesChanged(*m_session);
    return results::Ok;
}

}
