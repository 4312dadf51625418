/*
 * Keeps keys and values in a SQLite database that other programs may write too, with an optional
 * in-memory copy for fast reads and watches that report changed values. Public methods normalise
 * the path and name, then work on the one connection under m_mutex; helpers ending in Locked
 * expect it to be held. A successful change of values commits first, then updates the copy under
 * the same lock, and reports to watches after the lock is released. Commits from other connections
 * are found through SQLite's data version, usually by a poller thread, which leads to a reload and
 * the same reporting.
 */
#include "platform/registry/RegistryStore.h"

#include "platform/files/TextEncoding.h"

#include <algorithm>
#include <limits>
#include <sqlite3.h>
#include <strings.h>

namespace nimbrel {

namespace {

// Texts travel as UTF-8 bytes here: names are compared as they are stored.
using Statement = storage::SqliteStatement;
using Transaction = storage::SqliteTransaction;

// NOCASE in the primary keys makes "Software" and "SOFTWARE" the same key, so lookups, inserts and
// conflicts ignore ASCII case while the first spelling is kept.
constexpr const char* SchemaSql =
    "CREATE TABLE IF NOT EXISTS registry_keys("
    " root INTEGER NOT NULL, path TEXT NOT NULL COLLATE NOCASE, PRIMARY KEY(root, path));"
    "CREATE TABLE IF NOT EXISTS registry_values("
    " root INTEGER NOT NULL, path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL, number INTEGER, text TEXT, PRIMARY KEY(root, path, name));";

bool ValidRoot(RegistryRoot root)
{
    return root == RegistryRoot::LocalMachine || root == RegistryRoot::CurrentUser;
}

// Only the length is checked, in UTF-16 units before conversion. Case is left to the database, and
// an empty name is accepted.
std::optional<std::string> NormaliseName(std::u16string_view name)
{
    if (name.size() > MaxRegistryNameLength)
        return std::nullopt;
    return ToUtf8(name);
}

std::optional<std::string> NormalisedPathUtf8(std::u16string_view path)
{
    auto normal = RegistryStore::NormalisePath(path);
    if (!normal)
        return std::nullopt;
    return ToUtf8(*normal);
}

// The value of a row whose type, number and text stand in three columns from
// `first`. A row another program damaged reads as missing, never as a wrong number.
std::optional<RegistryValue> RowValue(const Statement& row, int first)
{
    RegistryValue value;
    switch (row.Integer(first)) {
    case static_cast<int64_t>(RegistryType::Number): {
        // SQLite converts a null or a text to an integer when asked for one, so without this check
        // a damaged row would read as 0.
        if (row.ColumnType(first + 1) != SQLITE_INTEGER)
            return std::nullopt;
        int64_t number = row.Integer(first + 1);
        // The column holds 64 bits: -1 or 4294967296 would otherwise wrap to a plausible 32-bit
        // number.
        if (number < 0 || number > std::numeric_limits<uint32_t>::max())
            return std::nullopt;
        value.type = RegistryType::Number;
        value.number = static_cast<uint32_t>(number);
        return value;
    }
    case static_cast<int64_t>(RegistryType::String):
        value.type = RegistryType::String;
        value.text = FromUtf8(row.Utf8Text(first + 2));
        if (value.text.size() > MaxRegistryStringLength)
            value.text.resize(MaxRegistryStringLength);
        return value;
    default:
        return std::nullopt;
    }
}

// Serves for display order only. Names that differ just in ASCII case cannot both stand under one
// key, so there are no ties of that kind.
bool LessIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    return strcasecmp(ToUtf8(a).c_str(), ToUtf8(b).c_str()) < 0;
}

}

// Drops empty pieces and joins the rest with single separators: "\Software\\Test\" becomes
// "Software\Test". Case is kept. An empty path, or one of separators alone, gives an empty string,
// which means the root, while no result means the path or a piece is too long. The path limit
// applies to the text as given, before separators are dropped.
std::optional<std::u16string> RegistryStore::NormalisePath(std::u16string_view path)
{
    if (path.size() > MaxRegistryPathLength)
        return std::nullopt;
    std::u16string result;
    size_t start = 0;
    // The comparison includes the end, so an empty path and the empty piece after a trailing
    // separator pass through once. After the last piece, start is size + 1 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = path.size();
        std::u16string_view piece = path.substr(start, end - start);
        if (piece.size() > MaxRegistryNameLength)
            return std::nullopt;
        if (!piece.empty()) {
            if (!result.empty())
                result += u'\\';
            result += piece;
        }
        start = end + 1;
    }
    return result;
}

