#include "platform/messaging/MessageSession.h"

#include "platform/messaging/MessageFolder.h"
#include "platform/messaging/MessageItem.h"
#include "platform/messaging/MessageStore.h"
#include "platform/messaging/MessageStoreInternals.h"
#include "platform/messaging/MessageTable.h"
#include "platform/messaging/MessagingRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <mutex>
#include <set>
#include <sqlite3.h>

namespace nimbrel {

using namespace messagestore;

namespace {

constexpr const char* UnreadInboxSql =
    "SELECT count(*) FROM messages WHERE is_read = 0 AND folder_id = ("
    " SELECT sf.folder_id FROM stores s JOIN store_folders sf ON sf.store_id = s.id"
    " WHERE s.display_name = 'SMS' AND sf.tag = ?1 ORDER BY s.id LIMIT 1)";

// Once per process and registry: the store's name where the program looks it
// up, and a count that matches a database that may have been replaced.
void EnsureRegistryDefaults(MessageSession& session, RegistryStore& registry)
{
    static std::mutex mutex;
    static std::set<std::string> done;
    {
        std::lock_guard lock(mutex);
        if (!done.insert(registry.Path() + "\n" + session.DatabasePath()).second)
            return;
    }
    using namespace messagingregistry;
    if (!registry.GetValue(AccountRoot, AccountKey, AccountName) && registry.CreateKey(AccountRoot, AccountKey))
        registry.SetValue(AccountRoot, AccountKey, AccountName, RegistryValue { RegistryType::String, 0, u"SMS" });
    session.SyncUnreadCount();
}

}

HResult MessageSession::Logon(std::unique_ptr<MessageSession>& session)
{
    return Logon(ProgramDatabasePath(), ProgramRegistry(), session);
}

HResult MessageSession::Logon(const std::string& linuxPath, std::shared_ptr<RegistryStore> registry,
    std::unique_ptr<MessageSession>& session)
{
    session.reset();
    auto connection = Connection::Open(linuxPath);
    if (!connection)
        return results::LogonFailed;
    auto state = std::make_shared<SessionState>();
    state->connection = std::move(connection);
    if (registry && registry->IsOpen())
        state->registry = std::move(registry);
    session.reset(new MessageSession(state));
    if (state->registry)
        EnsureRegistryDefaults(*session, *state->registry);
    return results::Ok;
}

MessageSession::~MessageSession() = default;

const std::string& MessageSession::DatabasePath() const
{
    return m_state->connection->Path();
}

HResult MessageSession::GetMsgStoresTable(std::unique_ptr<MessageTable>& table)
{
    table.reset();
    Connection& connection = *m_state->connection;
    std::vector<PropRow> rows;
    {
        Statement stores(connection, "SELECT id, display_name FROM stores ORDER BY id");
        while (stores.Step()) {
            PropRow row;
            row.push_back(PropValue::Binary(tags::EntryId, connection.MakeEntryId(EntryKind::Store, stores.Integer(0))));
            row.push_back(PropValue::Text(tags::DisplayName, stores.Text(1)));
            rows.push_back(std::move(row));
        }
        if (!stores.Finished())
            return results::CallFailed;
    }
    table = MakeMemoryTable(std::move(rows));
    return results::Ok;
}

HResult MessageSession::OpenMsgStore(std::span<const uint8_t> entryId, std::unique_ptr<MessageStore>& store)
{
    store.reset();
    Connection& connection = *m_state->connection;
    auto row = connection.RowOf(entryId, EntryKind::Store);
    if (!row)
        return results::InvalidEntryId;
    Statement lookup(connection, "SELECT offline FROM stores WHERE id = ?1");
    if (!lookup.Bind(1, *row).Step())
        return results::NotFound;
    if (lookup.Integer(0) != 0)
        return results::CallFailed;
    store = std::make_unique<MessageStore>(m_state, *row);
    return results::Ok;
}

HResult MessageSession::OpenEntry(std::span<const uint8_t> entryId, std::unique_ptr<MessageItem>& message)
{
    message.reset();
    Connection& connection = *m_state->connection;
    auto row = connection.RowOf(entryId, EntryKind::Message);
    if (!row)
        return results::InvalidEntryId;
    Statement lookup(connection, "SELECT folder_id FROM messages WHERE id = ?1");
    if (!lookup.Bind(1, *row).Step())
        return results::NotFound;
    message = std::make_unique<MessageItem>(m_state, *row, lookup.Integer(0));
    return results::Ok;
}

HResult MessageSession::OpenSmsFolder(PropTag folderTag, std::unique_ptr<MessageFolder>& folder)
{
    folder.reset();
    std::unique_ptr<MessageTable> table;
    HResult result = GetMsgStoresTable(table);
    if (result < 0)
        return result;
    const PropTag columns[] = { tags::EntryId, tags::DisplayName };
    table->SetColumns(columns);
    std::vector<PropRow> rows;
    while (table->QueryRows(1, rows) >= 0 && rows.size() == 1) {
        if (rows[0][1].tag != tags::DisplayName || rows[0][1].text != u"SMS")
            continue;
        std::unique_ptr<MessageStore> store;
        if ((result = OpenMsgStore(rows[0][0].bytes, store)) < 0)
            return result;
        PropRow values;
        const PropTag wanted[] = { folderTag };
        if (PropType(folderTag) != proptype::Binary || store->GetProps(wanted, values) != results::Ok)
            return results::NotFound;
        return store->OpenEntry(values[0].bytes, folder);
    }
    return results::NotFound;
}

HResult MessageSession::RunBatch(const std::function<bool()>& work)
{
    bool sync = m_state->syncUnreadCount;
    m_state->syncUnreadCount = false;
    bool committed = false;
    {
        Transaction transaction(*m_state->connection);
        if (transaction.IsActive() && work())
            committed = transaction.Commit();
    }
    m_state->syncUnreadCount = sync;
    if (committed)
        AfterMessagesChanged(*m_state);
    return committed ? results::Ok : results::CallFailed;
}

HResult MessageSession::AddStore(std::u16string_view displayName, bool withFolders, std::vector<uint8_t>* entryId)
{
    Connection& connection = *m_state->connection;
    Transaction transaction(connection);
    if (!transaction.IsActive())
        return results::CallFailed;
    auto row = messagestore::AddStore(connection, displayName, withFolders);
    if (!row || !transaction.Commit())
        return results::CallFailed;
    if (entryId)
        *entryId = connection.MakeEntryId(EntryKind::Store, *row);
    if (withFolders)
        AfterMessagesChanged(*m_state);
    return results::Ok;
}

HResult MessageSession::SetStoreOffline(std::span<const uint8_t> entryId, bool offline)
{
    Connection& connection = *m_state->connection;
    auto row = connection.RowOf(entryId, EntryKind::Store);
    if (!row)
        return results::InvalidEntryId;
    Statement update(connection, "UPDATE stores SET offline = ?2 WHERE id = ?1");
    if (!update.Bind(1, *row).Bind(2, offline ? 1 : 0).Run())
        return results::CallFailed;
    return sqlite3_changes(connection.Handle()) == 1 ? results::Ok : results::NotFound;
}

void MessageSession::SetUnreadCountSync(bool on)
{
    m_state->syncUnreadCount = on;
}

int64_t MessageSession::CountUnreadInbox()
{
    return messagestore::CountUnreadInbox(*m_state->connection);
}

int64_t MessageSession::SyncUnreadCount()
{
    return messagestore::SyncUnreadCount(*m_state);
}

namespace messagestore {

int64_t CountUnreadInbox(Connection& connection)
{
    Statement count(connection, UnreadInboxSql);
    if (!count.Bind(1, static_cast<int64_t>(tags::InboxEntryId)).Step())
        return -1;
    return count.Integer(0);
}

int64_t SyncUnreadCount(SessionState& session)
{
    RegistryStore* registry = session.registry.get();
    if (!registry)
        return -1;
    // Holding the write lock while the value is written means the last writer of
    // any process writes last, and it counts every commit before its own.
    Transaction lock(*session.connection);
    if (!lock.IsActive())
        return -1;
    int64_t count = CountUnreadInbox(*session.connection);
    if (count < 0 || count > UINT32_MAX)
        return -1;
    using namespace messagingregistry;
    RegistryValue value { RegistryType::Number, static_cast<uint32_t>(count), {} };
    auto current = registry->GetValue(UnreadRoot, UnreadKey, UnreadCount);
    if (current != value) {
        if (!registry->CreateKey(UnreadRoot, UnreadKey) || !registry->SetValue(UnreadRoot, UnreadKey, UnreadCount, value))
            return -1;
    }
    lock.Commit();
    return count;
}

void AfterMessagesChanged(SessionState& session)
{
    if (session.syncUnreadCount && session.registry)
        SyncUnreadCount(session);
}

}

}
