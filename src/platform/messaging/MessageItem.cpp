#include "platform/messaging/MessageItem.h"

#include "platform/messaging/MessageStoreInternals.h"

#include <algorithm>
#include <sqlite3.h>

namespace nimbrel {

using namespace messagestore;

namespace {

constexpr PropTag RecipientColumns[] = { tags::RecipientType, tags::AddressType, tags::EmailAddress, tags::DisplayName };

bool IsComputed(PropTag tag)
{
    return PropId(tag) == PropId(tags::EntryId) || PropId(tag) == PropId(tags::ParentEntryId);
}

// The table's order and the unread count follow the message's values.
bool UpdateDerivedColumns(Connection& connection, int64_t row)
{
    Statement update(connection,
        "UPDATE messages SET"
        " sort_time = coalesce("
        "  (SELECT value FROM message_props WHERE message_id = ?1 AND tag = ?2 AND typeof(value) = 'integer'),"
        "  (SELECT value FROM message_props WHERE message_id = ?1 AND tag = ?3 AND typeof(value) = 'integer'), 0),"
        " is_read = coalesce("
        "  (SELECT value & 1 FROM message_props WHERE message_id = ?1 AND tag = ?4 AND typeof(value) = 'integer'"
        "   AND value BETWEEN 0 AND 4294967295), 0)"
        " WHERE id = ?1");
    return update.Bind(1, row)
        .Bind(2, static_cast<int64_t>(tags::CreationTime))
        .Bind(3, static_cast<int64_t>(tags::MessageDeliveryTime))
        .Bind(4, static_cast<int64_t>(tags::MessageFlags))
        .Run();
}

bool WriteProp(Connection& connection, int64_t row, const PropValue& value)
{
    Statement write(connection, "INSERT OR REPLACE INTO message_props(message_id, tag, value) VALUES (?1, ?2, ?3)");
    write.Bind(1, row).Bind(2, static_cast<int64_t>(value.tag));
    BindPropValue(write, 3, value);
    return write.Run();
}

bool WriteRecipient(Connection& connection, int64_t row, int64_t position, const PropRow& recipient)
{
    Statement write(connection,
        "INSERT INTO recipients(message_id, position, recipient_type, address_type, address, display_name)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    write.Bind(1, row).Bind(2, position);
    for (int i = 0; i < 4; ++i) {
        auto found = std::find_if(recipient.begin(), recipient.end(), [i](const PropValue& value) { return value.tag == RecipientColumns[i]; });
        if (found == recipient.end())
            write.BindNull(3 + i);
        else
            BindPropValue(write, 3 + i, *found);
    }
    return write.Run();
}

HResult CheckRecipients(std::span<const PropRow> recipients)
{
    for (const PropRow& recipient : recipients) {
        for (const PropValue& value : recipient) {
            if (CheckPropValue(value) < 0)
                return results::InvalidArgument;
        }
    }
    return results::Ok;
}

bool MessageExists(Connection& connection, int64_t row)
{
    Statement lookup(connection, "SELECT 1 FROM messages WHERE id = ?1");
    return lookup.Bind(1, row).Step();
}

}

MessageItem::MessageItem(std::shared_ptr<SessionState> session, int64_t row, int64_t folder)
    : m_session(std::move(session)), m_row(row), m_folder(folder)
{
}

std::unique_ptr<MessageItem> MessageItem::CreatePending(std::shared_ptr<SessionState> session, int64_t folder)
{
    return std::make_unique<MessageItem>(std::move(session), 0, folder);
}

HResult MessageItem::GetProps(std::span<const PropTag> tags, PropRow& values)
{
    values.clear();
    Connection& connection = *m_session->connection;
    bool missing = false;
    for (PropTag tag : tags) {
        PropValue value = PropValue::Missing(tag);
        if (tag == tags::EntryId) {
            if (m_row != 0)
                value = PropValue::Binary(tag, connection.MakeEntryId(EntryKind::Message, m_row));
        } else if (tag == tags::ParentEntryId) {
            value = PropValue::Binary(tag, connection.MakeEntryId(EntryKind::Folder, m_folder));
        } else if (m_row == 0) {
            auto found = m_pending.find(tag);
            if (found != m_pending.end())
                value = found->second;
        } else if (IsStorablePropType(PropType(tag))) {
            Statement read(connection, "SELECT value FROM message_props WHERE message_id = ?1 AND tag = ?2");
            if (read.Bind(1, m_row).Bind(2, static_cast<int64_t>(tag)).Step())
                value = ReadPropColumn(read.Raw(), 0, tag);
        }
        missing |= value.IsError();
        values.push_back(std::move(value));
    }
    return missing ? results::ErrorsReturned : results::Ok;
}

HResult MessageItem::SetProps(std::span<const PropValue> values)
{
    for (const PropValue& value : values) {
        if (IsComputed(value.tag) || CheckPropValue(value) < 0)
            return results::InvalidArgument;
    }
    if (m_row == 0) {
        for (const PropValue& value : values)
            m_pending[value.tag] = value;
        return results::Ok;
    }
    Connection& connection = *m_session->connection;
    bool flagsChanged = false;
    {
        Transaction transaction(connection);
        if (!transaction.IsActive())
            return results::CallFailed;
        if (!MessageExists(connection, m_row))
            return results::NotFound;
        for (const PropValue& value : values) {
            if (!WriteProp(connection, m_row, value))
                return results::CallFailed;
            flagsChanged |= PropId(value.tag) == PropId(tags::MessageFlags);
        }
        if (!WriteProp(connection, m_row, PropValue::Time(tags::LastModificationTime, CurrentFileTime()))
            || !UpdateDerivedColumns(connection, m_row) || !transaction.Commit())
            return results::CallFailed;
    }
    if (flagsChanged)
        AfterMessagesChanged(*m_session);
    return results::Ok;
}

HResult MessageItem::SaveChanges()
{
    if (m_row != 0)
        return results::Ok; // every change of a stored message is committed already
    Connection& connection = *m_session->connection;
    int64_t row = 0;
    {
        Transaction transaction(connection);
        if (!transaction.IsActive())
            return results::CallFailed;
        Statement insert(connection, "INSERT INTO messages(folder_id) VALUES (?1)");
        if (!insert.Bind(1, m_folder).Run())
            return results::CallFailed;
        row = sqlite3_last_insert_rowid(connection.Handle());
        for (const auto& [tag, value] : m_pending) {
            if (!WriteProp(connection, row, value))
                return results::CallFailed;
        }
        for (size_t i = 0; i < m_pendingRecipients.size(); ++i) {
            if (!WriteRecipient(connection, row, static_cast<int64_t>(i), m_pendingRecipients[i]))
                return results::CallFailed;
        }
        if (!WriteProp(connection, row, PropValue::Time(tags::LastModificationTime, CurrentFileTime()))
            || !UpdateDerivedColumns(connection, row) || !transaction.Commit())
            return results::CallFailed;
    }
    m_row = row;
    m_pending.clear();
    m_pendingRecipients.clear();
    AfterMessagesChanged(*m_session);
    return results::Ok;
}

HResult MessageItem::AddRecipients(std::span<const PropRow> recipients)
{
    if (CheckRecipients(recipients) < 0)
        return results::InvalidArgument;
    if (m_row == 0) {
        if (m_pendingRecipients.size() + recipients.size() > MaxRecipients)
            return results::InvalidArgument;
        m_pendingRecipients.insert(m_pendingRecipients.end(), recipients.begin(), recipients.end());
        return results::Ok;
    }
    Connection& connection = *m_session->connection;
    Transaction transaction(connection);
    if (!transaction.IsActive())
        return results::CallFailed;
    if (!MessageExists(connection, m_row))
        return results::NotFound;
    Statement count(connection, "SELECT count(*), coalesce(max(position) + 1, 0) FROM recipients WHERE message_id = ?1");
    if (!count.Bind(1, m_row).Step())
        return results::CallFailed;
    if (static_cast<size_t>(count.Integer(0)) + recipients.size() > MaxRecipients)
        return results::InvalidArgument;
    int64_t position = count.Integer(1);
    for (const PropRow& recipient : recipients) {
        if (!WriteRecipient(connection, m_row, position++, recipient))
            return results::CallFailed;
    }
    if (!WriteProp(connection, m_row, PropValue::Time(tags::LastModificationTime, CurrentFileTime())) || !transaction.Commit())
        return results::CallFailed;
    return results::Ok;
}

HResult MessageItem::GetRecipientTable(std::unique_ptr<MessageTable>& table)
{
    table.reset();
    std::vector<PropTag> columns = { tags::DisplayName, tags::EmailAddress, tags::RecipientType, tags::AddressType };
    if (m_row == 0) {
        table = MakeMemoryTable(m_pendingRecipients, std::move(columns));
        return results::Ok;
    }
    std::vector<PropRow> rows;
    Statement read(*m_session->connection,
        "SELECT recipient_type, address_type, address, display_name FROM recipients WHERE message_id = ?1 ORDER BY position");
    read.Bind(1, m_row);
    while (read.Step()) {
        PropRow row;
        for (int i = 0; i < 4; ++i) {
            PropValue value = ReadPropColumn(read.Raw(), i, RecipientColumns[i]);
            if (!value.IsError())
                row.push_back(std::move(value));
        }
        rows.push_back(std::move(row));
    }
    if (!read.Finished())
        return results::CallFailed;
    table = MakeMemoryTable(std::move(rows), std::move(columns));
    return results::Ok;
}

}
