#pragma once

#include "mapi/MAPIRow.h"
#include "platform/messaging/MessageProperties.h"

#include <memory>

namespace nimbrel {

class MAPIFolder;
class MessageStore;

// A store of the messaging store, with the store-table row that found it.
class MAPIMsgStore {
public:
    MAPIMsgStore(MAPIRow row, std::unique_ptr<MessageStore> store);
    ~MAPIMsgStore();

    // The folder whose entry id the store property holds; null when the
    // property is missing, the folder cannot be opened or has no display name.
    std::unique_ptr<MAPIFolder> OpenFolder(PropTag tag);
    // The folder of one of the five standard store properties, in the order
    // Deleted Items, Drafts, Inbox, Outbox, Sent Items; null outside 0-4.
    std::unique_ptr<MAPIFolder> OpenFolderByIndex(int index);

    const MAPIRow& Row() const { return m_row; }
    MessageStore* Store() const { return m_store.get(); }

private:
    MAPIRow m_row;
    std::unique_ptr<MessageStore> m_store;
};

}
