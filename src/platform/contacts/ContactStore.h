#pragma once

#include "platform/contacts/ContactProperties.h"
#include "platform/threads/PollingThread.h"
#include "platform/window/Messages.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

namespace contactstore {
class ConnectionPool;
class Connection;
}

class ContactItem;
class ContactCollection;

// The phone's contacts store: contacts as items of properties (by the phone's
// property ids), kept in a SQLite file that several processes may share.
//
// Every write is atomic per item: one transaction per save or delete. After
// the commit the store posts the item's change to the window named by
// SetNotificationWindow (object id in wParam): created, deleted, changed
// (0x8100-0x8102) for changes made through this store, and the same from
// elsewhere (0x8105-0x8107) for changes made by other processes, found by a
// watcher thread when the file changes (see PollingThread), or, where the file
// cannot be watched, within a poll interval (100 ms).
//
// Thread-safe: each thread works on a connection of its own, so the user
// interface and the loading thread read and write at once.
class ContactStore : public std::enable_shared_from_this<ContactStore> {
public:
    // Opens the database at a Linux path, creating it (mode 0600) when missing.
    // Null when it cannot be opened or is not a contacts database.
    static std::shared_ptr<ContactStore> Open(const std::string& linuxPath);
    ~ContactStore();
    ContactStore(const ContactStore&) = delete;
    ContactStore& operator=(const ContactStore&) = delete;

    const std::string& Path() const { return m_path; }

    // The window that receives the change notifications (none: nothing is posted).
    void SetNotificationWindow(WindowHandle window);
    // Which changes are posted: NotifyLocalChanges, NotifyRemoteChanges, both or none.
    void SetFolderNotifications(uint32_t mask);

    // The id of a named property: (its number << 16) | the type in the flags' low
    // word. The same name always gives the same id, also after reopening. With
    // NamedPropertyCreate a missing name is added; without it, 0.
    uint32_t GetNamedPropertyId(std::u16string_view name, uint32_t flags);

    // The contact with that id; null for 0, NoContactOid, and ids of no contact.
    std::unique_ptr<ContactItem> GetItem(ContactOid oid);
    // A new, unsaved contact: id NoContactOid and no properties until Save.
    std::unique_ptr<ContactItem> CreateItem();
    // The contacts that exist now, by ascending id; null when they cannot be read.
    std::unique_ptr<ContactCollection> GetContacts();
    // The ids of the contacts that have a picture now, ascending; nothing when
    // they cannot be read.
    std::optional<std::vector<ContactOid>> ContactsWithPictures();

    // Looks for changes made by other processes now, without waiting for the
    // watcher; what a look of the watcher under way finds is posted first.
    void CheckForOutsideChanges();
    void SetPollInterval(uint32_t milliseconds);
    // Ends the watcher thread; nothing is posted afterwards.
    void StopWatching();

private:
    friend class ContactItem;
    friend class ContactCollection;
    friend class PropertyStream;

    struct Private { };

public:
    ContactStore(Private, std::string path, std::unique_ptr<contactstore::ConnectionPool> pool,
        std::unique_ptr<contactstore::Connection> watchConnection, int64_t lastChange);

private:
    enum class Change : int64_t { Created = 1, Changed = 2, Deleted = 3 };

    // The values of a stored contact (ContactItem::GetProps without pending changes).
    bool ReadProperties(ContactOid oid, std::span<const uint32_t> ids, std::vector<PropertyValue>& values);
    static bool ReadProperties(contactstore::Connection& connection, ContactOid oid, std::span<const uint32_t> ids,
        std::vector<PropertyValue>& values);
    uint64_t Origin() const { return m_origin; }
    void NotifyLocal(ContactOid oid, Change change);
    void StartWatcherIfNeeded();
    void LookForOutsideChanges();

    std::string m_path;
    std::unique_ptr<contactstore::ConnectionPool> m_pool;
    uint64_t m_origin { 0 };
    // Counts this store's commits, so a collection's read transaction never hides one.
    std::atomic<uint64_t> m_commits { 0 };

    std::mutex m_notifyMutex;
    WindowHandle m_window;
    uint32_t m_mask { 0 };

    // The watcher's own connection: data_version moves only for commits of other connections.
    std::mutex m_watchMutex;
    std::unique_ptr<contactstore::Connection> m_watchConnection;
    int64_t m_dataVersion { -1 };
    int64_t m_lastChange { 0 };

    PollingThread m_watcher;
};

// A contact of the store, or a new one until its first save. Changes made with
// SetProps and through picture streams stay with this object (its own GetProps
// sees them) until Save writes them all in one transaction.
class ContactItem {
public:
    ~ContactItem();
    ContactItem(const ContactItem&) = delete;
    ContactItem& operator=(const ContactItem&) = delete;

