#pragma once

#include "platform/messaging/PropertyObject.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace nimbrel {

namespace messagestore {
struct SessionState;
}

class MessageItem;
class MessageTable;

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

private:
    std::shared_ptr<messagestore::SessionState> m_session;
    int64_t m_row { 0 };
};

}
