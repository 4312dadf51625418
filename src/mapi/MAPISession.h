#pragma once

#include "mapi/MAPIRow.h"
#include "platform/messaging/MessageProperties.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace nimbrel {

class MAPIMessage;
class MAPIMsgStore;
class MessageSession;
class MessageTable;
class PropertyObject;

// The messaging layer keeps nothing between operations: each caller operation
// logs on to a session of its own, works, and lets everything go again, on
// whatever thread it runs. Nothing here shows anything or retries; a failure
// reads as nothing found (null, false, an empty text or row).

// Logs on to the program's messaging store; false (and no session) when it cannot be opened.
bool MapiLogon(std::unique_ptr<MessageSession>& session);

// The message the row's entry id names, in any store; null for an empty id,
// one over 536 bytes, a malformed id or a message that is gone.
std::unique_ptr<MAPIMessage> OpenMessageByEntryId(MessageSession* session, const MAPIRow& row);
// The store the row's entry id names; the row is kept in the wrapper.
std::unique_ptr<MAPIMsgStore> OpenMsgStoreByEntryId(MessageSession* session, const MAPIRow& row);
// The rows of the stores table.
bool GetMsgStoreRows(MessageSession* session, std::vector<MAPIRow>& rows);
// The first store whose display name equals the name exactly; null when none
// does or when that one cannot be opened (later ones are not tried).
std::unique_ptr<MAPIMsgStore> OpenMsgStoreByName(MessageSession* session, std::u16string_view name);

// Reads a table row by row into plain rows (entry id, display name, sender
// address, flags), in the table's own order, and lets the table go. True even
// when the table yields no row.
bool ReadTableRows(std::vector<MAPIRow>& rows, std::unique_ptr<MessageTable> table);
// The same for a recipient table: display name, address and recipient type;
// the address type stays empty.
bool ReadRecipientRows(std::vector<MAPIRecipient>& recipients, std::unique_ptr<MessageTable> table);

// One property of a store, folder or message; nothing when it is missing or of another type.
std::optional<PropValue> MAPIGetProperty(PropertyObject* object, PropTag tag);

}