    ContactOid Oid() const { return m_oid; }

    // One value per requested id, in request order, each with the requested id;
    // a property the contact lacks (or an unknown id, or 0) is marked
    // PropertyNotFound. ObjectId gives the id as a number. False, with no values,
    // when the contact is gone.
    bool GetProps(std::span<const uint32_t> ids, std::vector<PropertyValue>& values) const;
    // Takes every value or none: an id of 0, a read-only id (object id, whole
    // addresses), a value of another type than its id says, or a text over the
    // length limit refuses the whole call. An empty text or PropertyDelete
    // removes the property. Writing FileAs keeps it; removing it derives it again.
    bool SetProps(std::span<const PropertyValue> values);
    // Writes the pending changes in one transaction (a new contact gets its id);
    // false, with nothing written, when the contact was deleted meanwhile.
    bool Save();
    // Removes the contact with everything it holds; an unsaved one is simply dropped.
    bool Delete();

    enum class StreamAccess { Read, ReadWrite };
    // The picture (ContactProperty::Picture) as a stream; null for any other id.
    std::unique_ptr<class PropertyStream> OpenProperty(uint32_t id, StreamAccess access);

private:
    friend class ContactStore;
    friend class PropertyStream;
    struct Pending;

    ContactItem(std::shared_ptr<ContactStore> store, ContactOid oid);

    std::shared_ptr<ContactStore> m_store;
    ContactOid m_oid { NoContactOid };
    bool m_deleted { false };
    std::shared_ptr<Pending> m_pending;
};

// The ids of the contacts at the moment it was made; the values are read when
// asked for. A contact deleted since cannot be read; one added since is not
// listed. Reads go through one connection in short read transactions of a few
// dozen contacts each (a change of this process ends the current one at once;
// one of another process shows at the next), so a collection serves one
// thread at a time.
class ContactCollection {
public:
    ~ContactCollection();

    int Count() const { return static_cast<int>(m_oids.size()); }
    // The id at a 1-based position; NoContactOid outside 1..Count.
    ContactOid OidAt(int index) const;
    // As ContactItem::GetProps for the contact at a 1-based position.
    bool GetProps(int index, std::span<const uint32_t> ids, std::vector<PropertyValue>& values) const;

    // Gets a contact's position, whether it was read (false, with no values:
    // deleted since, or the read failed) and its values as GetProps gives
    // them; returns false to stop. It must not read through this collection.
    using Visitor = std::function<bool(int index, bool read, std::span<const PropertyValue> values)>;
    // As GetProps for every contact from the 1-based position `first` to the
    // last, in order: one query per block of contacts passes their stored
    // values once, instead of one query per contact. Each block is read in a
    // snapshot of its own; a change of this process is seen from the next
    // contact on.
    void ReadEach(int first, std::span<const uint32_t> ids, const Visitor& visit) const;

private:
    friend class ContactStore;
    struct ReadSession;

    ContactCollection(std::shared_ptr<ContactStore> store, std::vector<ContactOid> oids);

    std::shared_ptr<ContactStore> m_store;
    std::vector<ContactOid> m_oids;
    mutable std::unique_ptr<ReadSession> m_session;
};

// A contact's picture as a stream of bytes. Opened for reading it holds the
// saved picture; opened for writing it starts from the item's current one and
// hands its bytes to the item on Commit (Save then stores them). An empty
// picture is no picture.
class PropertyStream {
public:
    uint64_t Size() const { return m_bytes.size(); }
    // Reads from the current position; returns how many bytes came.
    size_t Read(void* buffer, size_t count);
    enum class Origin { Begin, Current, End };
    bool Seek(int64_t offset, Origin origin, uint64_t* position = nullptr);
    // Writing fails on a read-only stream and past MaxContactPictureBytes.
    bool SetSize(uint64_t size);
    bool Write(const void* buffer, size_t count);
    bool Commit();
    const std::string& Bytes() const { return m_bytes; }

private:
    friend class ContactItem;
    PropertyStream(std::weak_ptr<ContactItem::Pending> pending, std::string bytes, bool writable)
        : m_pending(std::move(pending)), m_bytes(std::move(bytes)), m_writable(writable) { }

    std::weak_ptr<ContactItem::Pending> m_pending;
    std::string m_bytes;
    uint64_t m_position { 0 };
    bool m_writable { false };
};

// The program's contacts store, "contacts.db" in the program folder, opened on
// first use and shared by every thread. Null when it cannot be opened.
std::shared_ptr<ContactStore> ProgramContactStore();
// Forgets the program's store, so the next use opens the file of the current program folder. Tests only.
void ResetContactStoreForTests();

}
