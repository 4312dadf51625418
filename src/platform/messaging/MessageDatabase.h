#pragma once

#include "platform/messaging/EntryId.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nimbrel::messagestore {

// One SQLite connection to "messages.db" (messages, call log and the modem's
// records) with its cached statements. A connection serves one thread at a
// time; every session has its own.
class Connection {
public:
    // Opens the database at a Linux path, creating it (mode 0600) with the store
    // "SMS" and its folders when missing. Null when it cannot be opened or is
    // not a messages database; such a file is left as it is.
    static std::unique_ptr<Connection> Open(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const { return m_database; }
    const std::string& Path() const { return m_path; }
    const DatabaseUid& Uid() const { return m_uid; }

    // The cached statement for a constant SQL text; nothing is ever built from data.
    sqlite3_stmt* Prepare(const char* sql);
    bool Execute(const char* sql);

    // Entry ids of this database.
    std::vector<uint8_t> MakeEntryId(EntryKind kind, int64_t row) const;
    // The row an entry id of this database and kind names; nothing for any other bytes.
    std::optional<int64_t> RowOf(std::span<const uint8_t> entryId, EntryKind kind) const;

private:
    Connection(sqlite3* database, std::string path) : m_database(database), m_path(std::move(path)) { }
    bool PrepareSchema();

    sqlite3* m_database { nullptr };
    std::string m_path;
    DatabaseUid m_uid {};
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
};

// One use of a cached statement, reset when it ends (so one SQL text is in use
// once at a time). Every value reaches SQLite as a bound parameter.
class Statement {
public:
    Statement(Connection& connection, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool IsValid() const { return m_statement != nullptr; }
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, std::u16string_view text);
    Statement& BindBlob(int index, std::span<const uint8_t> bytes);
    Statement& BindNull(int index);
    // True while a row is available.
    bool Step();
    // Runs a statement that returns no rows; true when it completed.
    bool Run();
    // True once Step has gone past the last row (rather than failed).
    bool Finished() const;

    sqlite3_stmt* Raw() const { return m_statement; }
    bool IsNull(int column) const;
    int ColumnType(int column) const;
    int64_t Integer(int column) const;
    std::u16string Text(int column) const;
    std::vector<uint8_t> Blob(int column) const;

private:
    sqlite3_stmt* m_statement { nullptr };
    int m_result { 0 };
};

// A transaction that rolls back unless committed; a write one takes the write
// lock at once, so it never fails half way for want of it. Inside another
// transaction of the connection it does nothing: the outer one decides.
class Transaction {
public:
    explicit Transaction(Connection& connection, bool write = true);
    ~Transaction();
    bool IsActive() const { return m_active; }
    bool Commit();

private:
    Connection& m_connection;
    bool m_active { false };
    bool m_nested { false };
};

// A text column read as UTF-8 and converted by our own rules; empty for NULL.
std::u16string ColumnText(sqlite3_stmt* statement, int column);

// Creates the file (mode 0600) when it is missing; false when it cannot be
// made or the path names something other than a regular file.
bool EnsureDatabaseFile(const std::string& path);

// The Linux path of the program's "messages.db".
std::string ProgramDatabasePath();

// How long a connection waits for another writer before giving up.
inline constexpr int BusyTimeoutMs = 2000;

// Adds a store with the five standard folders (or none); its row id, or nothing.
// The caller holds a write transaction.
std::optional<int64_t> AddStore(Connection& connection, std::u16string_view displayName, bool withFolders);

}
