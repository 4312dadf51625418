/*
 * Opens the program's one registry store on first use and puts two ways of reaching it on top. Key
 * objects hold a shared reference to the store and a normalised path, and pass each operation on
 * to it, reading the database. The one-call reads go through a bare pointer to the store's
 * in-memory copy instead, while the one-call writes create a key object first. The shared pointer
 * and the bare one are set and cleared together under one mutex, so the bare one is non-null only
 * while the shared one keeps the store alive.
 */
#include "platform/registry/Registry.h"

#include "platform/files/FileSystem.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <strings.h>

namespace nimbrel {

namespace {

std::mutex g_registryMutex;
std::shared_ptr<RegistryStore> g_registry;
// The same store for the reads made at every paint, without the lock and the
// reference count; it changes only when tests reset the registry.
std::atomic<RegistryStore*> g_readStore { nullptr };

RegistryStore* ReadStore()
{
    // Acquire pairs with the release in ProgramRegistry, so a thread that sees the pointer also
    // sees the finished store behind it.
    if (RegistryStore* store = g_readStore.load(std::memory_order_acquire))
        return store;
    // The slow path is taken until the first successful open. The temporary shared pointer may go
    // at once, because g_registry keeps the store alive.
    return ProgramRegistry().get();
}

// Watches post to windows; at exit they end before the window system's own state goes.
void StopWatchingAtExit()
{
    std::lock_guard lock(g_registryMutex);
    if (g_registry)
        g_registry->StopWatching();
}

}

// A store that fails to open is not kept, so the next call tries again and a passing failure does
// not last for the whole run.
std::shared_ptr<RegistryStore> ProgramRegistry()
{
    std::lock_guard lock(g_registryMutex);
    if (!g_registry) {
        auto store = std::make_shared<RegistryStore>(MapPath(ProgramFolder() + u"\\registry.db"));
        if (!store->IsOpen())
            return nullptr;
        // The static makes the registration happen once, even when a reset leads to a second
        // store. Exit handlers run in reverse order, so this one runs before g_registry, set up at
        // program start, is destroyed.
        static bool registeredExit = (std::atexit(StopWatchingAtExit), true);
        (void)registeredExit;
        g_registry = std::move(store);
        g_readStore.store(g_registry.get(), std::memory_order_release);
    }
    return g_registry;
}

// Key objects handed out earlier hold their own reference, so the old store lives on until the
// last of them goes.
void ResetRegistryForTests()
{
    // Declared outside the locked block so that the store's destructor, which stops the poller,
    // runs after g_registryMutex is released.
    std::shared_ptr<RegistryStore> old;
    {
        std::lock_guard lock(g_registryMutex);
        g_readStore.store(nullptr, std::memory_order_release);
        old = std::move(g_registry);
    }
}

RegistryKey::RegistryKey(std::shared_ptr<RegistryStore> store, RegistryRoot root, std::u16string path)
    : m_store(std::move(store)), m_root(root), m_path(std::move(path))
{
}

// An empty path opens the root itself, which exists without a row in the database.
std::optional<RegistryKey> RegistryKey::Open(RegistryRoot root, std::u16string_view path)
{
    auto store = ProgramRegistry();
    auto normal = RegistryStore::NormalisePath(path);
    if (!store || !normal || !store->KeyExists(root, *normal))
        return std::nullopt;
    return RegistryKey(std::move(store), root, std::move(*normal));
}

std::optional<RegistryKey> RegistryKey::Create(RegistryRoot root, std::u16string_view path)
{
    auto store = ProgramRegistry();
    auto normal = RegistryStore::NormalisePath(path);
    if (!store || !normal || !store->CreateKey(root, *normal))
        return std::nullopt;
    return RegistryKey(std::move(store), root, std::move(*normal));
}

// The name may hold separators of its own, so callers normalise the result: under "Software", the
// name "A\\B\" gives "Software\A\B". The empty-path case keeps a root's children free of a leading
// separator.
std::u16string RegistryKey::ChildPath(std::u16string_view name) const
{
    return m_path.empty() ? std::u16string(name) : m_path + u"\\" + std::u16string(name);
}

std::optional<RegistryValue> RegistryKey::GetValue(std::u16string_view name) const
{
    return m_store->GetValue(m_root, m_path, name);
}

std::optional<uint32_t> RegistryKey::GetNumber(std::u16string_view name) const
{
    auto value = GetValue(name);
    if (!value || value->type != RegistryType::Number)
        return std::nullopt;
    return value->number;
}

std::optional<std::u16string> RegistryKey::GetString(std::u16string_view name) const
{
    auto value = GetValue(name);
    if (!value || value->type != RegistryType::String)
        return std::nullopt;
    return std::move(value->text);
}

// Does not bring back a deleted key: the store refuses a value whose key is gone, and this returns
// false.
bool RegistryKey::SetNumber(std::u16string_view name, uint32_t number)
{
    return m_store->SetValue(m_root, m_path, name, RegistryValue { RegistryType::Number, number, {} });
}

bool RegistryKey::SetString(std::u16string_view name, std::u16string_view text)
{
    return m_store->SetValue(m_root, m_path, name, RegistryValue { RegistryType::String, 0, std::u16string(text) });
}

bool RegistryKey::DeleteValue(std::u16string_view name)
{
    return m_store->DeleteValue(m_root, m_path, name);
}

// An empty name yields this same key, since the trailing separator is dropped when the path is
// normalised.
std::optional<RegistryKey> RegistryKey::OpenSubkey(std::u16string_view name) const
{
    auto normal = RegistryStore::NormalisePath(ChildPath(name));
    if (!normal || !m_store->KeyExists(m_root, *normal))
        return std::nullopt;
    return RegistryKey(m_store, m_root, std::move(*normal));
}

std::optional<RegistryKey> RegistryKey::CreateSubkey(std::u16string_view name) const
{
    // A subkey is created only under a key that still exists.
    auto normal = RegistryStore::NormalisePath(ChildPath(name));
    if (!normal || !m_store->KeyExists(m_root, m_path) || !m_store->CreateKey(m_root, *normal))
        return std::nullopt;
    return RegistryKey(m_store, m_root, std::move(*normal));
}

bool RegistryKey::DeleteSubkey(std::u16string_view name)
{
    // An empty name, or one of separators alone, normalises to this key's own path. Comparing with
    // m_path stops such a call from deleting the key itself with its whole tree.
    auto normal = RegistryStore::NormalisePath(ChildPath(name));
    return normal && *normal != m_path && m_store->DeleteKey(m_root, *normal);
}

std::vector<std::u16string> RegistryKey::SubkeyNames() const
{
    return m_store->SubkeyNames(m_root, m_path);
}

std::vector<std::u16string> RegistryKey::ValueNames() const
{
    return m_store->ValueNames(m_root, m_path);
}

// The screen header reads these at every paint: they answer from the store's
// in-memory copy (a value exists only inside an existing key, so one lookup answers).
std::optional<uint32_t> RegistryGetDWORD(RegistryRoot root, std::u16string_view path, std::u16string_view name)
{
    RegistryStore* store = ReadStore();
    return store ? store->GetCachedNumber(root, path, name) : std::nullopt;
}

std::optional<std::u16string> RegistryGetString(RegistryRoot root, std::u16string_view path, std::u16string_view name)
{
    RegistryStore* store = ReadStore();
    return store ? store->GetCachedString(root, path, name) : std::nullopt;
}

// The key is created first because the store takes values only for existing keys. These are two
// separate commits, so a key created here stays even when the value cannot be written.
bool RegistrySetDWORD(RegistryRoot root, std::u16string_view path, std::u16string_view name, uint32_t number)
{
    auto key = RegistryKey::Create(root, path);
    return key && key->SetNumber(name, number);
}

bool RegistrySetString(RegistryRoot root, std::u16string_view path, std::u16string_view name, std::u16string_view text)
{
    auto key = RegistryKey::Create(root, path);
    return key && key->SetString(name, text);
}

// Takes every key and value below the path along. False for an empty path, since a root cannot be
// deleted, and for a key that does not exist.
bool RegistryDeleteKey(RegistryRoot root, std::u16string_view path)
{
    auto store = ProgramRegistry();
    return store && store->DeleteKey(root, path);
}

std::optional<RegistryRoot> ParseRegistryRoot(std::string_view name)
{
    // strcasecmp needs a terminating null, which a string_view does not promise.
    std::string text(name);
    if (strcasecmp(text.c_str(), "HKEY_LOCAL_MACHINE") == 0 || strcasecmp(text.c_str(), "HKLM") == 0)
        return RegistryRoot::LocalMachine;
    if (strcasecmp(text.c_str(), "HKEY_CURRENT_USER") == 0 || strcasecmp(text.c_str(), "HKCU") == 0)
        return RegistryRoot::CurrentUser;
    return std::nullopt;
}

const char* RegistryRootName(RegistryRoot root)
{
    return root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

}