// m_database is set only after every setup step has succeeded. On failure it stays null, and the
// other methods then answer with nothing or false.
RegistryStore::RegistryStore(std::string linuxPath) : m_path(std::move(linuxPath))
{
    storage::SqliteSettings settings;
    settings.create = true;
    settings.shared = true;
    settings.busyTimeoutMs = 5000;
    settings.extendedResultCodes = false;
    settings.text = storage::TextEncoding::Utf8;
    auto database = storage::SqliteConnection::Open(m_path, settings);
    // Write-ahead logging lets the tool write while the program reads.
    if (!database || !database->Execute("PRAGMA journal_mode=WAL") || !database->Execute("PRAGMA synchronous=NORMAL")
        || !database->Execute(SchemaSql))
        return;
    m_database = std::move(database);
    // The starting version is read before the in-memory copy or any watch exists, so a later
    // commit by another program shows up as a difference.
    Statement version(Prepare("PRAGMA data_version"));
    if (version.Step())
        m_dataVersion = version.Integer(0);
}

// The poller's callback uses this object, so it has to be stopped before the members are
// destroyed.
RegistryStore::~RegistryStore()
{
    StopWatching();
}

sqlite3_stmt* RegistryStore::Prepare(const char* sql)
{
    return m_database ? m_database->Prepare(sql) : nullptr;
}

void RegistryStore::StopWatching()
{
    // Done before m_mutex is taken, because the poller's look takes that mutex too and waiting for
    // it with the mutex held could block both. Cached reads still work afterwards: they check for
    // outside changes themselves when no poller runs.
    m_poller.Stop();
    std::lock_guard lock(m_mutex);
    m_watches.clear();
}

bool RegistryStore::KeyExistsLocked(RegistryRoot root, const std::string& path)
{
    if (!m_database || !ValidRoot(root))
        return false;
    // The root has no row of its own and counts as existing.
    if (path.empty())
        return true;
    Statement query(Prepare("SELECT 1 FROM registry_keys WHERE root = ?1 AND path = ?2"));
    query.Bind(1, static_cast<int64_t>(root)).Bind(2, path);
    return query.Step();
}

bool RegistryStore::KeyExists(RegistryRoot root, std::u16string_view path)
{
    auto normal = NormalisedPathUtf8(path);
    if (!normal)
        return false;
    std::lock_guard lock(m_mutex);
    return KeyExistsLocked(root, *normal);
}

// True as well when the key already exists. Watches and the in-memory copy are left alone, since a
// new key brings no values with it.
bool RegistryStore::CreateKey(RegistryRoot root, std::u16string_view path)
{
    auto normal = NormalisedPathUtf8(path);
    if (!normal || !ValidRoot(root))
        return false;
    std::lock_guard lock(m_mutex);
    if (!m_database)
        return false;
    if (KeyExistsLocked(root, *normal))
        return true;
    Transaction transaction(*m_database);
    if (!transaction.IsActive())
        return false;
    // Every key above the new one exists too, as on the phone.
    size_t end = 0;
    while (end != std::string::npos) {
        // For "A\B\C" the separators are found at 1 and 3, inserting "A" and "A\B", and then the
        // search fails and substr takes the whole path. Keys already there are ignored. Starting
        // one past end skips the separator just found.
        end = normal->find('\\', end + 1);
        Statement insert(Prepare("INSERT OR IGNORE INTO registry_keys(root, path) VALUES(?1, ?2)"));
        insert.Bind(1, static_cast<int64_t>(root)).Bind(2, normal->substr(0, end));
        if (!insert.Run())
            return false;
    }
    return transaction.Commit();
}

