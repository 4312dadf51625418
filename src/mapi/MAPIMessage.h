#pragma once

#include "mapi/MAPIRow.h"
#include "platform/files/FileTime.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class MessageItem;

// A message of the messaging store. A stored message takes every change at
// once; a new one (MAPIFolder::CreateMessage) keeps them until SaveChanges.
class MAPIMessage {
public:
    explicit MAPIMessage(std::unique_ptr<MessageItem> message);
    ~MAPIMessage();

    // The SMS text; empty when missing.
    std::u16string GetSubject();
    std::u16string GetSenderAddress();
    std::u16string GetSenderName();
    // A row holding the entry id alone (empty before the message is stored).
    MAPIRow GetEntryId();

    // The read flag; false when the flags are missing.
    bool IsRead();
    // Sets or clears the read flag, stored at once; nothing when the flags are
    // missing. False when the store refused the change.
    bool SetRead(bool read);
    // The creation time, else the delivery time (UTC, as stored); false when neither exists.
    bool GetTime(FileTime& time);
    // The last change, in local time; false when missing.
    bool GetLastModificationTime(FileTime& time);

    // The text and class of an SMS ("IPM.SMStext").
    bool SetSmsText(std::u16string_view text);
    // Read, submitted and from me (0x25), status 0x60000: a sent copy.
    bool SetSentFlags();
    // The delivery, deliver, creation and receipt times, all the same.
    bool SetTimes(FileTime time);
    bool AddRecipients(const std::vector<MAPIRecipient>& recipients);
    bool GetRecipients(std::vector<MAPIRecipient>& recipients);
    bool SaveChanges();

    MessageItem* Item() const { return m_message.get(); }

private:
    std::u16string GetText(uint32_t tag);

    std::unique_ptr<MessageItem> m_message;
};

}
