#include "messaging/SmsCounters.h"

#include "contacts/ContactListItem.h"
#include "contacts/SmsContactListItem.h"
#include "mapi/MAPIFolder.h"
#include "mapi/MAPIMessage.h"
#include "mapi/MAPIMsgStore.h"
#include "mapi/MAPISession.h"
#include "platform/messaging/CallLog.h"
#include "platform/messaging/MessageProperties.h"
#include "platform/messaging/MessageSession.h"
#include "theme/UserSettings.h"
#include "toolkit/list/SmartListControl.h"

namespace nimbrel {

namespace {

std::string EntryIdKey(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

CountedSms ReadMessage(MAPIMessage& message, const std::vector<uint8_t>& entryId, const MAPIRow* tableRow = nullptr)
{
    CountedSms counted;
    counted.entryId = EntryIdKey(entryId);
    // A pass has the sender and the read flag from the folder's table already,
    // which spares two reads of every message.
    if (tableRow && !tableRow->senderAddress.empty()) {
        counted.sender = tableRow->senderAddress;
        counted.read = (tableRow->messageFlags & msgflags::Read) != 0;
    } else {
        counted.sender = message.GetSenderAddress();
        counted.read = message.IsRead();
    }
    counted.senderName = message.GetSenderName();
    counted.subject = message.GetSubject();
    FileTime time;
    // A message without a time counts as the oldest, never as the end of a pass.
    if (message.GetTime(time))
        counted.time = time;
    return counted;
}

template<typename Each>
void ForEachContactRow(SmartListControl& rows, Each each)
{
    for (IListItem* row : rows.AllItems()) {
        if (auto* contact = dynamic_cast<ContactListItem*>(row))
            each(*contact);
    }
}

}

bool CallsIncludedInCounts()
{
    return GetUserSettings().GetBool(u"include_call_in_log", true);
}

bool SmsCounters::ReadInbox(std::vector<CountedSms>& messages, uint64_t& lastSmsTime)
{
    std::unique_ptr<MessageSession> session;
    if (!MapiLogon(session))
        return false;
    std::unique_ptr<MAPIMsgStore> store = OpenMsgStoreByName(session.get(), u"SMS");
    if (!store)
        return false;
    std::unique_ptr<MAPIFolder> inbox = store->OpenFolder(tags::InboxEntryId);
    std::vector<MAPIRow> rows;
    if (inbox)
        inbox->GetContentsRows(rows);
    messages.reserve(rows.size());
    bool first = true;
    for (const MAPIRow& row : rows) {
        // A message deleted since the table was read is passed over.
        std::unique_ptr<MAPIMessage> message = inbox->OpenMessage(row);
        if (!message)
            continue;
        if (first) {
            FileTime changed;
            if (message->GetLastModificationTime(changed))
                lastSmsTime = static_cast<uint64_t>(changed.ticks);
            first = false;
        }
        messages.push_back(ReadMessage(*message, row.entryId, &row));
    }
    return true;
}

SmsCounters::CallPass SmsCounters::ReadCalls(uint64_t cutOff)
{
    CallPass pass;
    if (!CallsIncludedInCounts())
        return pass;
    CallLogHandle log = 0;
    if (PhoneOpenCallLog(&log) < 0)
        return pass;
    pass.read = true;
    bool first = true;
    CallLogEntry entry;
    while (PhoneGetCallLogEntry(log, &entry) == results::Ok) {
        const auto start = static_cast<uint64_t>(entry.startTime.ticks);
        if (first) {
            pass.newest = start;
            first = false;
        }
        if (entry.direction == CallDirection::Outgoing)
            continue;
        // The first incoming or missed call not newer than the cut-off ends the reading.
        if (start <= cutOff)
            break;
        pass.calls.push_back({ entry.number.value_or(std::u16string()), entry.startTime, false });
    }
    PhoneCloseCallLog(log);
    return pass;
}

void SmsCounters::CountSms(ICountedContactList& list, const CountedSms& message)
{
    ContactListItem* row = list.FindByPhoneNumber(message.sender);
    if (row) {
        row->SetSmsCount(row->SmsCount() + 1);
        if (!message.read)
            row->SetUnreadCount(row->UnreadCount() + 1);
    } else {
        auto* added = new SmsContactListItem(&list.Rows(), message.senderName, message.sender, message.read);
        list.Rows().AddItem(added);
        row = added;
    }
    const auto time = static_cast<uint64_t>(message.time.ticks);
    if (time >= row->LastEventTime()) {
        row->SetLastEventTime(time);
        row->lastEventKind = 0;
        row->lastSmsText = message.subject;
    }
}

bool SmsCounters::CountCallLogEntry(ICountedContactList& list, const CountedCall& call)
{
    const auto start = static_cast<uint64_t>(call.start.ticks);
    if (start <= list.LastCallTime())
        return false;
    ContactListItem* row = list.FindByPhoneNumber(call.number);
    if (row) {
        ++row->callCount;
    } else {
        auto* added = new SmsContactListItem(&list.Rows(), call.number, call.number, false);
        added->SetUnreadCount(0);
        added->SetSmsCount(0);
        added->callCount = 1;
        list.Rows().AddItem(added);
        row = added;
    }
    ++row->newCallCount;
    if (start >= row->LastEventTime()) {
        row->SetLastEventTime(start);
        row->lastEventKind = 1;
    }
    return true;
}

void SmsCounters::ApplyCalls(ICountedContactList& list, const CallPass& pass)
{
    if (!pass.read)
        return;
    for (const CountedCall& call : pass.calls) {
        if (!CountCallLogEntry(list, call))
            break;
    }
    list.SetLastCallTime(pass.newest);
}

void SmsCounters::ApplyInbox(ICountedContactList& list, const std::vector<CountedSms>& messages)
{
    ForEachContactRow(list.Rows(), [](ContactListItem& row) {
        row.SetSmsCount(0);
        row.SetUnreadCount(0);
    });
    m_counted.clear();
    for (const CountedSms& message : messages) {
        // The same message twice in one table counts once.
        if (!m_counted.insert(message.entryId).second)
            continue;
        CountSms(list, message);
    }
}

void SmsCounters::CallPassLocked(ICountedContactList& list)
{
    uint64_t cutOff = 0;
    {
        SmartListControl::RowLock lock(list.Rows());
        cutOff = list.LastCallTime();
    }
    const CallPass pass = ReadCalls(cutOff);
    SmartListControl::RowLock lock(list.Rows());
    ApplyCalls(list, pass);
}

void SmsCounters::RecountSmsAndCalls(ICountedContactList& list)
{
    std::lock_guard pass(m_passLock);
    std::vector<CountedSms> messages;
    uint64_t lastSmsTime = 0;
    const bool haveStore = ReadInbox(messages, lastSmsTime);
    const CallPass calls = ReadCalls(0);
    {
        SmartListControl::RowLock lock(list.Rows());
        ForEachContactRow(list.Rows(), [](ContactListItem& row) {
            row.callCount = 0;
            row.newCallCount = 0;
        });
        list.SetLastCallTime(0);
        ApplyInbox(list, messages);
        if (haveStore)
            list.SetLastSmsTime(lastSmsTime);
        ApplyCalls(list, calls);
        // Calls counted from now on are the new ones.
        ForEachContactRow(list.Rows(), [](ContactListItem& row) { row.newCallCount = 0; });
    }
    list.RowsChanged();
}

void SmsCounters::CountInboxSms(ICountedContactList& list)
{
    std::lock_guard pass(m_passLock);
    std::vector<CountedSms> messages;
    uint64_t lastSmsTime = 0;
    if (!ReadInbox(messages, lastSmsTime))
        return;
    {
        SmartListControl::RowLock lock(list.Rows());
        ApplyInbox(list, messages);
        list.SetLastSmsTime(lastSmsTime);
    }
    CallPassLocked(list);
    list.RowsChanged();
}

void SmsCounters::ReadCallLog(ICountedContactList& list)
{
    std::lock_guard pass(m_passLock);
    CallPassLocked(list);
    list.RowsChanged();
}

bool SmsCounters::CountSmsMessage(ICountedContactList* list, MAPIMessage& message)
{
    std::lock_guard pass(m_passLock);
    const CountedSms counted = ReadMessage(message, message.GetEntryId().entryId);
    if (!counted.entryId.empty() && !m_counted.insert(counted.entryId).second)
        return false;
    if (list) {
        SmartListControl::RowLock lock(list->Rows());
        CountSms(*list, counted);
    }
    return true;
}

bool SmsCounters::IsCounted(std::string_view entryId)
{
    std::lock_guard pass(m_passLock);
    return m_counted.contains(std::string(entryId));
}

}
