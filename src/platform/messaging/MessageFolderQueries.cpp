#include "platform/messaging/MessageFolder.h"

#include "platform/messaging/MessageStoreInternals.h"

#include <algorithm>
#include <optional>
#include <sqlite3.h>
#include <string>

namespace nimbrel {

using namespace messagestore;

namespace {

// The sender index is partial: a query reaches it only by naming its tag as a literal.
std::string SenderTag()
{
    return std::to_string(tags::SenderEmailAddress);
}

// Statements are cached by the address of their text, so each text is made once.
struct AddressSql {
    std::string distinct;
    std::string byAddress;
    // Messages whose address is missing or no text, which read as an empty address.
    std::string unreadable;
};

const AddressSql& SqlFor(MessageAddress address)
{
    static const AddressSql sender {
        "SELECT DISTINCT value FROM message_props INDEXED BY message_senders WHERE tag = " + SenderTag(),
        "SELECT message_id FROM message_props INDEXED BY message_senders WHERE tag = " + SenderTag() + " AND value = ?1",
        "SELECT id FROM messages WHERE folder_id = ?1 AND id NOT IN (SELECT message_id FROM message_props"
        " INDEXED BY message_senders WHERE tag = " + SenderTag() + " AND typeof(value) = 'text')",
    };
    static const AddressSql recipients {
        "SELECT DISTINCT address FROM recipients INDEXED BY recipient_addresses",
        "SELECT message_id FROM recipients INDEXED BY recipient_addresses WHERE address = ?1",
        "SELECT message_id FROM recipients WHERE typeof(address) != 'text'",
    };
    return address == MessageAddress::Sender ? sender : recipients;
}

const std::string& TallySql()
{
    // Every message of the folder with its sender (an empty one when missing),
    // ranked within its sender by the folder's order; the first of each sender
    // carries the sender's sums and its newest message.
    static const std::string sql =
        "WITH inbox(id, t, r, sender) AS ("
        " SELECT m.id, m.sort_time, m.is_read, p.value"
        " FROM message_props AS p INDEXED BY message_senders CROSS JOIN messages AS m ON m.id = p.message_id"
        " WHERE p.tag = " + SenderTag() + " AND typeof(p.value) = 'text' AND m.folder_id = ?1"
        " UNION ALL"
        " SELECT id, sort_time, is_read, '' FROM messages WHERE folder_id = ?1 AND id NOT IN ("
        "  SELECT message_id FROM message_props INDEXED BY message_senders WHERE tag = " + SenderTag()
        + " AND typeof(value) = 'text')),"
        " ranked AS ("
        " SELECT sender, id, t, r, count(*) OVER everything AS n, sum(r = 0) OVER everything AS unread,"
        "  row_number() OVER ordered AS k, last_value(id) OVER whole AS last_id, last_value(t) OVER whole AS last_t"
        " FROM inbox"
        " WINDOW everything AS (PARTITION BY sender), ordered AS (PARTITION BY sender ORDER BY t, id),"
        "  whole AS (ordered ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING))"
        " SELECT sender, n, unread, id, t, r,"
        " (SELECT value FROM message_props WHERE message_id = ranked.id AND tag = ?2),"
        " last_id, last_t,"
        " (SELECT value FROM message_props WHERE message_id = ranked.last_id AND tag = ?3)"
        " FROM ranked WHERE k = 1 ORDER BY t, id";
    return sql;
}

std::u16string TextOrEmpty(const Statement& statement, int column)
{
    return statement.ColumnType(column) == SQLITE_TEXT ? statement.Text(column) : std::u16string();
}

}

HResult MessageFolder::GetMessagesByAddress(MessageAddress address, const std::function<bool(std::u16string_view)>& wanted,
    std::vector<AddressedMessage>& messages)
{
    messages.clear();
    Connection& connection = *m_session->connection;
    const AddressSql& sql = SqlFor(address);
    // One snapshot: the addresses, their messages and the folder's order agree.
    Transaction snapshot(connection, false);
    if (!snapshot.IsActive())
        return results::CallFailed;

    // Texts are looked up again as the bytes stored, never as a converted copy.
    std::vector<std::string> wantedAddresses;
    std::optional<bool> wantsEmpty;
    {
        Statement distinct(connection, sql.distinct.c_str());
        while (distinct.Step()) {
            if (distinct.ColumnType(0) != SQLITE_TEXT)
                continue;
            const std::u16string text = distinct.Text(0);
            const bool accepted = wanted(text);
            if (accepted)
                wantedAddresses.push_back(distinct.Utf8Text(0));
            if (text.empty())
                wantsEmpty = accepted;
        }
        if (!distinct.Finished())
            return results::CallFailed;
    }
    // Missing and unreadable addresses read as the empty one, asked about once.
    const bool wantsUnreadable = wantsEmpty ? *wantsEmpty : wanted(std::u16string_view());

    std::vector<int64_t> rows;
    for (const std::string& text : wantedAddresses) {
        Statement lookup(connection, sql.byAddress.c_str());
        lookup.Bind(1, std::string_view(text));
        while (lookup.Step())
            rows.push_back(lookup.Integer(0));
        if (!lookup.Finished())
            return results::CallFailed;
    }
    if (wantsUnreadable) {
        Statement lookup(connection, sql.unreadable.c_str());
        if (address == MessageAddress::Sender)
            lookup.Bind(1, m_row);
        while (lookup.Step())
            rows.push_back(lookup.Integer(0));
        if (!lookup.Finished())
            return results::CallFailed;
    }
    std::sort(rows.begin(), rows.end());

    Statement order(connection, "SELECT id, sort_time FROM messages WHERE folder_id = ?1 ORDER BY sort_time, id");
    order.Bind(1, m_row);
    while (order.Step()) {
        AddressedMessage& message = messages.emplace_back();
        const int64_t row = order.Integer(0);
        message.time = FileTime { order.Integer(1) };
        if (std::binary_search(rows.begin(), rows.end(), row))
            message.entryId = connection.MakeEntryId(EntryKind::Message, row);
    }
    if (!order.Finished()) {
        messages.clear();
        return results::CallFailed;
    }
    return results::Ok;
}

HResult MessageFolder::TallyBySender(FolderTally& tally)
{
    tally = FolderTally {};
    Connection& connection = *m_session->connection;
    Transaction snapshot(connection, false);
    if (!snapshot.IsActive())
        return results::CallFailed;
    {
        Statement groups(connection, TallySql().c_str());
        groups.Bind(1, m_row).Bind(2, static_cast<int64_t>(tags::SenderName)).Bind(3, static_cast<int64_t>(tags::Subject));
        while (groups.Step()) {
            SenderTally& sender = tally.senders.emplace_back();
            sender.sender = groups.Text(0);
            sender.messages = static_cast<uint32_t>(groups.Integer(1));
            sender.unread = static_cast<uint32_t>(groups.Integer(2));
            sender.firstSequence = groups.Integer(3);
            sender.firstTime = FileTime { groups.Integer(4) };
            sender.firstRead = groups.Integer(5) != 0;
            sender.firstSenderName = TextOrEmpty(groups, 6);
            sender.lastSequence = groups.Integer(7);
            sender.lastTime = FileTime { groups.Integer(8) };
            sender.lastSubject = TextOrEmpty(groups, 9);
        }
        if (!groups.Finished())
            return results::CallFailed;
    }
    {
        Statement rows(connection, "SELECT id FROM messages WHERE folder_id = ?1");
        rows.Bind(1, m_row);
        while (rows.Step())
            tally.messageRows.push_back(rows.Integer(0));
        if (!rows.Finished())
            return results::CallFailed;
        std::sort(tally.messageRows.begin(), tally.messageRows.end());
    }
    {
        Statement first(connection,
            "SELECT (SELECT value FROM message_props WHERE message_id = m.id AND tag = ?2 AND typeof(value) = 'integer')"
            " FROM messages m WHERE m.folder_id = ?1 ORDER BY m.sort_time, m.id LIMIT 1");
        first.Bind(1, m_row).Bind(2, static_cast<int64_t>(tags::LastModificationTime));
        if (first.Step() && !first.IsNull(0))
            tally.firstChanged = FileTime { first.Integer(0) };
    }
    tally.database = connection.Uid();
    return results::Ok;
}

}
