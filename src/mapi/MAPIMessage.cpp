/*
 * Reads and writes the properties of one message through the MessageItem it owns. Reads go through
 * MAPIGetProperty, and a missing property becomes an empty text, an empty row or false. Writes
 * gather tagged values in an array and pass them in a single SetProps call, whose negative result
 * becomes false. Recipients go out as property rows and come back through ReadRecipientRows.
 */
#include "mapi/MAPIMessage.h"

#include "mapi/MAPISession.h"
#include "platform/messaging/MessageItem.h"
#include "platform/messaging/MessageTable.h"

namespace nimbrel {

MAPIMessage::MAPIMessage(std::unique_ptr<MessageItem> message) : m_message(std::move(message)) { }

MAPIMessage::~MAPIMessage() = default;

std::u16string MAPIMessage::GetText(uint32_t tag)
{
    auto value = MAPIGetProperty(m_message.get(), tag);
    return value ? std::move(value->text) : std::u16string();
}

std::u16string MAPIMessage::GetSubject()
{
    return GetText(tags::Subject);
}

std::u16string MAPIMessage::GetSenderAddress()
{
    return GetText(tags::SenderEmailAddress);
}

std::u16string MAPIMessage::GetSenderName()
{
    return GetText(tags::SenderName);
}

MAPIRow MAPIMessage::GetEntryId()
{
    MAPIRow row;
    if (auto value = MAPIGetProperty(m_message.get(), tags::EntryId))
        row.SetEntryId(value->bytes);
    return row;
}

bool MAPIMessage::IsRead()
{
    auto flags = MAPIGetProperty(m_message.get(), tags::MessageFlags);
    return flags && (flags->number & msgflags::Read);
}

bool MAPIMessage::SetRead(bool read)
{
    auto flags = MAPIGetProperty(m_message.get(), tags::MessageFlags);
    // Missing flags count as success, so false is left to mean a refused change.
    if (!flags)
        return true;
    // The flags are written back as a whole, so the other bits just read are carried along:
    // clearing the read bit of 0x25 stores 0x24.
    uint32_t value = read ? flags->number | msgflags::Read : flags->number & ~msgflags::Read;
    const PropValue values[] = { PropValue::Number(tags::MessageFlags, value) };
    return m_message->SetProps(values) >= 0;
}

bool MAPIMessage::GetTime(FileTime& time)
{
    // The delivery time is asked for only when there is no creation time. With neither, the
    // caller's value stays untouched.
    auto value = MAPIGetProperty(m_message.get(), tags::CreationTime);
    if (!value)
        value = MAPIGetProperty(m_message.get(), tags::MessageDeliveryTime);
    if (!value)
        return false;
    time = value->time;
    return true;
}

bool MAPIMessage::GetLastModificationTime(FileTime& time)
{
    auto value = MAPIGetProperty(m_message.get(), tags::LastModificationTime);
    if (!value)
        return false;
    // Unlike GetTime this converts to local time, and a time that cannot be converted reads as
    // missing.
    auto local = UtcToLocalFileTime(value->time);
    if (!local)
        return false;
    time = *local;
    return true;
}

bool MAPIMessage::SetSmsText(std::u16string_view text)
{
    const PropValue values[] = {
        PropValue::Text(tags::MessageClass, u"IPM.SMStext"),
        PropValue::Text(tags::Subject, std::u16string(text)),
    };
    return m_message->SetProps(values) >= 0;
}

bool MAPIMessage::SetSentFlags()
{
    // A fixed value is written without reading the present flags, unlike in SetRead.
    const PropValue values[] = {
        PropValue::Number(tags::MessageFlags, msgflags::Read | msgflags::Submit | msgflags::FromMe),
        PropValue::Number(tags::MessageStatus, 0x60000),
    };
    return m_message->SetProps(values) >= 0;
}

bool MAPIMessage::SetTimes(FileTime time)
{
    // GetTime looks at the creation time first, so leaving it out here would let one already
    // present win over the new time.
    const PropValue values[] = {
        PropValue::Time(tags::MessageDeliveryTime, time),
        PropValue::Time(tags::DeliverTime, time),
        PropValue::Time(tags::CreationTime, time),
        PropValue::Time(tags::ReceiptTime, time),
    };
    return m_message->SetProps(values) >= 0;
}

bool MAPIMessage::AddRecipients(const std::vector<MAPIRecipient>& recipients)
{
    std::vector<PropRow> rows;
    rows.reserve(recipients.size());
    for (const MAPIRecipient& recipient : recipients) {
        // One row per recipient, in the given order. The address type is stored here, but
        // ReadRecipientRows does not ask for it.
        rows.push_back({
            PropValue::Number(tags::RecipientType, static_cast<uint32_t>(recipient.recipientType)),
            PropValue::Text(tags::AddressType, recipient.addressType),
            PropValue::Text(tags::EmailAddress, recipient.address),
            PropValue::Text(tags::DisplayName, recipient.displayName),
        });
    }
    return m_message->AddRecipients(rows) >= 0;
}

bool MAPIMessage::GetRecipients(std::vector<MAPIRecipient>& recipients)
{
    recipients.clear();
    std::unique_ptr<MessageTable> table;
    if (m_message->GetRecipientTable(table) < 0)
        return false;
    return ReadRecipientRows(recipients, std::move(table));
}

bool MAPIMessage::SaveChanges()
{
    return m_message->SaveChanges() >= 0;
}

}
