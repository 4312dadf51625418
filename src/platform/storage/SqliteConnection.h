#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nimbrel::storage {

// How a connection hands UTF-16 texts to SQLite and reads them back.
enum class TextEncoding {
    // SQLite converts to and from UTF-16 itself.
    Utf16,
    // Converted by our own rules, so a broken surrogate half becomes U+FFFD
    // rather than being joined with the next character or dropped.
    Utf8,
};

// How a store opens its database and what its statements and transactions do.
struct SqliteSettings {
    // Creates the file when it is missing (otherwise it must exist).
    bool create { false };
    // SQLite's own mutexes, for a connection that several threads share; off
    // for one that serves a single thread at a time.
    bool shared { false };
    // How long a connection waits for another writer before giving up.
    int busyTimeoutMs { 5000 };
    bool extendedResultCodes { true };
    TextEncoding text { TextEncoding::Utf16 };
    // A transaction begun inside another one of the same connection joins it
    // (the outer one decides) rather than failing to begin.
    bool joinOuterTransaction { false };
};

// One open SQLite database with its cached prepared statements.
class SqliteConnection {
public:
    // Null when SQLite cannot open the file, or the path is a symbolic link.
    static std::unique_ptr<SqliteConnection> Open(const std::string& path, const SqliteSettings& settings);
    virtual ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* Handle() const { return m_database; }
    const SqliteSettings& Settings() const { return m_settings; }
    // The cached statement for a constant SQL text; nothing is ever built from data.
    sqlite3_stmt* Prepare(const char* sql);
    bool Execute(const char* sql);

protected:
    SqliteConnection(sqlite3* database, const SqliteSettings& settings) : m_database(database), m_settings(settings) { }
    // Opens the file as the settings say; null when SQLite cannot.
    static sqlite3* OpenDatabase(const std::string& path, const SqliteSettings& settings);

private:
    sqlite3* m_database { nullptr };
    SqliteSettings m_settings;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
};

// One use of a cached statement, reset when it ends (so one SQL text is in use
// once at a time). Every value reaches SQLite as a bound parameter.
class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& connection, const char* sql);
    // A statement the caller prepared on a connection; null stays invalid.
    explicit SqliteStatement(sqlite3_stmt* statement, TextEncoding text = TextEncoding::Utf8);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool IsValid() const { return m_statement != nullptr; }
    SqliteStatement& Bind(int index, int64_t value);
    SqliteStatement& Bind(int index, std::u16string_view text);
    SqliteStatement& Bind(int index, std::string_view utf8);
    // An empty blob is still a blob, never NULL.
    SqliteStatement& BindBlob(int index, std::span<const uint8_t> bytes);
    SqliteStatement& BindBlob(int index, std::string_view bytes);
    SqliteStatement& BindNull(int index);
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
    std::string Utf8Text(int column) const;
    std::vector<uint8_t> Blob(int column) const;
    std::string BlobString(int column) const;

private:
    SqliteStatement& BindBytes(int index, const void* bytes, size_t size);

    sqlite3_stmt* m_statement { nullptr };
    TextEncoding m_text { TextEncoding::Utf8 };
    int m_result { 0 };
};

// A transaction that rolls back unless committed; a write one takes the write
// lock at once, so it never fails half way for want of it.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& connection, bool write = true);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    bool IsActive() const { return m_active; }
    bool Commit();

private:
    SqliteConnection& m_connection;
    bool m_active { false };
    bool m_nested { false };
};

// A text column read as UTF-8 and converted by our own rules; empty for NULL.
std::u16string ColumnText(sqlite3_stmt* statement, int column);

// Creates the database file (mode 0600: only the user may read it, and SQLite
// gives its journal files the same mode) when it is missing; false when it
// cannot be made or the path names something other than a regular file.
bool EnsureDatabaseFile(const std::string& path);

// Why a store's file cannot be used: empty for a regular file or a missing one
// (which can be made), else the reason, such as "it is a symbolic link". A
// link is never followed, so a store never reaches outside its folder.
std::string DatabaseFileProblem(const std::string& path);

// A file of a store that cannot be used, and why (empty reason: none).
struct StoreFileProblem {
    std::string file;
    std::string reason;
};

// The first file of a store that cannot be used: the store itself, else one
// that SQLite keeps beside it (the write-ahead log "-wal", its index "-shm",
// the rollback journal "-journal"), judged as DatabaseFileProblem judges the
// store. SQLite follows no link at any of them either, but a store whose
// companion is refused cannot be read or written at all.
StoreFileProblem FindStoreFileProblem(const std::string& path);

// A tool's error line for a store it cannot open: "cannot open WHAT PATH", with
// the reason when a file of the store is the problem (naming the file when it
// is one beside the store).
std::string CannotOpenStore(std::string_view what, const std::string& path);

}