// Deletes the key, the keys below it and all their values in one transaction. Roots cannot be
// deleted.
bool RegistryStore::DeleteKey(RegistryRoot root, std::u16string_view path)
{
    auto normal = NormalisedPathUtf8(path);
    if (!normal || normal->empty() || !ValidRoot(root))
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_database)
            return false;
        Transaction transaction(*m_database);
        if (!transaction.IsActive() || !KeyExistsLocked(root, *normal))
            return false;
        // The added separator keeps siblings out: deleting "Software\Test" matches
        // "Software\Test\A" but not "Software\Testing". The prefix is compared with substr rather
        // than LIKE, for which "_" and "%" in a key name would be wildcards.
        std::string below = *normal + "\\";
        Statement values(Prepare("DELETE FROM registry_values WHERE root = ?1 AND"
            " (path = ?2 OR substr(path, 1, length(?3)) = ?3 COLLATE NOCASE)"));
        values.Bind(1, static_cast<int64_t>(root)).Bind(2, *normal).Bind(3, below);
        Statement keys(Prepare("DELETE FROM registry_keys WHERE root = ?1 AND"
            " (path = ?2 OR substr(path, 1, length(?3)) = ?3 COLLATE NOCASE)"));
        keys.Bind(1, static_cast<int64_t>(root)).Bind(2, *normal).Bind(3, below);
        if (!values.Run() || !keys.Run() || !transaction.Commit())
            return false;
        // SQLite's data version does not move for this connection's own commits, so the poller
        // would not refresh the copy. It is reloaded whole because any number of values may have
        // gone.
        if (m_cacheLoaded.load())
            LoadCacheLocked();
    }
    AfterLocalWrite();
    return true;
}

// Reads the database, not the in-memory copy, so a watch compares against what is really stored.
std::optional<RegistryValue> RegistryStore::ReadValueLocked(RegistryRoot root, const std::string& path, const std::string& name)
{
    if (!m_database || !ValidRoot(root))
        return std::nullopt;
    Statement query(Prepare("SELECT type, number, text FROM registry_values WHERE root = ?1 AND path = ?2 AND name = ?3"));
    query.Bind(1, static_cast<int64_t>(root)).Bind(2, path).Bind(3, name);
    if (!query.Step())
        return std::nullopt;
    return RowValue(query, 0);
}

void RegistryStore::LoadCacheLocked()
{
    std::vector<RegistryCache::Entry> entries;
    Statement query(Prepare("SELECT type, number, text, root, path, name FROM registry_values"));
    while (query.Step()) {
        auto value = RowValue(query, 0);
        const int64_t root = query.Integer(3);
        // A damaged row is left out of the copy, so cached and direct reads agree that the value
        // is missing.
        if (!value || !ValidRoot(static_cast<RegistryRoot>(root)))
            continue;
        entries.push_back({ static_cast<RegistryRoot>(root), FromUtf8(query.Utf8Text(4)), FromUtf8(query.Utf8Text(5)), std::move(*value) });
    }
    m_cache.Replace(entries);
}

// Runs before every cached read. The first one loads the copy and starts the poller; after that,
// while the poller runs, the cost is an atomic load and a check that it is running.
void RegistryStore::EnsureCacheCurrent()
{
    if (!m_cacheLoaded.load(std::memory_order_acquire)) {
        {
            std::lock_guard lock(m_mutex);
            // Checked again under the lock, as another thread may have loaded the copy while this
            // one waited.
            if (!m_database || m_cacheLoaded.load())
                return;
            LoadCacheLocked();
            // Set only after the copy is filled, so a thread that sees the flag never reads an
            // empty copy.
            m_cacheLoaded.store(true, std::memory_order_release);
        }
        // Called without the lock, since the poller's look takes m_mutex itself.
        StartPoller();
    }
    // Without the poller nobody else notices what other programs wrote.
    if (!m_poller.IsRunning())
        CheckForOutsideChanges();
}

std::optional<RegistryValue> RegistryStore::GetCachedValue(RegistryRoot root, std::u16string_view path, std::u16string_view name)
{
    EnsureCacheCurrent();
    return m_cache.Value(root, path, name);
}

std::optional<uint32_t> RegistryStore::GetCachedNumber(RegistryRoot root, std::u16string_view path, std::u16string_view name)
{
    EnsureCacheCurrent();
    return m_cache.Number(root, path, name);
}

std::optional<std::u16string> RegistryStore::GetCachedString(RegistryRoot root, std::u16string_view path, std::u16string_view name)
{
    EnsureCacheCurrent();
    return m_cache.String(root, path, name);
}

std::optional<RegistryValue> RegistryStore::GetValue(RegistryRoot root, std::u16string_view path, std::u16string_view name)
{
    auto normal = NormalisedPathUtf8(path);
    auto valueName = NormaliseName(name);
    if (!normal || !valueName)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    return ReadValueLocked(root, *normal, *valueName);
}

