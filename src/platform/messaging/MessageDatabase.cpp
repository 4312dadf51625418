#include "platform/messaging/MessageDatabase.h"

#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"
#include "platform/messaging/MessageProperties.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::messagestore {

namespace {

constexpr int SchemaVersion = 1;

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
    sqlite3* database = nullptr;
    // A connection serves one thread at a time, so SQLite's own mutexes are not needed.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &database, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(database);
        return nullptr;
    }
    std::unique_ptr<Connection> connection(new Connection(database, path));
    sqlite3_busy_timeout(database, BusyTimeoutMs);
    sqlite3_extended_result_codes(database, 1);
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
    if (version < SchemaVersion) {
        // A database of some other program is never taken over, nor even switched to WAL.
        auto isEmpty = [this] {
            Statement tables(*this, "SELECT count(*) FROM sqlite_master");
            return tables.Step() && tables.Integer(0) == 0;
        };
        if (version == 0 && !isEmpty())
            return false;
        // WAL lets the program read while the modem tool writes; the mode stays with the file.
        if (!Execute("PRAGMA journal_mode = WAL"))
            return false;
        Transaction transaction(*this);
        // Another process may have made the schema while this one waited for the lock.
        if (!transaction.IsActive() || !readVersion(version))
            return false;
        if (version == 0) {
            if (!isEmpty())
                return false;
            DatabaseUid uid;
            if (!RandomUid(uid) || !Execute(SchemaSql))
                return false;
            Statement meta(*this, "INSERT INTO meta(name, value) VALUES ('uid', ?1)");
            if (!meta.BindBlob(1, uid).Run() || !AddStore(*this, u"SMS", true))
                return false;
            if (!Execute("PRAGMA user_version = 1") || !transaction.Commit())
                return false;
        } else if (version != SchemaVersion) {
            return false;
        }
    }
    if (!Execute("PRAGMA synchronous = NORMAL"))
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

Connection::~Connection()
{
    for (auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_database);
}

sqlite3_stmt* Connection::Prepare(const char* sql)
{
    auto& statement = m_statements[sql];
    if (!statement && sqlite3_prepare_v3(m_database, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    return statement;
}

bool Connection::Execute(const char* sql)
{
    return sqlite3_exec(m_database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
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

Statement::Statement(Connection& connection, const char* sql) : m_statement(connection.Prepare(sql)) { }

Statement::~Statement()
{
    if (m_statement) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

Statement& Statement::Bind(int index, int64_t value)
{
    if (m_statement)
        sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::u16string_view text)
{
    // Converted here rather than by SQLite, which joins a lone surrogate with the
    // character after it and drops a leading U+FEFF: a broken half becomes U+FFFD.
    if (m_statement) {
        std::string utf8 = ToUtf8(text);
        sqlite3_bind_text64(m_statement, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    return *this;
}

Statement& Statement::BindBlob(int index, std::span<const uint8_t> bytes)
{
    // An empty blob is still a blob, never NULL.
    static const uint8_t none = 0;
    if (m_statement)
        sqlite3_bind_blob64(m_statement, index, bytes.empty() ? &none : bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindNull(int index)
{
    if (m_statement)
        sqlite3_bind_null(m_statement, index);
    return *this;
}

bool Statement::Step()
{
    if (!m_statement)
        return false;
    m_result = sqlite3_step(m_statement);
    return m_result == SQLITE_ROW;
}

bool Statement::Run()
{
    Step();
    return m_result == SQLITE_DONE;
}

bool Statement::Finished() const
{
    return m_result == SQLITE_DONE;
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

int Statement::ColumnType(int column) const { return sqlite3_column_type(m_statement, column); }

int64_t Statement::Integer(int column) const { return sqlite3_column_int64(m_statement, column); }

std::u16string Statement::Text(int column) const
{
    return ColumnText(m_statement, column);
}

std::vector<uint8_t> Statement::Blob(int column) const
{
    auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(m_statement, column));
    if (!bytes)
        return {};
    return std::vector<uint8_t>(bytes, bytes + sqlite3_column_bytes(m_statement, column));
}

Transaction::Transaction(Connection& connection, bool write) : m_connection(connection)
{
    m_nested = sqlite3_get_autocommit(connection.Handle()) == 0;
    m_active = m_nested || m_connection.Execute(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction()
{
    if (m_active && !m_nested)
        m_connection.Execute("ROLLBACK");
}

bool Transaction::Commit()
{
    if (!m_active)
        return false;
    m_active = false;
    if (m_nested)
        return true;
    if (m_connection.Execute("COMMIT"))
        return true;
    m_connection.Execute("ROLLBACK");
    return false;
}

std::u16string ColumnText(sqlite3_stmt* statement, int column)
{
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text)
        return {};
    return FromUtf8(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))));
}

bool EnsureDatabaseFile(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0)
        return S_ISREG(info.st_mode);
    // Messages are private: only the user may read the file (SQLite gives its
    // journal files the same mode).
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return true;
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
