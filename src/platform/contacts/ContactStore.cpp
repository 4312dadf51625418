/*
 * Opens the SQLite contacts file, hands out items and lists that share the store, numbers named
 * properties and posts changes as window messages. Requests borrow a connection from the pool,
 * while the watcher reads the change log on a separate connection guarded by m_watchMutex. Log
 * rows carry the origin of the store that wrote them, so a look skips this store's own changes,
 * which NotifyLocal posts instead. The window and mask are guarded by m_notifyMutex, released
 * before a message is posted. The shared program store is opened on first use, and its watcher is
 * stopped at exit.
 */
#include "platform/contacts/ContactStore.h"

#include "platform/contacts/ContactDatabase.h"
#include "platform/files/FileSystem.h"
#include "platform/window/WindowSystem.h"

#include <cstdlib>
#include <random>

namespace nimbrel {

using contactstore::Connection;
using contactstore::ConnectionPool;
using contactstore::Statement;
using contactstore::Transaction;

namespace {

// The folder that notifications name in lParam: the phone's contacts folder.
constexpr LParam ContactsFolder = 10;

// Named properties are numbered from here, above every built-in property.
constexpr uint32_t FirstNamedProperty = 0x8000;
// The number fills the high word of a property id, so 0xFFFF is the last that fits: room for 32768
// names.
constexpr uint32_t LastNamedProperty = 0xFFFF;

// Changes the watcher reports at most per look; the rest wait for the next one.
constexpr int MaxChangesPerLook = 4096;

// Joins two 32-bit draws and clears the top bit, so the origin is non-negative as a signed 64-bit
// integer and survives the cast back when log rows are compared with it.
uint64_t NewOrigin()
{
    std::random_device device;
    uint64_t origin = (static_cast<uint64_t>(device()) << 32) ^ device();
    return origin & 0x7FFFFFFFFFFFFFFFull;
}

// An empty log, where max gives null, and a failed read both give 0.
int64_t LatestChange(Connection& connection)
{
    Statement latest(connection, "SELECT coalesce(max(seq), 0) FROM change_log");
    return latest.Step() ? latest.Integer(0) : 0;
}

}

std::shared_ptr<ContactStore> ContactStore::Open(const std::string& linuxPath)
{
    if (linuxPath.empty() || !contactstore::EnsureDatabaseFile(linuxPath))
        return nullptr;
    auto pool = std::make_unique<ConnectionPool>(linuxPath);
    // The first connection proves the file is a contacts database and brings its schema up to date.
    {
        auto lease = pool->Acquire();
        if (!lease)
            return nullptr;
    }
    auto watchConnection = Connection::Open(linuxPath);
    if (!watchConnection)
        return nullptr;
    // The end of the log at opening is the starting point, so older changes are not reported.
    int64_t lastChange = LatestChange(*watchConnection);
    // Items take the store through shared_from_this, so it has to be owned by a shared_ptr from
    // the start.
    return std::make_shared<ContactStore>(Private {}, linuxPath, std::move(pool), std::move(watchConnection), lastChange);
}

ContactStore::ContactStore(Private, std::string path, std::unique_ptr<ConnectionPool> pool,
    std::unique_ptr<Connection> watchConnection, int64_t lastChange)
    : m_path(std::move(path))
    , m_pool(std::move(pool))
    , m_origin(NewOrigin())
    , m_watchConnection(std::move(watchConnection))
    , m_lastChange(lastChange)
{
    // If this read fails, m_dataVersion stays -1 and the next look goes through the log.
    Statement version(*m_watchConnection, "PRAGMA data_version");
    if (version.Step())
        m_dataVersion = version.Integer(0);
}

ContactStore::~ContactStore()
{
    // The watcher's callbacks hold a bare this, so the thread has to end before the members are
    // destroyed.
    StopWatching();
}

void ContactStore::SetNotificationWindow(WindowHandle window)
{
    {
        std::lock_guard lock(m_notifyMutex);
        m_window = window;
    }
    // Either setter may supply the last missing condition, so both try to start the watcher. The
    // lock is released first because the call takes the same non-recursive mutex.
    StartWatcherIfNeeded();
}

// Clearing the remote bit does not end a running watcher: its looks still advance through the log
// and drop what they find, so those changes are not posted later.
void ContactStore::SetFolderNotifications(uint32_t mask)
{
    {
        std::lock_guard lock(m_notifyMutex);
        m_mask = mask & (NotifyLocalChanges | NotifyRemoteChanges);
    }
    StartWatcherIfNeeded();
}

void ContactStore::NotifyLocal(ContactOid oid, Change change)
{
    WindowHandle window;
    {
        std::lock_guard lock(m_notifyMutex);
        if (!(m_mask & NotifyLocalChanges))
            return;
        window = m_window;
    }
    MessageId id = change == Change::Created ? ContactItemCreatedMessage
        : change == Change::Deleted          ? ContactItemDeletedMessage
                                             : ContactItemChangedMessage;
    if (window)
        PostMessage(window, id, oid, ContactsFolder);
}

void ContactStore::StartWatcherIfNeeded()
{
    {
        std::lock_guard lock(m_notifyMutex);
        if (!m_window || !(m_mask & NotifyRemoteChanges))
            return;
    }
    m_watcher.Start(
        [this] {
            // Only what other processes change from now on is reported.
            std::lock_guard watchLock(m_watchMutex);
            // The version is read before the end of the log: a commit between the two counts as
            // old and costs just one look that finds nothing.
            Statement version(*m_watchConnection, "PRAGMA data_version");
            if (version.Step())
                m_dataVersion = version.Integer(0);
            m_lastChange = LatestChange(*m_watchConnection);
        },
        [this] { LookForOutsideChanges(); }, m_path);
}

void ContactStore::StopWatching()
{
    m_watcher.Stop();
}

void ContactStore::SetPollInterval(uint32_t milliseconds)
{
    m_watcher.SetInterval(milliseconds);
}

void ContactStore::CheckForOutsideChanges()
{
    // m_watchMutex covers only the gathering of changes; excluding the watcher's look also keeps
    // the messages of two looks in order.
    m_watcher.RunExclusive([this] { LookForOutsideChanges(); });
}

void ContactStore::LookForOutsideChanges()
{
    struct Found {
        ContactOid oid;
        Change change;
    };
    std::vector<Found> found;
    {
        std::lock_guard lock(m_watchMutex);
        // The version moves only when another connection committed, so an idle look costs one pragma.
        Statement version(*m_watchConnection, "PRAGMA data_version");
        if (!version.Step() || version.Integer(0) == m_dataVersion)
            return;
        // Stored before the log is read: a commit landing in between causes one more look, and
        // m_lastChange keeps its rows from being reported twice.
        m_dataVersion = version.Integer(0);
        Statement changes(*m_watchConnection,
            "SELECT seq, oid, kind, origin FROM change_log WHERE seq > ?1 ORDER BY seq LIMIT ?2");
        // With 5000 rows waiting, the first look takes 4096 and resets the version to -1, so the
        // next look takes the other 904.
        changes.Bind(1, m_lastChange).Bind(2, MaxChangesPerLook);
        int rows = 0;
        while (changes.Step()) {
            ++rows;
            // Advances past skipped rows too, so they are not read again.
            m_lastChange = changes.Integer(0);
            // The pool's connections also move data_version, so this store's own commits turn up
            // here.
            if (static_cast<uint64_t>(changes.Integer(3)) == m_origin)
                continue;
            int64_t oid = changes.Integer(1);
            int64_t kind = changes.Integer(2);
            // Checked before narrowing to 32 bits; otherwise an id of 0x100000001 would pass as
            // contact 1.
            if (oid < 1 || oid >= NoContactOid || kind < 1 || kind > 3)
                continue;
            found.push_back({ static_cast<ContactOid>(oid), static_cast<Change>(kind) });
        }
        // More than one look's worth: look again next time even if nothing else is committed.
        if (rows == MaxChangesPerLook)
            m_dataVersion = -1;
    }
    WindowHandle window;
    {
        std::lock_guard lock(m_notifyMutex);
        if (!(m_mask & NotifyRemoteChanges))
            return;
        window = m_window;
    }
    for (const Found& change : found) {
        MessageId id = change.change == Change::Created ? ContactItemCreatedRemotelyMessage
            : change.change == Change::Deleted          ? ContactItemDeletedRemotelyMessage
                                                        : ContactItemChangedRemotelyMessage;
        PostMessage(window, id, change.oid, ContactsFolder);
    }
}

// Looks the name up, then adds it under the next free number if asked to. A name already stored
// keeps its id, whatever type the flags request. Failures give 0.
uint32_t ContactStore::GetNamedPropertyId(std::u16string_view name, uint32_t flags)
{
    if (name.empty() || name.size() > 255)
        return 0;
    auto lease = m_pool->Acquire();
    if (!lease)
        return 0;
    {
        // This lookup runs outside a transaction, so a known name costs only a read.
        Statement find(*lease, "SELECT propid FROM named_prop WHERE name = ?1");
        find.Bind(1, name);
        if (find.Step())
            return static_cast<uint32_t>(find.Integer(0));
    }
    if (!(flags & NamedPropertyCreate))
        return 0;
    Transaction transaction(*lease);
    if (!transaction.IsActive())
        return 0;
    // Another process may have added it meanwhile.
    {
        Statement find(*lease, "SELECT propid FROM named_prop WHERE name = ?1");
        find.Bind(1, name);
        if (find.Step())
            return static_cast<uint32_t>(find.Integer(0));
    }
    uint32_t number = FirstNamedProperty;
    {
        // The highest number in use plus one: 0x8003001F gives 0x8004. An empty table gives null
        // and leaves 0x8000.
        Statement highest(*lease, "SELECT max(propid >> 16) FROM named_prop");
        if (highest.Step() && !highest.IsNull(0))
            number = static_cast<uint32_t>(highest.Integer(0)) + 1;
    }
    if (number > LastNamedProperty)
        return 0;
    uint32_t id = (number << 16) | (flags & 0xFFFF);
    Statement insert(*lease, "INSERT INTO named_prop(name, propid) VALUES(?1, ?2)");
    // These ids have their top bit set, so they are stored as 64-bit integers to stay positive; a
    // negative one would spoil the shift that finds the highest number.
    insert.Bind(1, name).Bind(2, static_cast<int64_t>(id));
    if (!insert.Run() || !transaction.Commit())
        return 0;
    return id;
}

std::unique_ptr<ContactItem> ContactStore::GetItem(ContactOid oid)
{
    if (oid == 0 || oid == NoContactOid)
        return nullptr;
    auto lease = m_pool->Acquire();
    if (!lease)
        return nullptr;
    Statement find(*lease, "SELECT 1 FROM contact WHERE oid = ?1");
    find.Bind(1, oid);
    if (!find.Step())
        return nullptr;
    // The item shares ownership of the store, so the store outlives it.
    return std::unique_ptr<ContactItem>(new ContactItem(shared_from_this(), oid));
}

std::unique_ptr<ContactItem> ContactStore::CreateItem()
{
    return std::unique_ptr<ContactItem>(new ContactItem(shared_from_this(), NoContactOid));
}

std::unique_ptr<ContactCollection> ContactStore::GetContacts()
{
    auto lease = m_pool->Acquire();
    if (!lease)
        return nullptr;
    std::vector<ContactOid> oids;
    Statement all(*lease, "SELECT oid FROM contact ORDER BY oid");
    while (all.Step())
        oids.push_back(static_cast<ContactOid>(all.Integer(0)));
    // A read that broke off is no list of the contacts: a caller would take the rest for deleted.
    if (!all.Finished())
        return nullptr;
    return std::unique_ptr<ContactCollection>(new ContactCollection(shared_from_this(), std::move(oids)));
}

std::optional<std::vector<ContactOid>> ContactStore::ContactsWithPictures()
{
    auto lease = m_pool->Acquire();
    if (!lease)
        return std::nullopt;
    std::vector<ContactOid> oids;
    Statement with(*lease, "SELECT oid FROM picture WHERE length(data) > 0 ORDER BY oid");
    while (with.Step())
        oids.push_back(static_cast<ContactOid>(with.Integer(0)));
    // An empty list means that no contact has a picture, so a broken read must not return one.
    if (!with.Finished())
        return std::nullopt;
    return oids;
}

namespace {

std::mutex g_storeMutex;
std::shared_ptr<ContactStore> g_store;
// A store that could not be opened is not tried again: the program runs without contacts.
bool g_storeFailed { false };

// The watcher posts to windows; at exit it ends before the window system's own state goes.
void StopWatchingAtExit()
{
    std::lock_guard lock(g_storeMutex);
    if (g_store)
        g_store->StopWatching();
}

}

std::shared_ptr<ContactStore> ProgramContactStore()
{
    // Held while the file is opened, so threads arriving together get the same store.
    std::lock_guard lock(g_storeMutex);
    if (!g_store && !g_storeFailed) {
        auto store = ContactStore::Open(MapPath(ProgramFolder() + u"\\contacts.db"));
        if (!store) {
            g_storeFailed = true;
            return nullptr;
        }
        // The static initialiser runs once, so opening again after a reset does not register the
        // handler twice.
        static bool registeredExit = (std::atexit(StopWatchingAtExit), true);
        (void)registeredExit;
        g_store = std::move(store);
    }
    return g_store;
}

void ResetContactStoreForTests()
{
    std::shared_ptr<ContactStore> old;
    {
        std::lock_guard lock(g_storeMutex);
        // Leaves g_store null, so the next use opens a file again. Holders of the old store keep
        // it alive, but its watcher is stopped.
        old = std::move(g_store);
        g_storeFailed = false;
    }
    if (old)
        old->StopWatching();
}

}
