#pragma once

#include "mapi/MAPIRow.h"
#include "platform/messaging/MessageFolder.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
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
    // The messages whose address (the sender, or any recipient) `wanted`
    // accepts, oldest first; false when unreadable.
    bool FindMessagesByAddress(MessageAddress address, const std::function<bool(std::u16string_view)>& wanted,
        std::vector<AddressedMessage>& messages);
    // The messages it holds; 0 when unreadable.
    int64_t CountMessages();
    // The positions of its messages newest first, read as the caller goes on; null when unreadable.
    std::unique_ptr<MessagePositions> GetPositionsNewestFirst();
    // The messages summed up per sender; false when unreadable.
    bool TallyBySender(FolderTally& tally);
    // The texts of messages by their sequences (empty for one without);
    // false when unreadable.
    bool ReadSubjects(std::span<const int64_t> sequences, std::vector<std::u16string>& subjects);

    const MAPIRow& Row() const { return m_row; }
    MessageFolder* Folder() const { return m_folder.get(); }

private:
    std::unique_ptr<MessageFolder> m_folder;
    MAPIRow m_row;
};

}
