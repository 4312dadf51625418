#pragma once

#include "platform/messaging/MessageProperties.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

namespace messagestore {
struct SessionState;
}

class MessageFolder;
class MessageItem;
class MessageStore;
class MessageTable;
class RegistryStore;

// A logon to the messaging store "messages.db": one SQLite connection of its
// own (WAL, waiting up to 2 s for another writer), so any thread and any
// process may hold sessions at once. A session and everything opened through
// it belong to one thread at a time.
//
// Writes commit at once, except that a message made by CreateMessage keeps its
// values until SaveChanges. After every commit that changes messages the
// session writes the number of unread Inbox messages of the store "SMS" into
// the registry ("Count"), so watchers of that value hear of it.
class MessageSession {
public:
    // The program's store: "messages.db" in the program folder (made, mode 0600,
    // with the store "SMS" and its folders when missing) and the program's registry.
    // LogonFailed when the database cannot be opened or is damaged.
    static HResult Logon(std::unique_ptr<MessageSession>& session);
    // A store at a Linux path, its count kept in the given registry (none: nowhere).
    static HResult Logon(const std::string& linuxPath, std::shared_ptr<RegistryStore> registry,
        std::unique_ptr<MessageSession>& session);

    ~MessageSession();
    MessageSession(const MessageSession&) = delete;
    MessageSession& operator=(const MessageSession&) = delete;

    // The stores, oldest first; each row holds the entry id and the display name.
    HResult GetMsgStoresTable(std::unique_ptr<MessageTable>& table);
    // InvalidEntryId for bytes that name no store of this database; CallFailed for an offline store.
    HResult OpenMsgStore(std::span<const uint8_t> entryId, std::unique_ptr<MessageStore>& store);
    // A message of any store and folder; InvalidEntryId for malformed bytes or
    // ids of another kind or database, NotFound for a message that is gone.
    HResult OpenEntry(std::span<const uint8_t> entryId, std::unique_ptr<MessageItem>& message);

    // A standard folder (tags::InboxEntryId, tags::SentMailEntryId, ...) of the
    // first store named "SMS", the store the system keeps its SMS in.
    HResult OpenSmsFolder(PropTag folderTag, std::unique_ptr<MessageFolder>& folder);

    // Runs the work in one write transaction, committed when it returns true,
    // so that many changes cost one commit; "Count" is written once afterwards.
    HResult RunBatch(const std::function<bool()>& work);

    // Adds a store, with the five standard folders or with none; for fixtures and tools.
    HResult AddStore(std::u16string_view displayName, bool withFolders, std::vector<uint8_t>* entryId = nullptr);
    // An offline store stays listed but cannot be opened, as a store on a removed card.
    HResult SetStoreOffline(std::span<const uint8_t> entryId, bool offline);

    // Whether commits of this session write "Count" (on by default). The receive
    // path holds it back until the program has been told of the new message.
    void SetUnreadCountSync(bool on);
    // Writes "Count" now, under the database's write lock so that writers of
    // several processes end with the true number; the count, or negative.
    int64_t SyncUnreadCount();
    // Unread Inbox messages of the store "SMS", or negative when unreadable.
    int64_t CountUnreadInbox();

    const std::string& DatabasePath() const;
    // The session's connection, for the store's own code and its benchmarks.
    std::shared_ptr<messagestore::SessionState> State() const { return m_state; }

private:
    explicit MessageSession(std::shared_ptr<messagestore::SessionState> state) : m_state(std::move(state)) { }

    std::shared_ptr<messagestore::SessionState> m_state;
};

}
