#pragma once

#include "mapi/MAPIRow.h"
#include "platform/messaging/MessageFolder.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace nimbrel {

class MAPIMessage;

// A folder of a store, with its display name and entry id in its row.
class MAPIFolder {
public:
    MAPIFolder(std::unique_ptr<MessageFolder> folder, MAPIRow row);
    ~MAPIFolder();

    // A new message of the folder; it is stored only by its SaveChanges.
    std::unique_ptr<MAPIMessage> CreateMessage();
    // The message of this folder that the row's entry id names.
    std::unique_ptr<MAPIMessage> OpenMessage(const MAPIRow& row);
    // Removes the message for good; false for an id of no message of this folder.
    bool DeleteMessage(const MAPIRow& row);
    // The messages, oldest first.
    bool GetContentsRows(std::vector<MAPIRow>& rows);
    // The messages oldest first, with the entry id of each whose address (the
    // sender, or any recipient) `wanted` accepts; false when unreadable.
    bool GetMessagesByAddress(MessageAddress address, const std::function<bool(std::u16string_view)>& wanted,
        std::vector<AddressedMessage>& messages);
    // The messages summed up per sender; false when unreadable.
    bool TallyBySender(FolderTally& tally);

    const MAPIRow& Row() const { return m_row; }
    MessageFolder* Folder() const { return m_folder.get(); }

private:
    std::unique_ptr<MessageFolder> m_folder;
    MAPIRow m_row;
};

}
