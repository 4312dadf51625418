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

class MessageFolder;

// A store of the session's database. Its properties are the display name, the
// entry id and the entry ids of its standard folders (tags::InboxEntryId, ...).
class MessageStore final : public PropertyObject {
public:
    MessageStore(std::shared_ptr<messagestore::SessionState> session, int64_t row) : m_session(std::move(session)), m_row(row) { }

    HResult GetProps(std::span<const PropTag> tags, PropRow& values) override;
    // A folder of this store; InvalidEntryId for other bytes, NotFound for a folder of another store or one that is gone.
    HResult OpenEntry(std::span<const uint8_t> entryId, std::unique_ptr<MessageFolder>& folder);

private:
    std::shared_ptr<messagestore::SessionState> m_session;
    int64_t m_row { 0 };
};

}
