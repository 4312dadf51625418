/*
 * Opens the standard folders of a store by reading the folder's entry id from a property of the
 * store, opening the entry it names and wrapping the result with a row of its id and display name.
 */
#include "mapi/MAPIMsgStore.h"

#include "mapi/MAPIFolder.h"
#include "mapi/MAPISession.h"
#include "platform/messaging/MessageFolder.h"
#include "platform/messaging/MessageStore.h"

namespace nimbrel {

MAPIMsgStore::MAPIMsgStore(MAPIRow row, std::unique_ptr<MessageStore> store) : m_row(std::move(row)), m_store(std::move(store)) { }

MAPIMsgStore::~MAPIMsgStore() = default;

std::unique_ptr<MAPIFolder> MAPIMsgStore::OpenFolder(PropTag tag)
{
    auto id = MAPIGetProperty(m_store.get(), tag);
    // Only a binary property can carry an entry id, so a tag of another type is turned down.
    if (!id || PropType(tag) != proptype::Binary)
        return nullptr;
    std::unique_ptr<MessageFolder> folder;
    if (m_store->OpenEntry(id->bytes, folder) < 0)
        return nullptr;
    MAPIRow row;
    row.SetEntryId(id->bytes);
    auto name = MAPIGetProperty(folder.get(), tags::DisplayName);
    if (!name)
        return nullptr;
    row.displayName = std::move(name->text);
    return std::make_unique<MAPIFolder>(std::move(folder), std::move(row));
}

std::unique_ptr<MAPIFolder> MAPIMsgStore::OpenFolderByIndex(int index)
{
    // The index is the place in this array, so the order must stay: 2 opens the inbox.
    static constexpr PropTag Folders[] = { tags::WastebasketEntryId, tags::DraftsEntryId, tags::InboxEntryId,
        tags::OutboxEntryId, tags::SentMailEntryId };
    if (index < 0 || index >= static_cast<int>(std::size(Folders)))
        return nullptr;
    return OpenFolder(Folders[index]);
}

}
