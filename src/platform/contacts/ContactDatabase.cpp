#include "platform/contacts/ContactDatabase.h"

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
    // Each connection serves one thread at a time, so SQLite's own mutexes are not needed.
    storage::SqliteSettings settings;
    settings.busyTimeoutMs = 5000;
    settings.text = storage::TextEncoding::Utf16;
    sqlite3* database = OpenDatabase(path, settings);
    if (!database)
        return nullptr;
    std::unique_ptr<Connection> connection(new Connection(database, settings));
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

}
