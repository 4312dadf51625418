/*
 * Wraps one folder of the messaging layer. Calls go on to the MessageFolder it owns, and a
 * negative result code comes back as false, null or zero. A created or opened item is returned
 * inside a MAPIMessage that owns it. The contents table is copied into plain rows by
 * ReadTableRows, so a caller holds no table.
 */
#include "mapi/MAPIFolder.h"

#include "mapi/MAPIMessage.h"
#include "mapi/MAPISession.h"
#include "platform/messaging/EntryId.h"
#include "platform/messaging/MessageFolder.h"
#include "platform/messaging/MessageItem.h"
#include "platform/messaging/MessageTable.h"

namespace nimbrel {

MAPIFolder::MAPIFolder(std::unique_ptr<MessageFolder> folder, MAPIRow row) : m_folder(std::move(folder)), m_row(std::move(row)) { }

MAPIFolder::~MAPIFolder() = default;

std::unique_ptr<MAPIMessage> MAPIFolder::CreateMessage()
{
    std::unique_ptr<MessageItem> message;
    if (m_folder->CreateMessage(message) < 0)
        return nullptr;
    return std::make_unique<MAPIMessage>(std::move(message));
}

std::unique_ptr<MAPIMessage> MAPIFolder::OpenMessage(const MAPIRow& row)
{
    // The length is checked before the folder sees the id; an empty one or one above
    // EntryId::MaxSize finds nothing.
    if (row.entryId.empty() || row.entryId.size() > EntryId::MaxSize)
        return nullptr;
    std::unique_ptr<MessageItem> message;
    if (m_folder->OpenEntry(row.entryId, message) < 0)
        return nullptr;
    return std::make_unique<MAPIMessage>(std::move(message));
}

bool MAPIFolder::DeleteMessage(const MAPIRow& row)
{
    if (row.entryId.empty() || row.entryId.size() > EntryId::MaxSize)
        return false;
    // The folder deletes by a list of ids, so the single id is copied into an array of one.
    const std::vector<uint8_t> ids[] = { row.entryId };
    return m_folder->DeleteMessages(ids) >= 0;
}

bool MAPIFolder::GetContentsRows(std::vector<MAPIRow>& rows)
{
    rows.clear();
    std::unique_ptr<MessageTable> table;
    if (m_folder->GetContentsTable(table) < 0)
        return false;
    return ReadTableRows(rows, std::move(table));
}

bool MAPIFolder::FindMessagesByAddress(MessageAddress address, const std::function<bool(std::u16string_view)>& wanted,
    std::vector<AddressedMessage>& messages)
{
    return m_folder->FindMessagesByAddress(address, wanted, messages) >= 0;
}

int64_t MAPIFolder::CountMessages()
{
    int64_t count = 0;
    // A failed count gives 0, which a caller cannot tell from an empty folder.
    return m_folder->CountMessages(count) >= 0 ? count : 0;
}

std::unique_ptr<MessagePositions> MAPIFolder::GetPositionsNewestFirst()
{
    std::unique_ptr<MessagePositions> positions;
    // The pointer starts out null and is the caller's only sign of failure, as no result code is
    // passed on.
    m_folder->GetPositionsNewestFirst(positions);
    return positions;
}

bool MAPIFolder::TallyBySender(FolderTally& tally)
{
    return m_folder->TallyBySender(tally) >= 0;
}

bool MAPIFolder::ReadSubjects(std::span<const int64_t> sequences, std::vector<std::u16string>& subjects)
{
    return m_folder->ReadSubjects(sequences, subjects) >= 0;
}

}
