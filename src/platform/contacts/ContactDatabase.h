#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nimbrel::contactstore {

// One SQLite connection to the contacts database with its prepared
// statements. A connection serves one thread at a time; the store hands
// connections out through ConnectionPool.
class Connection {
public:
    // Opens the database file (which must exist) and brings its schema up to date.
    static std::unique_ptr<Connection> Open(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const { return m_database; }
    // The cached statement for a constant SQL text (nothing is ever built from data).
    sqlite3_stmt* Prepare(const char* sql);
    bool Execute(const char* sql);

private:
    explicit Connection(sqlite3* database) : m_database(database) { }

    sqlite3* m_database { nullptr };
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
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

// One use of a cached statement, reset when it ends. Every value reaches
// SQLite as a bound parameter.
class Statement {
public:
    Statement(Connection& connection, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool IsValid() const { return m_statement != nullptr; }
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, std::u16string_view text);
    Statement& BindBlob(int index, std::string_view bytes);
    Statement& BindNull(int index);
    // True while a row is available.
    bool Step();
    // Whether the last Step reached the end of the rows (not an error).
    bool IsDone() const;
    // Runs a statement that returns no rows; true when it completed.
    bool Run();

    bool IsNull(int column) const;
    int64_t Integer(int column) const;
    std::u16string Text(int column) const;
    std::string Blob(int column) const;

private:
    sqlite3_stmt* m_statement { nullptr };
    int m_result { 0 };
};

// An immediate write transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Connection& connection, bool write = true);
    ~Transaction();
    bool IsActive() const { return m_active; }
    bool Commit();

private:
    Connection& m_connection;
    bool m_active { false };
};

// Creates the database file (mode 0600) when it is missing; false when it
// cannot be created or the path names something else than a regular file.
bool EnsureDatabaseFile(const std::string& path);

}