// Adds or overwrites a value of an existing key. A text that is too long is refused here, whereas
// one found in the database is cut when read.
bool RegistryStore::SetValue(RegistryRoot root, std::u16string_view path, std::u16string_view name, const RegistryValue& value)
{
    auto normal = NormalisedPathUtf8(path);
    auto valueName = NormaliseName(name);
    if (!normal || !valueName || !ValidRoot(root))
        return false;
    if (value.type != RegistryType::Number && value.type != RegistryType::String)
        return false;
    if (value.type == RegistryType::String && value.text.size() > MaxRegistryStringLength)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_database)
            return false;
        // The key check and the write share one transaction, so another program cannot delete the
        // key between them and leave a value without a key.
        Transaction transaction(*m_database);
        if (!transaction.IsActive() || !KeyExistsLocked(root, *normal))
            return false;
        Statement upsert(Prepare("INSERT INTO registry_values(root, path, name, type, number, text) VALUES(?1, ?2, ?3, ?4, ?5, ?6)"
            " ON CONFLICT(root, path, name) DO UPDATE SET type = excluded.type, number = excluded.number, text = excluded.text"));
        upsert.Bind(1, static_cast<int64_t>(root)).Bind(2, *normal).Bind(3, *valueName).Bind(4, static_cast<int64_t>(value.type));
        // The column not in use is set to null, so a value that changes from text to number does
        // not keep its old text.
        if (value.type == RegistryType::Number)
            upsert.Bind(5, static_cast<int64_t>(value.number)).BindNull(6);
        else
            upsert.BindNull(5).Bind(6, ToUtf8(value.text));
        if (!upsert.Run() || !transaction.Commit())
            return false;
        // Comes after the commit, so the copy never shows a value the database refused, and under
        // the same lock, so two writers reach the copy in the order they committed.
        if (m_cacheLoaded.load())
            m_cache.Set(root, path, name, value);
    }
    AfterLocalWrite();
    return true;
}

bool RegistryStore::DeleteValue(RegistryRoot root, std::u16string_view path, std::u16string_view name)
{
    auto normal = NormalisedPathUtf8(path);
    auto valueName = NormaliseName(name);
    if (!normal || !valueName || !ValidRoot(root))
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_database)
            return false;
        Statement remove(Prepare("DELETE FROM registry_values WHERE root = ?1 AND path = ?2 AND name = ?3"));
        remove.Bind(1, static_cast<int64_t>(root)).Bind(2, *normal).Bind(3, *valueName);
        // A DELETE that matches no row still succeeds, so the change count tells whether the value
        // existed. It belongs to the connection's latest statement and must be read before the
        // lock is released.
        if (!remove.Run() || sqlite3_changes(m_database->Handle()) == 0)
            return false;
        if (m_cacheLoaded.load())
            m_cache.Erase(root, path, name);
    }
    AfterLocalWrite();
    return true;
}

// Lists direct children only, by their last piece. An empty list can mean no children, a missing
// key or an unusable path.
std::vector<std::u16string> RegistryStore::SubkeyNames(RegistryRoot root, std::u16string_view path)
{
    std::vector<std::u16string> names;
    auto normal = NormalisedPathUtf8(path);
    if (!normal)
        return names;
    std::string prefix = normal->empty() ? std::string() : *normal + "\\";
    {
        std::lock_guard lock(m_mutex);
        if (!KeyExistsLocked(root, *normal))
            return names;
        // With the prefix "Software\", "Software\Test" leaves "Test", which has no separator and
        // is listed, while "Software\Test\A" leaves "Test\A" and is not. For a root the prefix is
        // empty and the same test picks the top keys.
        Statement query(Prepare("SELECT path FROM registry_keys WHERE root = ?1 AND length(path) > length(?2)"
            " AND substr(path, 1, length(?2)) = ?2 COLLATE NOCASE AND instr(substr(path, length(?2) + 1), '\\') = 0"));
        query.Bind(1, static_cast<int64_t>(root)).Bind(2, prefix);
        while (query.Step()) {
            std::string child = query.Utf8Text(0);
            // The SQL counts characters but this cut counts bytes. They agree because NOCASE folds
            // only ASCII letters, so a matching prefix has the same byte length in any spelling.
            names.push_back(FromUtf8(std::string_view(child).substr(std::min(prefix.size(), child.size()))));
        }
    }
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}

