/*
 * Serves rows forwards from two sources: vectors already in memory, and a folder's messages
 * fetched from SQLite as they are asked for. Both check a column list before taking it over, so a
 * refused list leaves the earlier columns in force. In the database-backed kind, setting the
 * columns prepares the query and reading rows steps it, so the column list and the statement must
 * change together.
 */
#include "platform/messaging/MessageStoreInternals.h"

#include <algorithm>
#include <sqlite3.h>
#include <string>

namespace nimbrel::messagestore {

namespace {

HResult CheckColumns(std::span<const PropTag> columns)
{
    // Between 1 and MaxColumns tags pass; with the limit at 32, a list of 33 is refused. One
    // unstorable type anywhere refuses the whole list.
    if (columns.empty() || columns.size() > MessageTable::MaxColumns)
        return results::InvalidArgument;
    for (PropTag tag : columns) {
        if (!IsStorablePropType(PropType(tag)))
            return results::InvalidArgument;
    }
    return results::Ok;
}

class MemoryTable final : public MessageTable {
public:
    MemoryTable(std::vector<PropRow> rows, std::vector<PropTag> columns) : m_rows(std::move(rows)), m_columns(std::move(columns)) { }

    HResult SetColumns(std::span<const PropTag> columns) override
    {
        HResult checked = CheckColumns(columns);
        if (checked < 0)
            return checked;
        // The position is kept, so after two rows have been read the new columns apply from the
        // third row on.
        m_columns.assign(columns.begin(), columns.end());
        return results::Ok;
    }

    HResult QueryRows(int count, std::vector<PropRow>& rows) override
    {
        rows.clear();
        if (count <= 0)
            return results::InvalidArgument;
        while (count-- > 0 && m_position < m_rows.size()) {
            const PropRow& source = m_rows[m_position++];
            PropRow& row = rows.emplace_back();
            row.reserve(m_columns.size());
            for (PropTag tag : m_columns) {
                // The whole tag is compared, type included: a value with the same id under another
                // type does not match and the cell is Missing. When a row holds a tag twice, the
                // first wins.
                auto found = std::find_if(source.begin(), source.end(), [tag](const PropValue& value) { return value.tag == tag; });
                row.push_back(found != source.end() ? *found : PropValue::Missing(tag));
            }
        }
        return results::Ok;
    }

private:
    std::vector<PropRow> m_rows;
    std::vector<PropTag> m_columns;
    size_t m_position { 0 };
};

// A cursor over one statement of its own, so tables of one session never share a statement.
class ContentsTable final : public MessageTable {
public:
    ContentsTable(SessionPointer session, int64_t folderId) : m_session(std::move(session)), m_folderId(folderId)
    {
        const PropTag entryId[] = { tags::EntryId };
        SetColumns(entryId);
    }

    // The destructor body runs before m_session is released, so the statement is finalized while
    // its connection still exists.
    ~ContentsTable() override { sqlite3_finalize(m_statement); }

    HResult SetColumns(std::span<const PropTag> columns) override
    {
        HResult checked = CheckColumns(columns);
        if (checked < 0)
            return checked;
        // The text is built from the number of columns alone; the tags are bound.
        std::string sql = "SELECT m.id, m.folder_id";
        for (size_t i = 0; i < columns.size(); ++i) {
            // Entry ids are not looked up as properties but made from the row's ids in QueryRows.
            // NULL keeps their place, so that column i is at result index i + 2 and its tag at
            // parameter ?(i + 2). For a stored tag followed by EntryId, the first is read from
            // index 2 through ?2, and index 3 is NULL.
            if (columns[i] == tags::EntryId || columns[i] == tags::ParentEntryId)
                sql += ", NULL";
            else
                sql += ", (SELECT value FROM message_props WHERE message_id = m.id AND tag = ?" + std::to_string(i + 2) + ")";
        }
        sql += " FROM messages m WHERE m.folder_id = ?1 ORDER BY m.sort_time, m.id";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_session->connection->Handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return results::CallFailed;
        }
        sqlite3_bind_int64(statement, 1, m_folderId);
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i] != tags::EntryId && columns[i] != tags::ParentEntryId)
                sqlite3_bind_int64(statement, static_cast<int>(i + 2), columns[i]);
        }
        // The old statement goes only once the new one is prepared, so a failed call leaves the
        // current read as it was. The new one starts again at the first message.
        sqlite3_finalize(m_statement);
        m_statement = statement;
        m_columns.assign(columns.begin(), columns.end());
        m_done = false;
        return results::Ok;
    }

    HResult QueryRows(int count, std::vector<PropRow>& rows) override
    {
        rows.clear();
        if (count <= 0)
            return results::InvalidArgument;
        if (!m_statement)
            return results::CallFailed;
        Connection& connection = *m_session->connection;
        // m_done stops a further step: stepping a reset statement would run the query again from
        // its first row.
        while (count-- > 0 && !m_done) {
            int stepped = sqlite3_step(m_statement);
            if (stepped != SQLITE_ROW) {
                // The end (or a failure) lets go of the snapshot at once.
                sqlite3_reset(m_statement);
                m_done = true;
                if (stepped != SQLITE_DONE && rows.empty())
                    return results::CallFailed;
                break;
            }
            PropRow& row = rows.emplace_back();
            row.reserve(m_columns.size());
            for (size_t i = 0; i < m_columns.size(); ++i) {
                PropTag tag = m_columns[i];
                if (tag == tags::EntryId)
                    row.push_back(PropValue::Binary(tag, connection.MakeEntryId(EntryKind::Message, sqlite3_column_int64(m_statement, 0))));
                else if (tag == tags::ParentEntryId)
                    row.push_back(PropValue::Binary(tag, connection.MakeEntryId(EntryKind::Folder, sqlite3_column_int64(m_statement, 1))));
                else
                    row.push_back(ReadPropColumn(m_statement, static_cast<int>(i + 2), tag));
            }
        }
        return results::Ok;
    }

private:
    SessionPointer m_session;
    int64_t m_folderId { 0 };
    std::vector<PropTag> m_columns;
    sqlite3_stmt* m_statement { nullptr };
    bool m_done { false };
};

}

std::unique_ptr<MessageTable> MakeMemoryTable(std::vector<PropRow> rows, std::vector<PropTag> columns)
{
    return std::make_unique<MemoryTable>(std::move(rows), std::move(columns));
}

std::unique_ptr<MessageTable> MakeContentsTable(SessionPointer session, int64_t folderId)
{
    return std::make_unique<ContentsTable>(std::move(session), folderId);
}

}
