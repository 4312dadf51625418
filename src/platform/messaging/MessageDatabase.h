#pragma once

#include "platform/messaging/EntryId.h"
#include "platform/storage/SqliteConnection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbrel::messagestore {

// One SQLite connection to "messages.db" (messages, call log and the modem's
// records) with its cached statements. A connection serves one thread at a
// time; every session has its own.
class Connection : public storage::SqliteConnection {
public:
    // Opens the database at a Linux path, creating it (mode 0600) with the store
    // "SMS" and its folders when missing. Null when it cannot be opened or is
    // not a messages database; such a file is left as it is.
    static std::unique_ptr<Connection> Open(const std::string& path);

    const std::string& Path() const { return m_path; }
    const DatabaseUid& Uid() const { return m_uid; }

    // Entry ids of this database.
    std::vector<uint8_t> MakeEntryId(EntryKind kind, int64_t row) const;
    // The row an entry id of this database and kind names; nothing for any other bytes.
    std::optional<int64_t> RowOf(std::span<const uint8_t> entryId, EntryKind kind) const;

private:
    Connection(sqlite3* database, const storage::SqliteSettings& settings, std::string path)
        : SqliteConnection(database, settings), m_path(std::move(path)) { }
    bool PrepareSchema();

    std::string m_path;
    DatabaseUid m_uid {};
};

using Statement = storage::SqliteStatement;
// Inside another transaction of the connection a transaction does nothing:
// the outer one decides.
using Transaction = storage::SqliteTransaction;
using storage::ColumnText;
using storage::EnsureDatabaseFile;

// Every row a constant query gives, each made by `decode` from the statement;
// nothing when the database cannot be opened or its rows cannot all be read.
template <typename Decode>
auto ReadEveryRow(const std::string& databasePath, const char* sql, Decode decode)
    -> std::optional<std::vector<decltype(decode(std::declval<const Statement&>()))>>
{
    auto connection = Connection::Open(databasePath);
    if (!connection)
        return std::nullopt;
    std::vector<decltype(decode(std::declval<const Statement&>()))> rows;
    Statement read(*connection, sql);
    while (read.Step())
        rows.push_back(decode(read));
    if (!read.Finished())
        return std::nullopt;
    return rows;
}

// The Linux path of the program's "messages.db".
std::string ProgramDatabasePath();

// How long a connection waits for another writer before giving up: as long
// as the contacts store and the registry wait, so that a busy machine, where
// several writers queue for the store, fails no write.
inline constexpr int BusyTimeoutMs = 5000;

// Adds a store with the five standard folders (or none); its row id, or nothing.
// The caller holds a write transaction.
std::optional<int64_t> AddStore(Connection& connection, std::u16string_view displayName, bool withFolders);

}