std::vector<std::u16string> RegistryStore::ValueNames(RegistryRoot root, std::u16string_view path)
{
    std::vector<std::u16string> names;
    auto normal = NormalisedPathUtf8(path);
    if (!normal)
        return names;
    {
        std::lock_guard lock(m_mutex);
        if (!KeyExistsLocked(root, *normal))
            return names;
        Statement query(Prepare("SELECT name FROM registry_values WHERE root = ?1 AND path = ?2"));
        query.Bind(1, static_cast<int64_t>(root)).Bind(2, *normal);
        while (query.Step())
            names.push_back(FromUtf8(query.Utf8Text(0)));
    }
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}

// Registers the callback and makes sure the poller runs; 0 means failure. The callback may run on
// the poller's thread or on any thread that writes through this store.
uint64_t RegistryStore::AddWatch(RegistryRoot root, std::u16string_view path, std::u16string_view name, WatchCallback callback)
{
    auto normal = NormalisedPathUtf8(path);
    auto valueName = NormaliseName(name);
    if (!normal || !valueName || !ValidRoot(root) || !callback)
        return 0;
    uint64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_database)
            return 0;
        Watch watch;
        watch.id = id = m_nextWatchId++;
        watch.root = root;
        watch.path = *normal;
        watch.name = *valueName;
        // Shared, so that a delivery already collected can still call it after the watch is
        // removed.
        watch.callback = std::make_shared<WatchCallback>(std::move(callback));
        // Read under the same lock that adds the watch, so the present value is not reported as a
        // change and nothing written in between is lost.
        watch.last = ReadValueLocked(root, *normal, *valueName);
        m_watches.push_back(std::move(watch));
    }
    if (!StartPoller()) {
        // Without a poller the watch would miss what other programs write, so it is taken back
        // rather than left half working.
        RemoveWatch(id);
        return 0;
    }
    return id;
}

// Reached from the first cached read and from each AddWatch, so it relies on Start accepting a
// call while the poller is already running.
bool RegistryStore::StartPoller()
{
    return m_poller.Start({}, [this] { LookForOutsideChanges(); }, m_path);
}

// A change collected before the removal may still be delivered after this returns.
bool RegistryStore::RemoveWatch(uint64_t id)
{
    std::lock_guard lock(m_mutex);
    return std::erase_if(m_watches, [id](const Watch& watch) { return watch.id == id; }) > 0;
}

// Compares each watched value with the one last seen, including its appearing or disappearing.
// Only the net result counts: a value going from 1 to 2 and back to 1 between two looks reports
// nothing.
std::vector<RegistryStore::Pending> RegistryStore::CollectChangesLocked()
{
    std::vector<Pending> pending;
    for (Watch& watch : m_watches) {
        auto now = ReadValueLocked(watch.root, watch.path, watch.name);
        if (now != watch.last) {
            // Updated before delivery and under the lock, so a change found by both a local write
            // and the poller is reported once.
            watch.last = now;
            pending.push_back({ watch.callback, now });
        }
    }
    return pending;
}

// Called without m_mutex, so a callback may read or write this store.
void RegistryStore::Deliver(std::vector<Pending> pending)
{
    for (const Pending& change : pending)
        (*change.callback)(change.value);
}

// Needed because the data version stays put for this connection's own commits, so the poller would
// not notice them. It takes m_mutex itself, hence callers release it first.
void RegistryStore::AfterLocalWrite()
{
    std::vector<Pending> pending;
    {
        std::lock_guard lock(m_mutex);
        if (m_watches.empty())
            return;
        pending = CollectChangesLocked();
    }
    Deliver(std::move(pending));
}

void RegistryStore::CheckForOutsideChanges()
{
    m_poller.RunExclusive([this] { LookForOutsideChanges(); });
}

void RegistryStore::LookForOutsideChanges()
{
    std::vector<Pending> pending;
    {
        std::lock_guard lock(m_mutex);
        if (!m_database)
            return;
        // The version moves only when another connection committed, so an idle poll costs one pragma.
        Statement version(Prepare("PRAGMA data_version"));
        if (!version.Step())
            return;
        int64_t now = version.Integer(0);
        if (now == m_dataVersion)
            return;
        // Stored before the reload: a commit that lands between the two moves the version again,
        // and the next look merely repeats the work.
        m_dataVersion = now;
        // The copy is refreshed before delivery, so a callback that makes a cached read gets the
        // new value.
        if (m_cacheLoaded.load())
            LoadCacheLocked();
        pending = CollectChangesLocked();
    }
    Deliver(std::move(pending));
}

void RegistryStore::SetPollInterval(uint32_t milliseconds)
{
    m_poller.SetInterval(milliseconds);
}

}
