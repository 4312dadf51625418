/*
 * Opens SQLite files after checking them on disk, and wraps prepared statements and transactions
 * so that leaving a scope cleans up. A connection owns the database handle and its cached
 * statements; a SqliteStatement borrows one, binds values, steps through rows, reads columns and
 * hands it back reset. Parameters are bound before the first Step, and columns are read while Step
 * has just returned true. A SqliteTransaction sends its BEGIN, COMMIT and ROLLBACK through the
 * same connection, so the connection has to outlive both.
 */
#include "platform/storage/SqliteConnection.h"

#include "platform/files/TextEncoding.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::storage {

std::unique_ptr<SqliteConnection> SqliteConnection::Open(const std::string& path, const SqliteSettings& settings)
{
    sqlite3* database = OpenDatabase(path, settings);
    if (!database)
        return nullptr;
    // The constructor is protected, which std::make_unique could not reach.
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(database, settings));
}

sqlite3* SqliteConnection::OpenDatabase(const std::string& path, const SqliteSettings& settings)
{
    sqlite3* database = nullptr;
    // A file to be made is made here, never by SQLite through a planted link.
    if (settings.create && !EnsureDatabaseFile(path))
        return nullptr;
    // SQLite opens no companion file through a link either (it asks for
    // O_NOFOLLOW), but the store is refused as a whole rather than failing
    // at its first read or write.
    if (!FindStoreFileProblem(path).reason.empty())
        return nullptr;
    // SQLITE_OPEN_CREATE is absent, so a missing file fails here when settings.create is off. When
    // it is on, EnsureDatabaseFile has already made an empty file, which SQLite takes as a new
    // database.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | (settings.shared ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX);
    if (sqlite3_open_v2(path.c_str(), &database, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close_v2(database);
        return nullptr;
    }
    sqlite3_busy_timeout(database, settings.busyTimeoutMs);
    if (settings.extendedResultCodes)
        sqlite3_extended_result_codes(database, 1);
    return database;
}

SqliteConnection::~SqliteConnection()
{
    // Statements go before the handle: sqlite3_close_v2 keeps a connection alive behind the scenes
    // while any statement on it is unfinalised.
    for (auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_database);
}

sqlite3_stmt* SqliteConnection::Prepare(const char* sql)
{
    // The key is the pointer, not the characters, so the SQL must stay at one address with
    // unchanged content, as a literal does. A failed prepare leaves a null entry, and the next
    // call with that pointer tries again.
    auto& statement = m_statements[sql];
    if (!statement && sqlite3_prepare_v3(m_database, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    return statement;
}

bool SqliteConnection::Execute(const char* sql)
{
    return sqlite3_exec(m_database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, const char* sql)
    : m_statement(connection.Prepare(sql)), m_text(connection.Settings().text)
{
}

SqliteStatement::SqliteStatement(sqlite3_stmt* statement, TextEncoding text) : m_statement(statement), m_text(text) { }

SqliteStatement::~SqliteStatement()
{
    if (m_statement) {
        // The reset ends the statement's hold on its rows and locks but keeps the bound values, so
        // they are cleared separately and cannot leak into the next use.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value)
{
    if (m_statement)
        sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::u16string_view text)
{
    if (!m_statement)
        return *this;
    if (m_text == TextEncoding::Utf16) {
        // The length is in bytes: 3 UTF-16 units are passed as 6.
        sqlite3_bind_text16(m_statement, index, text.data(), static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    } else {
        std::string utf8 = ToUtf8(text);
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because utf8 is destroyed
        // at the end of this block.
        sqlite3_bind_text64(m_statement, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view utf8)
{
    if (m_statement)
        sqlite3_bind_text64(m_statement, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, std::span<const uint8_t> bytes)
{
    return BindBytes(index, bytes.data(), bytes.size());
}

SqliteStatement& SqliteStatement::BindBlob(int index, std::string_view bytes)
{
    return BindBytes(index, bytes.data(), bytes.size());
}

SqliteStatement& SqliteStatement::BindBytes(int index, const void* bytes, size_t size)
{
    // SQLite binds NULL for a null pointer, whatever the size.
    static const uint8_t none = 0;
    if (m_statement)
        sqlite3_bind_blob64(m_statement, index, size == 0 ? &none : bytes, size, SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index)
{
    if (m_statement)
        sqlite3_bind_null(m_statement, index);
    return *this;
}

bool SqliteStatement::Step()
{
    if (!m_statement)
        return false;
    // The result is kept so that Finished can tell the end of the rows from an error, since Step
    // returns false for both.
    m_result = sqlite3_step(m_statement);
    return m_result == SQLITE_ROW;
}

bool SqliteStatement::Run()
{
    // A statement that yields a row counts as not completed. With a null statement m_result keeps
    // its initial 0, which is not SQLITE_DONE, so this returns false.
    Step();
    return m_result == SQLITE_DONE;
}

bool SqliteStatement::Finished() const
{
    return m_result == SQLITE_DONE;
}

bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

int SqliteStatement::ColumnType(int column) const { return sqlite3_column_type(m_statement, column); }

int64_t SqliteStatement::Integer(int column) const { return sqlite3_column_int64(m_statement, column); }

std::u16string SqliteStatement::Text(int column) const
{
    if (m_text == TextEncoding::Utf8)
        return ColumnText(m_statement, column);
    auto* text = static_cast<const char16_t*>(sqlite3_column_text16(m_statement, column));
    if (!text)
        return {};
    // The size is asked for after the text, once the column has been converted to UTF-16, and it
    // is in bytes: 10 bytes give 5 units.
    return std::u16string(text, static_cast<size_t>(sqlite3_column_bytes16(m_statement, column)) / sizeof(char16_t));
}

std::string SqliteStatement::Utf8Text(int column) const
{
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_statement, column))) : std::string();
}

std::vector<uint8_t> SqliteStatement::Blob(int column) const
{
    auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(m_statement, column));
    // SQLite returns null for a zero-length blob as well as for NULL, so both come back empty;
    // IsNull tells them apart.
    if (!bytes)
        return {};
    return std::vector<uint8_t>(bytes, bytes + sqlite3_column_bytes(m_statement, column));
}

std::string SqliteStatement::BlobString(int column) const
{
    auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    if (!bytes)
        return {};
    return std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection, bool write) : m_connection(connection)
{
    // Autocommit is off while a transaction is open on the connection, which is how an outer one
    // is recognised. A joined transaction sends no SQL of its own.
    m_nested = connection.Settings().joinOuterTransaction && sqlite3_get_autocommit(connection.Handle()) == 0;
    m_active = m_nested || m_connection.Execute(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

SqliteTransaction::~SqliteTransaction()
{
    if (m_active && !m_nested)
        m_connection.Execute("ROLLBACK");
}

bool SqliteTransaction::Commit()
{
    if (!m_active)
        return false;
    // Cleared before the COMMIT so that the destructor does not roll back again and a second
    // Commit returns false.
    m_active = false;
    if (m_nested)
        return true;
    if (m_connection.Execute("COMMIT"))
        return true;
    // A COMMIT that fails, for example because the database is busy, can leave the transaction
    // open; rolling back lets the next BEGIN succeed.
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

std::string DatabaseFileProblem(const std::string& path)
{
    struct stat info;
    // lstat looks at the link itself, where stat would report on its target.
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : std::string(std::strerror(errno));
    if (S_ISLNK(info.st_mode))
        return "it is a symbolic link";
    if (!S_ISREG(info.st_mode))
        return "it is not a regular file";
    return {};
}

StoreFileProblem FindStoreFileProblem(const std::string& path)
{
    for (const char* suffix : { "", "-wal", "-shm", "-journal" }) {
        std::string file = path + suffix;
        if (std::string reason = DatabaseFileProblem(file); !reason.empty())
            return { std::move(file), std::move(reason) };
    }
    return {};
}

// For "registry" and "/a/r.db", with a link at "/a/r.db-wal", the line reads "cannot open registry
// /a/r.db: /a/r.db-wal: it is a symbolic link".
std::string CannotOpenStore(std::string_view what, const std::string& path)
{
    std::string line = "cannot open ";
    if (!what.empty())
        line += std::string(what) + " ";
    line += path;
    if (StoreFileProblem problem = FindStoreFileProblem(path); !problem.reason.empty())
        line += ": " + (problem.file == path ? problem.reason : problem.file + ": " + problem.reason);
    return line;
}

bool EnsureDatabaseFile(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0)
        return S_ISREG(info.st_mode);
    // O_EXCL makes the call fail if the name has appeared since the lstat above. Another process
    // may have created the database in between, so EEXIST still succeeds when the name is now a
    // regular file.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return true;
}

}
