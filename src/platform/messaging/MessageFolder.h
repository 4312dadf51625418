#pragma once

#include "platform/files/FileTime.h"
#include "platform/messaging/EntryId.h"
#include "platform/messaging/PropertyObject.h"

#include <compare>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3_stmt;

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

// Where a message stands in its folder's order: by its time (the creation
// time, else the delivery time, else 0), then by the order messages were
// stored in (`sequence`, which only grows).
struct FolderPosition {
    FileTime time;
    int64_t sequence { 0 };

    auto operator<=>(const FolderPosition& other) const
    {
        return std::pair(time.ticks, sequence) <=> std::pair(other.time.ticks, other.sequence);
    }
    bool operator==(const FolderPosition&) const = default;
};

// A folder's message positions newest first, read one at a time from a
// statement of its own, as they stood when the first was read: a walk that
// stops early reads no more of a large folder than it walked.
class MessagePositions {
public:
    MessagePositions(std::shared_ptr<messagestore::SessionState> session, sqlite3_stmt* statement);
    ~MessagePositions();
    MessagePositions(const MessagePositions&) = delete;
    MessagePositions& operator=(const MessagePositions&) = delete;

    // The next position; false after the last (or when the folder cannot be read).
    bool Next(FolderPosition& position);

private:
    std::shared_ptr<messagestore::SessionState> m_session;
    sqlite3_stmt* m_statement { nullptr };
};

// A message a search by address found.
struct AddressedMessage {
    FolderPosition position;
    std::vector<uint8_t> entryId;
};

// One sender's messages of a folder, summed up. Texts are kept as the store
// keeps them (UTF-8): a store of thousands of senders is summed up in little memory.
struct SenderTally {
    // As stored; empty when missing or not a text.
    std::string sender;
    uint32_t messages { 0 };
    uint32_t unread { 0 };
    // The sender's oldest and newest message in the folder's order (time, then
    // the order they were stored in: `sequence`).
    FileTime firstTime;
    int64_t firstSequence { 0 };
    bool firstRead { false };
    std::string firstSenderName;
    FileTime lastTime;
    int64_t lastSequence { 0 };
};

// A folder's messages summed up per sender, read in one snapshot.
struct FolderTally {
    // In the order of each sender's oldest message.
    std::deque<SenderTally> senders;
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

    // The messages of the folder whose address `wanted` accepts, oldest first
    // as the contents table orders them. Each distinct address is offered
    // once (a missing or unreadable one as an empty text), and the messages
    // are found through the store's address indexes: the cost follows the
    // addresses and the messages found, not every message's values.
    HResult FindMessagesByAddress(MessageAddress address, const std::function<bool(std::u16string_view)>& wanted,
        std::vector<AddressedMessage>& messages);
    // The messages it holds, as the store keeps count of them.
    HResult CountMessages(int64_t& count);
    // The positions of the folder's messages newest first, one at a time as
    // the caller goes on (see MessagePositions).
    HResult GetPositionsNewestFirst(std::unique_ptr<MessagePositions>& positions);
    // The folder's messages counted per sender with one query, grouped by sender.
    HResult TallyBySender(FolderTally& tally);
    // The texts (the subject) of messages by their sequences; an empty text for
    // a message without one or no longer there.
    HResult ReadSubjects(std::span<const int64_t> sequences, std::vector<std::u16string>& subjects);

private:
    std::shared_ptr<messagestore::SessionState> m_session;
    int64_t m_row { 0 };
};

}
