#pragma once

// Conversations for the tests of the SMS screens and counters: messages,
// sent copies and calls put into the program folder's store the way the
// modem and the program put them there, and contact rows to count into.

#include "app/ProgramFixture.h"
#include "support/MessagingFixtures.h"

#include "contacts/ContactListItem.h"
#include "contacts/SmsContactListItem.h"
#include "mapi/MAPIFolder.h"
#include "mapi/MAPIMessage.h"
#include "mapi/MAPIMsgStore.h"
#include "mapi/MAPISession.h"
#include "messaging/SMSMessage.h"
#include "messaging/SMSPanel.h"
#include "messaging/SmsSmartListControl.h"
#include "messaging/SmsCounters.h"
#include "platform/contacts/ContactProperties.h"
#include "platform/files/FileSystem.h"
#include "platform/messaging/CallLog.h"
#include "platform/messaging/MessageItem.h"
#include "platform/messaging/MessageSession.h"
#include "toolkit/list/SmartListControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel::test {

// A store and call log in the current program folder.
class Conversations {
public:
    // A received SMS (unread unless said); no time at all when `time` is null.
    static MAPIRow Received(std::u16string sender, std::u16string text, std::optional<FileTime> time, bool read = false)
    {
        std::unique_ptr<MessageSession> session;
        EXPECT_TRUE(MapiLogon(session));
        auto store = OpenMsgStoreByName(session.get(), u"SMS");
        auto inbox = store ? store->OpenFolder(tags::InboxEntryId) : nullptr;
        auto message = inbox ? inbox->CreateMessage() : nullptr;
        if (!message)
            return {};
        message->SetSmsText(text);
        std::vector<PropValue> values = {
            PropValue::Text(tags::SenderEmailAddress, sender),
            PropValue::Text(tags::SenderName, sender),
            PropValue::Number(tags::MessageFlags, read ? msgflags::Read : 0),
        };
        if (time)
            values.push_back(PropValue::Time(tags::CreationTime, *time));
        EXPECT_GE(message->Item()->SetProps(values), 0);
        EXPECT_TRUE(message->SaveChanges());
        return message->GetEntryId();
    }

    // A sent copy as the program files it, to the recipients' numbers.
    static MAPIRow Sent(std::vector<std::u16string> numbers, std::u16string text, FileTime time)
    {
        std::unique_ptr<MessageSession> session;
        EXPECT_TRUE(MapiLogon(session));
        auto store = OpenMsgStoreByName(session.get(), u"SMS");
        auto sent = store ? store->OpenFolder(tags::SentMailEntryId) : nullptr;
        auto message = sent ? sent->CreateMessage() : nullptr;
        if (!message)
            return {};
        std::vector<MAPIRecipient> recipients;
        for (std::u16string& number : numbers)
            recipients.push_back({ u"", std::move(number), u"SMS", static_cast<int>(RecipientTo) });
        EXPECT_TRUE(message->AddRecipients(recipients));
        EXPECT_TRUE(message->SetSmsText(text));
        EXPECT_TRUE(message->SetSentFlags());
        EXPECT_TRUE(message->SetTimes(time));
        EXPECT_TRUE(message->SaveChanges());
        return message->GetEntryId();
    }

    static void Call(std::u16string number, CallDirection direction, FileTime start, bool connected = true, bool roaming = false)
    {
        CallLogEntry entry;
        entry.startTime = start;
        entry.endTime = FileTime { start.ticks + 60 * FileTimeTicksPerSecond };
        entry.direction = direction;
        entry.outgoing = direction == CallDirection::Outgoing;
        entry.connected = connected;
        entry.roaming = roaming;
        if (!number.empty())
            entry.number = std::move(number);
        EXPECT_TRUE(AppendCallLogEntry(MapPath(ProgramFolder() + u"\\messages.db"), entry));
    }

    // The stored message's read flag; nothing when it is gone.
    static std::optional<bool> IsRead(const MAPIRow& entry)
    {
        std::unique_ptr<MessageSession> session;
        if (!MapiLogon(session))
            return std::nullopt;
        auto message = OpenMessageByEntryId(session.get(), entry);
        if (!message)
            return std::nullopt;
        return message->IsRead();
    }
};

// A contact row with one mobile number, held by the list when one is given.
inline ContactListItem* MakeContact(SmartListControl* list, std::u16string name, std::u16string number, ContactOid oid = 7)
{
    auto* row = new ContactListItem(list);
    row->oid = oid;
    row->firstLine = name;
    row->detailHeader = name;
    row->SetSortKey(name);
    row->phones.push_back({ std::move(number), ContactProperty::MobilePhone });
    if (list)
        list->AddItem(row);
    return row;
}

// The whole program window, with the conversation a tapped row opens.
class ConversationScreenTest : public ProgramTest {
protected:
    SMSPanel& Panel() { return *m_window->SmsPanel(); }
    SmsSmartListControl& Conversation() { return *Panel().ConversationList(); }

    // Opens the conversation as a tapped row does and waits for its history.
    void OpenConversation(ContactListItem* contact)
    {
        m_window->OpenSmsPanel(m_handle, contact, contact->phones.front().number, contact->phones.front().propertyId);
        ASSERT_TRUE(Panel().WaitForLoader(5000));
        Pump();
        UpdateWindow(m_handle);
        Pump();
    }

    std::vector<SMSMessage*> Bubbles()
    {
        std::vector<SMSMessage*> bubbles;
        SmartListControl::RowLock lock(Conversation());
        for (IListItem* row : Conversation().AllItems())
            bubbles.push_back(static_cast<SMSMessage*>(row));
        return bubbles;
    }
};

// A plain list standing in for the contact list the counters count into.
class CountedTestList final : public ICountedContactList {
public:
    CountedTestList() : m_list(WindowHandle {}, u"contactlist") { }

    SmartListControl& Rows() override { return m_list; }
    ContactListItem* FindByPhoneNumber(std::u16string_view number) override
    {
        for (IListItem* row : m_list.AllItems()) {
            auto* contact = dynamic_cast<ContactListItem*>(row);
            if (contact && contact->MatchesPhoneNumber(number))
                return contact;
        }
        return nullptr;
    }
    uint64_t LastCallTime() const override { return lastCallTime; }
    void SetLastCallTime(uint64_t time) override { lastCallTime = time; }
    void RowsChanged() override { ++changes; }

    ContactListItem* Add(std::u16string name, std::u16string number, ContactOid oid = 7)
    {
        return MakeContact(&m_list, std::move(name), std::move(number), oid);
    }
    // The rows of senders and callers who are no contact.
    std::vector<ContactListItem*> SenderRows()
    {
        std::vector<ContactListItem*> rows;
        for (IListItem* row : m_list.AllItems()) {
            if (auto* sender = dynamic_cast<SmsContactListItem*>(row))
                rows.push_back(sender);
        }
        return rows;
    }

    uint64_t lastCallTime { 0 };
    int changes { 0 };

private:
    SmartListControl m_list;
};

// The counters of one row as a short text: "sms 3 unread 1 calls 2 new 0".
inline std::string Counts(const ContactListItem& row)
{
    return "sms " + std::to_string(row.SmsCount()) + " unread " + std::to_string(row.UnreadCount()) + " calls "
        + std::to_string(row.callCount) + " new " + std::to_string(row.newCallCount);
}

}
