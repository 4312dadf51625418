#pragma once

#include "platform/files/FileTime.h"
#include "platform/messaging/EntryId.h"
#include "platform/messaging/PropertyObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

namespace messagestore {
struct SessionState;
}

class MessageItem;
class MessageTable;

// Which address of a message a search by address reads.
enum class MessageAddress {
    Sender,     // the sender's address
    Recipients, // any one of the recipients' addresses
};

// One message of a folder as a search by address gives it.
struct AddressedMessage {
    // The creation time, else the delivery time, else 0: what orders the folder.
    FileTime time;
    // Only for a message whose address the search wanted.
    std::vector<uint8_t> entryId;
};

// One sender's messages of a folder, summed up.
struct SenderTally {
    // As stored; empty when missing or not a text.
    std::u16string sender;
    uint32_t messages { 0 };
    uint32_t unread { 0 };
    // The sender's oldest and newest message in the folder's order (time, then
    // the order they were stored in: `sequence`).
    FileTime firstTime;
    int64_t firstSequence { 0 };
    bool firstRead { false };
    std::u16string firstSenderName;
    FileTime lastTime;
    int64_t lastSequence { 0 };
    std::u16string lastSubject;
};

// A folder's messages summed up per sender, read in one snapshot.
struct FolderTally {
    // In the order of each sender's oldest message.
    std::vector<SenderTally> senders;
    // The rows of the folder's messages (EntryId::row), ascending, and their database.
    std::vector<int64_t> messageRows;
    DatabaseUid database {};
    // The last change (UTC) of the folder's oldest message, when it has one.
    std::optional<FileTime> firstChanged;
};

// A folder of a store. Its properties are the display name and the entry id.
class MessageFolder final : public PropertyObject {
public:
    MessageFolder(std::shared_ptr<messagestore::SessionState> session, int64_t row) : m_session(std::move(session)), m_row(row) { }

    HResult GetProps(std::span<const PropTag> tags, PropRow& values) override;
    // The messages, oldest first: by creation time, else delivery time, else 0,
    // ties in the order they were stored.
    HResult GetContentsTable(std::unique_ptr<MessageTable>& table);
    // A new message of this folder, kept in memory until its SaveChanges.
    HResult CreateMessage(std::unique_ptr<MessageItem>& message);
    // A message of this folder; InvalidEntryId for malformed bytes, NotFound for
    // a message of another folder or one that is gone.
    HResult OpenEntry(std::span<const uint8_t> entryId, std::unique_ptr<MessageItem>& message);
    // Removes the messages for good, all or none: InvalidEntryId when an id is
    // malformed, NotFound when one is not in this folder.
    HResult DeleteMessages(std::span<const std::vector<uint8_t>> entryIds);

    // Every message of the folder, oldest first as the contents table orders
    // them, with the entry id of those whose address `wanted` accepts. Each
    // distinct address is offered once (a missing or unreadable one as an
    // empty text), so the cost follows the addresses and the folder's index
    // rather than the messages' values.
    HResult GetMessagesByAddress(MessageAddress address, const std::function<bool(std::u16string_view)>& wanted,
        std::vector<AddressedMessage>& messages);
    // The folder's messages counted per sender with one grouped query.
    HResult TallyBySender(FolderTally& tally);

private:
    std::shared_ptr<messagestore::SessionState> m_session;
    int64_t m_row { 0 };
};

}
