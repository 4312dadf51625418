/*
 * Turns sessions, tables and properties of the messaging layer into plain rows and owning
 * wrappers. A caller logs on first and passes the session to the functions that open messages and
 * stores. A store looked up by name is found in the rows of the stores table and then opened by
 * its entry id. ReadTableRows serves that table and folder contents alike, and MAPIGetProperty is
 * the read of a single property that the message and store wrappers build on.
 */
#include "mapi/MAPISession.h"

#include "mapi/MAPIMessage.h"
#include "mapi/MAPIMsgStore.h"
#include "platform/messaging/EntryId.h"
#include "platform/messaging/MessageItem.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/MessageStore.h"
#include "platform/messaging/MessageTable.h"
#include "platform/messaging/PropertyObject.h"

namespace nimbrel {

namespace {

// An id that other programs hand over is bounded before anything reads it.
bool PlausibleEntryId(const MAPIRow& row)
{
    return !row.entryId.empty() && row.entryId.size() <= EntryId::MaxSize;
}

}

bool MapiLogon(std::unique_ptr<MessageSession>& session)
{
    return MessageSession::Logon(session) >= 0;
}

std::unique_ptr<MAPIMessage> OpenMessageByEntryId(MessageSession* session, const MAPIRow& row)
{
    if (!session || !PlausibleEntryId(row))
        return nullptr;
    std::unique_ptr<MessageItem> message;
    if (session->OpenEntry(row.entryId, message) < 0)
        return nullptr;
    return std::make_unique<MAPIMessage>(std::move(message));
}

std::unique_ptr<MAPIMsgStore> OpenMsgStoreByEntryId(MessageSession* session, const MAPIRow& row)
{
    if (!session || !PlausibleEntryId(row))
        return nullptr;
    std::unique_ptr<MessageStore> store;
    if (session->OpenMsgStore(row.entryId, store) < 0)
        return nullptr;
    // The wrapper gets its own copy of the row, since the row may belong to a list that is about
    // to go, as in OpenMsgStoreByName.
    return std::make_unique<MAPIMsgStore>(row, std::move(store));
}

bool GetMsgStoreRows(MessageSession* session, std::vector<MAPIRow>& rows)
{
    // Emptied before anything can fail, so a failure leaves no rows of an earlier call behind.
    rows.clear();
    std::unique_ptr<MessageTable> table;
    if (!session || session->GetMsgStoresTable(table) < 0)
        return false;
    return ReadTableRows(rows, std::move(table));
}

std::unique_ptr<MAPIMsgStore> OpenMsgStoreByName(MessageSession* session, std::u16string_view name)
{
    std::vector<MAPIRow> rows;
    if (!GetMsgStoreRows(session, rows))
        return nullptr;
    for (const MAPIRow& row : rows) {
        if (row.displayName == name)
            return OpenMsgStoreByEntryId(session, row);
    }
    return nullptr;
}

bool ReadTableRows(std::vector<MAPIRow>& rows, std::unique_ptr<MessageTable> table)
{
    // One set of columns serves both stores and messages; a field whose column yields no value
    // keeps its default.
    static constexpr PropTag Columns[] = { tags::EntryId, tags::DisplayName, tags::SenderEmailAddress, tags::MessageFlags };
    rows.clear();
    if (!table)
        return false;
    table->SetColumns(Columns);
    std::vector<PropRow> batch;
    // Rows are fetched one at a time. An error ends the loop just as the end of the table does,
    // and the rows read up to then are kept.
    while (table->QueryRows(1, batch) >= 0 && batch.size() == 1) {
        MAPIRow& row = rows.emplace_back();
        // Values are matched by their tag and not by their place in the row, so the order of the
        // columns does not matter.
        for (PropValue& value : batch[0]) {
            switch (value.tag) {
            case tags::EntryId:
                // The batch is not used again after this row, so its buffers are moved out instead
                // of copied.
                row.entryId = std::move(value.bytes);
                break;
            case tags::DisplayName:
                row.displayName = std::move(value.text);
                break;
            case tags::SenderEmailAddress:
                row.senderAddress = std::move(value.text);
                break;
            case tags::MessageFlags:
                row.messageFlags = value.number;
                break;
            default:
                break;
            }
        }
    }
    return true;
}

bool ReadRecipientRows(std::vector<MAPIRecipient>& recipients, std::unique_ptr<MessageTable> table)
{
    static constexpr PropTag Columns[] = { tags::DisplayName, tags::EmailAddress, tags::RecipientType };
    recipients.clear();
    if (!table)
        return false;
    table->SetColumns(Columns);
    std::vector<PropRow> batch;
    // Ends as in ReadTableRows: whatever is not exactly one row stops the reading.
    while (table->QueryRows(1, batch) >= 0 && batch.size() == 1) {
        MAPIRecipient& recipient = recipients.emplace_back();
        for (PropValue& value : batch[0]) {
            switch (value.tag) {
            case tags::DisplayName:
                recipient.displayName = std::move(value.text);
                break;
            case tags::EmailAddress:
                recipient.address = std::move(value.text);
                break;
            case tags::RecipientType:
                recipient.recipientType = static_cast<int>(value.number);
                break;
            default:
                break;
            }
        }
    }
    return true;
}

std::optional<PropValue> MAPIGetProperty(PropertyObject* object, PropTag tag)
{
    if (!object)
        return std::nullopt;
    PropRow values;
    const PropTag asked[] = { tag };
    HResult result = object->GetProps(asked, values);
    // The type is part of the tag, so demanding the very tag that was asked for lets callers use
    // the matching field (text, bytes, number or time) without checking the type themselves.
    if (result < 0 || values.size() != 1 || values[0].tag != tag)
        return std::nullopt;
    return std::move(values[0]);
}

}
