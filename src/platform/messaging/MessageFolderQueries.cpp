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
    // Every address of the kind, once; some may have no message left.
    std::string distinct;
    std::string byAddress;
    // Messages whose address is missing or no text, which read as an empty address.
    std::string unreadable;
};

const AddressSql& SqlFor(MessageAddress address)
{
    static const AddressSql sender {
        "SELECT address FROM message_addresses WHERE kind = 0",
        "SELECT message_id FROM message_props INDEXED BY message_senders WHERE tag = " + SenderTag() + " AND value = ?1",
        "SELECT id FROM messages WHERE folder_id = ?1 AND id NOT IN (SELECT message_id FROM message_props"
        " INDEXED BY message_senders WHERE tag = " + SenderTag() + " AND typeof(value) = 'text')",
    };
    static const AddressSql recipients {
        "SELECT address FROM message_addresses WHERE kind = 1",
        "SELECT message_id FROM recipients INDEXED BY recipient_addresses WHERE address = ?1",
        "SELECT message_id FROM recipients WHERE typeof(address) != 'text'",
    };
    return address == MessageAddress::Sender ? sender : recipients;
}

// The folder's messages with a sender, by sender: the walk through the sender
// index brings each sender's messages together, so they are summed up as they go by.
const std::string& TallySql()
{
    static const std::string sql = "SELECT p.value, m.id, m.sort_time, m.is_read"
        " FROM message_props AS p INDEXED BY message_senders CROSS JOIN messages AS m ON m.id = p.message_id"
        " WHERE p.tag = " + SenderTag() + " AND m.folder_id = ?1";
    return sql;
}

const std::string& SenderlessSql()
{
    static const std::string sql = "SELECT m.id, m.sort_time, m.is_read FROM messages AS m WHERE m.folder_id = ?1"
        " AND NOT EXISTS (SELECT 1 FROM message_props WHERE message_id = m.id AND tag = " + SenderTag() + ")";
    return sql;
}

// One message, as a tally takes it in.
struct Tallied {
    FolderPosition position;
    bool read { false };
};

void TakeIn(SenderTally& sender, const Tallied& message)
{
    const FolderPosition first { sender.firstTime, sender.firstSequence };
    const FolderPosition last { sender.lastTime, sender.lastSequence };
    if (sender.messages == 0 || message.position < first) {
        sender.firstTime = message.position.time;
        sender.firstSequence = message.position.sequence;
        sender.firstRead = message.read;
    }
    if (sender.messages == 0 || last < message.position) {
        sender.lastTime = message.position.time;
        sender.lastSequence = message.position.sequence;
    }
    ++sender.messages;
    sender.unread += message.read ? 0 : 1;
}

std::u16string TextOrEmpty(const Statement& statement, int column)
{
    return statement.ColumnType(column) == SQLITE_TEXT ? statement.Text(column) : std::u16string();
}

}

HResult MessageFolder::FindMessagesByAddress(MessageAddress address, const std::function<bool(std::u16string_view)>& wanted,
    std::vector<AddressedMessage>& messages)
{
    messages.clear();
    Connection& connection = *m_session->connection;
    const AddressSql& sql = SqlFor(address);
    // One snapshot: the addresses and their messages agree.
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
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    // Only this folder's: a message of another folder may have the same address.
    for (int64_t row : rows) {
        Statement position(connection, "SELECT sort_time FROM messages WHERE id = ?1 AND folder_id = ?2");
        if (!position.Bind(1, row).Bind(2, m_row).Step())
            continue;
        messages.push_back({ { FileTime { position.Integer(0) }, row }, connection.MakeEntryId(EntryKind::Message, row) });
    }
    std::sort(messages.begin(), messages.end(), [](const AddressedMessage& a, const AddressedMessage& b) { return a.position < b.position; });
    return results::Ok;
}

HResult MessageFolder::CountMessages(int64_t& count)
{
    Statement counted(*m_session->connection, "SELECT coalesce((SELECT messages FROM folder_sizes WHERE folder_id = ?1), 0)");
    if (!counted.Bind(1, m_row).Step())
        return results::CallFailed;
    count = counted.Integer(0);
    return results::Ok;
}

MessagePositions::MessagePositions(std::shared_ptr<messagestore::SessionState> session, sqlite3_stmt* statement)
    : m_session(std::move(session))
    , m_statement(statement)
{
}

MessagePositions::~MessagePositions()
{
    sqlite3_finalize(m_statement);
}

bool MessagePositions::Next(FolderPosition& position)
{
    if (!m_statement)
        return false;
    if (sqlite3_step(m_statement) != SQLITE_ROW) {
        // The end (or a failure) lets go of the snapshot at once.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return false;
    }
    position.time = FileTime { sqlite3_column_int64(m_statement, 0) };
    position.sequence = sqlite3_column_int64(m_statement, 1);
    return true;
}

