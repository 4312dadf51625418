#pragma once

#include "platform/registry/RegistryCache.h"
#include "platform/registry/RegistryValue.h"
#include "platform/storage/SqliteConnection.h"
#include "platform/threads/PollingThread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// One registry database: a tree of keys ("\"-separated paths under a root, names
// compared without regard to ASCII case) holding string and number values.
// Several stores, in this process or others, may share one file; watches see
// changes made through any of them. Every operation is thread-safe.
class RegistryStore {
public:
    using WatchCallback = std::function<void(const std::optional<RegistryValue>& value)>;

    // Opens (creating when missing) the database at a Linux path. A file that is not a
    // usable database is left untouched, and every operation on the store then fails.
    explicit RegistryStore(std::string linuxPath);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    bool IsOpen() const { return m_database != nullptr; }
    const std::string& Path() const { return m_path; }

    bool KeyExists(RegistryRoot root, std::u16string_view path);
    // Creates the key and every missing key above it; true when it exists afterwards.
    bool CreateKey(RegistryRoot root, std::u16string_view path);
    // Removes a key with everything below it; the root itself cannot be removed.
    bool DeleteKey(RegistryRoot root, std::u16string_view path);

    std::optional<RegistryValue> GetValue(RegistryRoot root, std::u16string_view path, std::u16string_view name);
    // Writes a value into an existing key; false when the key is missing or the value too long.
    bool SetValue(RegistryRoot root, std::u16string_view path, std::u16string_view name, const RegistryValue& value);
    bool DeleteValue(RegistryRoot root, std::u16string_view path, std::u16string_view name);

    // Reads from the in-memory copy of every value, for callers that read on
    // every paint: no database access. Writes through this store show at once,
    // those of other stores and processes once the poller has seen them
    // (see PollingThread). The first such read makes the copy and
    // starts the poller. Nothing when the value is missing or of the other kind.
    std::optional<uint32_t> GetCachedNumber(RegistryRoot root, std::u16string_view path, std::u16string_view name);
    std::optional<std::u16string> GetCachedString(RegistryRoot root, std::u16string_view path, std::u16string_view name);
    std::optional<RegistryValue> GetCachedValue(RegistryRoot root, std::u16string_view path, std::u16string_view name);

    // Names of the direct subkeys and of the values of a key, in stored case, sorted without regard to case.
    std::vector<std::u16string> SubkeyNames(RegistryRoot root, std::u16string_view path);
    std::vector<std::u16string> ValueNames(RegistryRoot root, std::u16string_view path);

    // Calls the callback whenever the value changes (appears, changes kind or content,
    // disappears). Changes made through this store are seen at once, on the writer's
    // thread; those made through other stores or processes by a polling thread, soon
    // after the file changes (see PollingThread). Returns an id for RemoveWatch, 0 when the path is invalid.
    uint64_t AddWatch(RegistryRoot root, std::u16string_view path, std::u16string_view name, WatchCallback callback);
    bool RemoveWatch(uint64_t id);

    // Ends every watch and the polling thread; the store stays usable for reads and writes.
    void StopWatching();

    // Looks for changes made outside this store now, without waiting for the
    // poller; what a look of the poller under way finds is delivered first.
    void CheckForOutsideChanges();
    void SetPollInterval(uint32_t milliseconds);

    // The normalised form of a key path: separators collapsed, no leading or trailing
    // "\"; nothing when a piece or the whole is too long.
    static std::optional<std::u16string> NormalisePath(std::u16string_view path);

private:
    struct Watch {
        uint64_t id { 0 };
        RegistryRoot root { RegistryRoot::LocalMachine };
        std::string path;
        std::string name;
        std::shared_ptr<WatchCallback> callback;
        std::optional<RegistryValue> last;
    };
    struct Pending {
        std::shared_ptr<WatchCallback> callback;
        std::optional<RegistryValue> value;
    };

    std::optional<RegistryValue> ReadValueLocked(RegistryRoot root, const std::string& path, const std::string& name);
    // Makes the copy on first use and keeps it current: the poller when it
    // runs, otherwise a look for outside changes now.
    void EnsureCacheCurrent();
    // Reads every value into the copy; the caller holds the lock.
    void LoadCacheLocked();
    // Starts the poller unless it runs; false once watching has stopped.
    bool StartPoller();
    bool KeyExistsLocked(RegistryRoot root, const std::string& path);
    // The cached statement for a constant SQL text; the caller holds the lock.
    sqlite3_stmt* Prepare(const char* sql);
    // Compares every watch with the database; the caller runs the returned calls after unlocking.
    std::vector<Pending> CollectChangesLocked();
    void Deliver(std::vector<Pending> pending);
    void LookForOutsideChanges();
    void AfterLocalWrite();

    std::string m_path;
    std::unique_ptr<storage::SqliteConnection> m_database;
    std::mutex m_mutex;
    std::vector<Watch> m_watches;
    uint64_t m_nextWatchId { 1 };
    int64_t m_dataVersion { -1 };

    PollingThread m_poller;

    RegistryCache m_cache;
    std::atomic<bool> m_cacheLoaded { false };
};

}
