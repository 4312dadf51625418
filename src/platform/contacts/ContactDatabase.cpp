#include "platform/contacts/ContactDatabase.h"

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::contactstore {

namespace {

// Object ids are kept below 0xFFFFFFFF, which stands for "no contact"; AUTOINCREMENT
// never hands out an id twice, even after the newest contact was deleted.
constexpr const char* SchemaSql =
    "CREATE TABLE IF NOT EXISTS contact("
    " oid INTEGER PRIMARY KEY AUTOINCREMENT CHECK (oid BETWEEN 1 AND 4294967294),"
    " fileas_explicit INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS prop("
    " oid INTEGER NOT NULL REFERENCES contact(oid) ON DELETE CASCADE,"
    " propid INTEGER NOT NULL, text TEXT, num INTEGER, PRIMARY KEY(oid, propid)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS picture("
    " oid INTEGER PRIMARY KEY REFERENCES contact(oid) ON DELETE CASCADE, data BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS named_prop(name TEXT PRIMARY KEY, propid INTEGER UNIQUE NOT NULL);"
    "CREATE TABLE IF NOT EXISTS change_log("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, oid INTEGER NOT NULL, kind INTEGER NOT NULL, origin INTEGER NOT NULL);"
    "PRAGMA user_version = 1;";

constexpr int SchemaVersion = 1;

}

std::unique_ptr<Connection> Connection::Open(const std::string& path)
{
    sqlite3* database = nullptr;
    // Each connection serves one thread at a time, so SQLite's own mutexes are not needed.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &database, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(database);
        return nullptr;
    }
    std::unique_ptr<Connection> connection(new Connection(database));
    sqlite3_busy_timeout(database, 5000);
    sqlite3_extended_result_codes(database, 1);
    if (!connection->Execute("PRAGMA foreign_keys = ON") || !connection->Execute("PRAGMA journal_mode = WAL")
        || !connection->Execute("PRAGMA synchronous = NORMAL"))
        return nullptr;
    // The start-up pass reads every contact once, in order: a small page cache
    // serves it as well as the 2 MB default does, and the memory stays with the rows.
    connection->Execute("PRAGMA cache_size = -256");
    int64_t current = 0;
    {
        Statement version(*connection, "PRAGMA user_version");
        if (!version.Step())
            return nullptr;
        current = version.Integer(0);
    }
    if (current > SchemaVersion)
        return nullptr; // made by a newer program: leave it alone
    if (current < SchemaVersion) {
        Transaction transaction(*connection);
        if (!transaction.IsActive() || !connection->Execute(SchemaSql) || !transaction.Commit())
            return nullptr;
    }
    return connection;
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

ConnectionPool::Lease::~Lease()
{
    if (m_pool && m_connection)
        m_pool->GiveBack(std::move(m_connection));
}

ConnectionPool::Lease ConnectionPool::Acquire()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(this, std::move(connection));
        }
    }
    return Lease(this, Connection::Open(m_path));
}

void ConnectionPool::GiveBack(std::unique_ptr<Connection> connection)
{
    std::lock_guard lock(m_mutex);
    if (m_idle.size() < MaxIdle)
        m_idle.push_back(std::move(connection));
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
    if (m_statement)
        sqlite3_bind_text16(m_statement, index, text.data(), static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes)
{
    if (m_statement)
        sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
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

bool Statement::IsDone() const
{
    return m_result == SQLITE_DONE;
}

bool Statement::Run()
{
    Step();
    return m_result == SQLITE_DONE;
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

int64_t Statement::Integer(int column) const { return sqlite3_column_int64(m_statement, column); }

std::u16string Statement::Text(int column) const
{
    auto* text = static_cast<const char16_t*>(sqlite3_column_text16(m_statement, column));
    if (!text)
        return {};
    return std::u16string(text, static_cast<size_t>(sqlite3_column_bytes16(m_statement, column)) / sizeof(char16_t));
}

std::string Statement::Blob(int column) const
{
    auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    if (!bytes)
        return {};
    return std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
}

Transaction::Transaction(Connection& connection, bool write) : m_connection(connection)
{
    m_active = m_connection.Execute(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction()
{
    if (m_active)
        m_connection.Execute("ROLLBACK");
}

bool Transaction::Commit()
{
    if (!m_active)
        return false;
    m_active = false;
    if (m_connection.Execute("COMMIT"))
        return true;
    m_connection.Execute("ROLLBACK");
    return false;
}

bool EnsureDatabaseFile(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0)
        return S_ISREG(info.st_mode);
    // Contacts are personal: only the user may read the file (SQLite gives its
    // journal files the same mode).
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return true;
}

}
