#pragma once

#include "platform/storage/SqliteConnection.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nimbrel::contactstore {

// One SQLite connection to the contacts database with its prepared
// statements. A connection serves one thread at a time; the store hands
// connections out through ConnectionPool.
class Connection : public storage::SqliteConnection {
public:
    // Opens the database file (which must exist) and brings its schema up to date.
    static std::unique_ptr<Connection> Open(const std::string& path);

private:
    Connection(sqlite3* database, const storage::SqliteSettings& settings) : SqliteConnection(database, settings) { }
};

// Connections handed to the threads that use the store: a thread takes one
// for an operation and gives it back afterwards, so concurrent threads never
// share a connection and an idle one is reused.
class ConnectionPool {
public:
    class Lease {
    public:
        Lease(ConnectionPool* pool, std::unique_ptr<Connection> connection)
            : m_pool(pool), m_connection(std::move(connection)) { }
        Lease(Lease&&) = default;
        ~Lease();
        explicit operator bool() const { return m_connection != nullptr; }
        Connection* operator->() const { return m_connection.get(); }
        Connection& operator*() const { return *m_connection; }

    private:
        ConnectionPool* m_pool { nullptr };
        std::unique_ptr<Connection> m_connection;
    };

    explicit ConnectionPool(std::string path) : m_path(std::move(path)) { }
    // An idle connection, or a new one; empty when the database cannot be opened.
    Lease Acquire();
    // Connections kept idle at most; more are closed when given back.
    static constexpr size_t MaxIdle = 4;

private:
    void GiveBack(std::unique_ptr<Connection> connection);

    std::string m_path;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Connection>> m_idle;
};

using Statement = storage::SqliteStatement;
// An immediate write transaction that rolls back unless committed.
using Transaction = storage::SqliteTransaction;
using storage::EnsureDatabaseFile;

}