HResult MessageFolder::GetPositionsNewestFirst(std::unique_ptr<MessagePositions>& positions)
{
    positions.reset();
    // A statement of its own: the two sides of a walk read at once.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_session->connection->Handle(),
            "SELECT sort_time, id FROM messages WHERE folder_id = ?1 ORDER BY sort_time DESC, id DESC", -1, &statement, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(statement);
        return results::CallFailed;
    }
    sqlite3_bind_int64(statement, 1, m_row);
    positions = std::make_unique<MessagePositions>(m_session, statement);
    return results::Ok;
}

HResult MessageFolder::TallyBySender(FolderTally& tally)
{
    tally = FolderTally {};
    Connection& connection = *m_session->connection;
    Transaction snapshot(connection, false);
    if (!snapshot.IsActive())
        return results::CallFailed;
    // A missing, empty or unreadable sender reads as the empty one, wherever
    // its messages come in the index.
    std::optional<SenderTally> empty;
    {
        Statement rows(connection, TallySql().c_str());
        rows.Bind(1, m_row);
        SenderTally* sender = nullptr;
        while (rows.Step()) {
            const Tallied message { { FileTime { rows.Integer(2) }, rows.Integer(1) }, rows.Integer(3) != 0 };
            tally.messageRows.push_back(message.position.sequence);
            std::string text = rows.ColumnType(0) == SQLITE_TEXT ? rows.Utf8Text(0) : std::string();
            if (text.empty()) {
                if (!empty)
                    empty.emplace();
                TakeIn(*empty, message);
                continue;
            }
            if (!sender || text != sender->sender) {
                sender = &tally.senders.emplace_back();
                sender->sender = std::move(text);
            }
            TakeIn(*sender, message);
        }
        if (!rows.Finished())
            return results::CallFailed;
    }
    int64_t held = 0;
    if (CountMessages(held) < 0)
        return results::CallFailed;
    if (static_cast<size_t>(held) != tally.messageRows.size()) {
        Statement rows(connection, SenderlessSql().c_str());
        rows.Bind(1, m_row);
        while (rows.Step()) {
            if (!empty)
                empty.emplace();
            const Tallied message { { FileTime { rows.Integer(1) }, rows.Integer(0) }, rows.Integer(2) != 0 };
            tally.messageRows.push_back(message.position.sequence);
            TakeIn(*empty, message);
        }
        if (!rows.Finished())
            return results::CallFailed;
    }
    if (empty)
        tally.senders.push_back(std::move(*empty));
    std::sort(tally.messageRows.begin(), tally.messageRows.end());
    // Senders in the order of their first messages, as the contents table meets them.
    std::sort(tally.senders.begin(), tally.senders.end(), [](const SenderTally& a, const SenderTally& b) {
        return FolderPosition { a.firstTime, a.firstSequence } < FolderPosition { b.firstTime, b.firstSequence };
    });
    // The name of each sender's first message.
    for (SenderTally& sender : tally.senders) {
        Statement name(connection, "SELECT value FROM message_props WHERE message_id = ?1 AND tag = ?2");
        if (name.Bind(1, sender.firstSequence).Bind(2, static_cast<int64_t>(tags::SenderName)).Step() && name.ColumnType(0) == SQLITE_TEXT)
            sender.firstSenderName = name.Utf8Text(0);
    }
    if (!tally.senders.empty()) {
        Statement changed(connection,
            "SELECT value FROM message_props WHERE message_id = ?1 AND tag = ?2 AND typeof(value) = 'integer'");
        if (changed.Bind(1, tally.senders.front().firstSequence).Bind(2, static_cast<int64_t>(tags::LastModificationTime)).Step())
            tally.firstChanged = FileTime { changed.Integer(0) };
    }
    tally.database = connection.Uid();
    return results::Ok;
}

HResult MessageFolder::ReadSubjects(std::span<const int64_t> sequences, std::vector<std::u16string>& subjects)
{
    subjects.clear();
    subjects.reserve(sequences.size());
    Connection& connection = *m_session->connection;
    Transaction snapshot(connection, false);
    if (!snapshot.IsActive())
        return results::CallFailed;
    for (int64_t sequence : sequences) {
        Statement subject(connection, "SELECT value FROM message_props WHERE message_id = ?1 AND tag = ?2");
        const bool found = subject.Bind(1, sequence).Bind(2, static_cast<int64_t>(tags::Subject)).Step();
        subjects.push_back(found ? TextOrEmpty(subject, 0) : std::u16string());
    }
    return results::Ok;
}

}
