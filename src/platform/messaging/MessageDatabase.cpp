#include "platform/messaging/MessageDatabase.h"

#include "platform/files/FileSystem.h"
#include "platform/messaging/MessageProperties.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sqlite3.h>
#include <string>
#include <sys/random.h>
#include <thread>

namespace nimbrel::messagestore {

namespace {

constexpr int SchemaVersion = 2;

// Row ids come from AUTOINCREMENT, so an id is never handed out twice and an
// entry id of a deleted message never names a later one.
constexpr const char* SchemaSql =
    "CREATE TABLE meta(name TEXT PRIMARY KEY, value BLOB) WITHOUT ROWID;"
    "CREATE TABLE stores(id INTEGER PRIMARY KEY AUTOINCREMENT, display_name TEXT NOT NULL,"
    " offline INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE folders(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " store_id INTEGER NOT NULL REFERENCES stores(id) ON DELETE CASCADE, display_name TEXT);"
    "CREATE TABLE store_folders(store_id INTEGER NOT NULL REFERENCES stores(id) ON DELETE CASCADE,"
    " tag INTEGER NOT NULL, folder_id INTEGER NOT NULL REFERENCES folders(id) ON DELETE CASCADE,"
    " PRIMARY KEY(store_id, tag)) WITHOUT ROWID;"
    "CREATE TABLE messages(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " folder_id INTEGER NOT NULL REFERENCES folders(id) ON DELETE CASCADE,"
    " sort_time INTEGER NOT NULL DEFAULT 0, is_read INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX messages_order ON messages(folder_id, sort_time, id);"
    "CREATE INDEX messages_unread ON messages(folder_id, is_read);"
    "CREATE TABLE message_props(message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,"
    " tag INTEGER NOT NULL, value, PRIMARY KEY(message_id, tag)) WITHOUT ROWID;"
    "CREATE TABLE recipients(message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL, recipient_type INTEGER, address_type TEXT, address TEXT, display_name TEXT,"
    " PRIMARY KEY(message_id, position)) WITHOUT ROWID;"
    "CREATE TABLE call_log(id INTEGER PRIMARY KEY AUTOINCREMENT, start_time INTEGER NOT NULL UNIQUE,"
    " end_time INTEGER NOT NULL, direction INTEGER NOT NULL, connected INTEGER NOT NULL, ended INTEGER NOT NULL,"
    " roaming INTEGER NOT NULL, caller_id_type INTEGER NOT NULL, number TEXT, name TEXT, name_type TEXT, note TEXT);"
    "CREATE TABLE sms_sends(id INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER NOT NULL, address TEXT NOT NULL,"
    " address_type INTEGER NOT NULL, text TEXT NOT NULL, parts INTEGER NOT NULL, status_report INTEGER NOT NULL,"
    " message_class INTEGER NOT NULL, result INTEGER NOT NULL, delivery INTEGER NOT NULL);"
    "CREATE TABLE dialed_calls(id INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER NOT NULL,"
    " destination TEXT NOT NULL, called_party TEXT, flags INTEGER NOT NULL, result INTEGER NOT NULL);"
    "CREATE TABLE modem_hooks(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;";

// Version 2 lets a conversation open without reading the whole store: every
// address messages came from (kind 0) or went to (kind 1) is kept once, by
// triggers, and never forgotten; the messages of an address are found through
// an index (the partial index holds senders alone; a query reaches it by
// naming the same tag as a literal); each folder's size is kept up to date by
// triggers; and the call log is read newest first from an index that holds
// what a conversation shows.
const std::string& Version2Sql()
{
    const std::string sender = std::to_string(tags::SenderEmailAddress);
    static const std::string sql = "CREATE INDEX message_senders ON message_props(value) WHERE tag = " + sender + ";"
        "CREATE INDEX recipient_addresses ON recipients(address);"
        "CREATE TABLE message_addresses(kind INTEGER NOT NULL, address NOT NULL, PRIMARY KEY(kind, address)) WITHOUT ROWID;"
        "INSERT OR IGNORE INTO message_addresses(kind, address) SELECT 0, value FROM message_props"
        " WHERE tag = " + sender + " AND value IS NOT NULL;"
        "INSERT OR IGNORE INTO message_addresses(kind, address) SELECT 1, address FROM recipients WHERE address IS NOT NULL;"
        "CREATE TRIGGER sender_added AFTER INSERT ON message_props WHEN NEW.tag = " + sender + " AND NEW.value IS NOT NULL BEGIN"
        " INSERT OR IGNORE INTO message_addresses(kind, address) VALUES (0, NEW.value); END;"
        "CREATE TRIGGER sender_changed AFTER UPDATE ON message_props WHEN NEW.tag = " + sender + " AND NEW.value IS NOT NULL BEGIN"
        " INSERT OR IGNORE INTO message_addresses(kind, address) VALUES (0, NEW.value); END;"
        "CREATE TRIGGER recipient_added AFTER INSERT ON recipients WHEN NEW.address IS NOT NULL BEGIN"
        " INSERT OR IGNORE INTO message_addresses(kind, address) VALUES (1, NEW.address); END;"
        "CREATE TRIGGER recipient_changed AFTER UPDATE OF address ON recipients WHEN NEW.address IS NOT NULL BEGIN"
        " INSERT OR IGNORE INTO message_addresses(kind, address) VALUES (1, NEW.address); END;"
        "CREATE TABLE folder_sizes(folder_id INTEGER PRIMARY KEY REFERENCES folders(id) ON DELETE CASCADE,"
        " messages INTEGER NOT NULL);"
        "INSERT INTO folder_sizes(folder_id, messages) SELECT folder_id, count(*) FROM messages GROUP BY folder_id;"
        "CREATE TRIGGER message_added AFTER INSERT ON messages BEGIN"
        " INSERT INTO folder_sizes(folder_id, messages) VALUES (NEW.folder_id, 1)"
        " ON CONFLICT(folder_id) DO UPDATE SET messages = messages + 1; END;"
        "CREATE TRIGGER message_removed AFTER DELETE ON messages BEGIN"
        " UPDATE folder_sizes SET messages = messages - 1 WHERE folder_id = OLD.folder_id; END;"
        "CREATE TRIGGER message_moved AFTER UPDATE OF folder_id ON messages BEGIN"
        " UPDATE folder_sizes SET messages = messages - 1 WHERE folder_id = OLD.folder_id;"
        " INSERT INTO folder_sizes(folder_id, messages) VALUES (NEW.folder_id, 1)"
        " ON CONFLICT(folder_id) DO UPDATE SET messages = messages + 1; END;"
        "CREATE INDEX call_log_walk ON call_log(start_time, number, direction, connected, roaming);";
    return sql;
}

struct StandardFolder {
    const char16_t* name;
    PropTag tag;
};

constexpr StandardFolder StandardFolders[] = {
    { u"Deleted Items", tags::WastebasketEntryId },
    { u"Drafts", tags::DraftsEntryId },
    { u"Inbox", tags::InboxEntryId },
    { u"Outbox", tags::OutboxEntryId },
    { u"Sent Items", tags::SentMailEntryId },
};

bool RandomUid(DatabaseUid& uid)
{
    size_t filled = 0;
    while (filled < uid.size()) {
        ssize_t got = getrandom(uid.data() + filled, uid.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

}

std::unique_ptr<Connection> Connection::Open(const std::string& path)
{
    if (!EnsureDatabaseFile(path))
        return nullptr;
    // A connection serves one thread at a time, so SQLite's own mutexes are not needed.
    storage::SqliteSettings settings;
    settings.busyTimeoutMs = BusyTimeoutMs;
    settings.text = storage::TextEncoding::Utf8;
    settings.joinOuterTransaction = true;
    sqlite3* database = OpenDatabase(path, settings);
    if (!database)
        return nullptr;
    std::unique_ptr<Connection> connection(new Connection(database, settings, path));
    if (!connection->Execute("PRAGMA foreign_keys = ON") || !connection->PrepareSchema())
        return nullptr;
    return connection;
}

bool Connection::PrepareSchema()
{
    auto readVersion = [this](int64_t& version) {
        Statement statement(*this, "PRAGMA user_version");
        if (!statement.Step())
            return false;
        version = statement.Integer(0);
        return true;
    };
    int64_t version = 0;
    if (!readVersion(version) || version > SchemaVersion)
        return false; // not a database, or made by a newer program: leave it alone
    auto isEmpty = [this] {
        Statement tables(*this, "SELECT count(*) FROM sqlite_master");
        return tables.Step() && tables.Integer(0) == 0;
    };
    // A database of some other program is never taken over, nor even switched
    // to WAL: tables without a version are another program's, unless another
    // connection made this one's schema between the two reads.
    if (version == 0 && !isEmpty() && (!readVersion(version) || version != SchemaVersion))
        return false;
    if (version < SchemaVersion) {
        // WAL lets the program read while the modem tool writes; the mode stays
        // with the file. The switch fails at once rather than wait while another
        // connection making the same new file holds it, so while the file is
        // busy it is tried for a while; any other failure ends the open.
        bool wal = Execute("PRAGMA journal_mode = WAL");
        auto busy = [this] {
            const int code = sqlite3_errcode(Handle()) & 0xff;
            return code == SQLITE_BUSY || code == SQLITE_LOCKED;
        };
        for (int waited = 0; !wal && busy() && waited < BusyTimeoutMs; waited += 5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            wal = Execute("PRAGMA journal_mode = WAL");
        }
        if (!wal)
            return false;
        Transaction transaction(*this);
        // Another process may have made the schema while this one waited for the lock.
        if (!transaction.IsActive() || !readVersion(version))
            return false;
        const int64_t found = version;
        if (version == 0) {
            if (!isEmpty())
                return false;
            DatabaseUid uid;
            if (!RandomUid(uid) || !Execute(SchemaSql))
                return false;
            Statement meta(*this, "INSERT INTO meta(name, value) VALUES ('uid', ?1)");
            if (!meta.BindBlob(1, uid).Run() || !AddStore(*this, u"SMS", true))
                return false;
            version = 1;
        }
        if (version == 1) {
            if (!Execute(Version2Sql().c_str()))
                return false;
            version = 2;
        }
        if (version != SchemaVersion)
            return false;
        const std::string setVersion = "PRAGMA user_version = " + std::to_string(SchemaVersion);
        if (found != version && (!Execute(setVersion.c_str()) || !transaction.Commit()))
            return false;
    }
    // Sessions read a few index pages each; a store's worth of cached pages
    // per session would only raise the program's peak memory.
    if (!Execute("PRAGMA synchronous = NORMAL") || !Execute("PRAGMA cache_size = -512"))
        return false;
    Statement uid(*this, "SELECT value FROM meta WHERE name = 'uid'");
    if (!uid.Step())
        return false;
    std::vector<uint8_t> bytes = uid.Blob(0);
    if (bytes.size() != m_uid.size())
        return false;
    std::copy(bytes.begin(), bytes.end(), m_uid.begin());
    return true;
}

std::vector<uint8_t> Connection::MakeEntryId(EntryKind kind, int64_t row) const
{
    return EntryId { kind, m_uid, row }.Encode();
}

std::optional<int64_t> Connection::RowOf(std::span<const uint8_t> entryId, EntryKind kind) const
{
    auto id = EntryId::Decode(entryId);
    if (!id || id->kind != kind || id->database != m_uid)
        return std::nullopt;
    return id->row;
}

std::string ProgramDatabasePath()
{
    return MapPath(ProgramFolder() + u"\\messages.db");
}

std::optional<int64_t> AddStore(Connection& connection, std::u16string_view displayName, bool withFolders)
{
    Statement store(connection, "INSERT INTO stores(display_name) VALUES (?1)");
    if (!store.Bind(1, displayName).Run())
        return std::nullopt;
    int64_t storeId = sqlite3_last_insert_rowid(connection.Handle());
    if (!withFolders)
        return storeId;
    for (const StandardFolder& folder : StandardFolders) {
        Statement insert(connection, "INSERT INTO folders(store_id, display_name) VALUES (?1, ?2)");
        if (!insert.Bind(1, storeId).Bind(2, std::u16string_view(folder.name)).Run())
            return std::nullopt;
        int64_t folderId = sqlite3_last_insert_rowid(connection.Handle());
        Statement link(connection, "INSERT INTO store_folders(store_id, tag, folder_id) VALUES (?1, ?2, ?3)");
        if (!link.Bind(1, storeId).Bind(2, static_cast<int64_t>(folder.tag)).Bind(3, folderId).Run())
            return std::nullopt;
    }
    return storeId;
}

}
