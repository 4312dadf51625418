#pragma once

#include "platform/messaging/PropertyObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace nimbrel {

namespace messagestore {
struct SessionState;
}

class MessageTable;

// A message. A stored one reads its values from the database at each call and
// writes each SetProps at once, all its values together. One made by
// CreateMessage keeps values and recipients with itself until SaveChanges
// stores it whole; dropped unsaved, it leaves nothing behind.
//
// Beyond the stored values it answers tags::EntryId (once stored) and
// tags::ParentEntryId. The store sets tags::LastModificationTime at each commit.
class MessageItem final : public PropertyObject {
public:
    // A stored message.
    MessageItem(std::shared_ptr<messagestore::SessionState> session, int64_t row, int64_t folder);
    // A new message of a folder.
    static std::unique_ptr<MessageItem> CreatePending(std::shared_ptr<messagestore::SessionState> session, int64_t folder);

    HResult GetProps(std::span<const PropTag> tags, PropRow& values) override;
    // All values or none: InvalidArgument for a type the store does not keep, an
    // overlong value or a computed tag; NotFound when the message is gone.
    HResult SetProps(std::span<const PropValue> values);
    HResult SaveChanges();

    // Appends recipients, each a row of RecipientType, AddressType, EmailAddress
    // and DisplayName values (others are ignored).
    HResult AddRecipients(std::span<const PropRow> recipients);
    // The recipients in the order they were added, with those four columns by default.
    HResult GetRecipientTable(std::unique_ptr<MessageTable>& table);

    bool IsStored() const { return m_row != 0; }

    static constexpr size_t MaxRecipients = 1000;

private:
    std::shared_ptr<messagestore::SessionState> m_session;
    int64_t m_row { 0 };
    int64_t m_folder { 0 };
    std::map<PropTag, PropValue> m_pending;
    std::vector<PropRow> m_pendingRecipients;
};

}
