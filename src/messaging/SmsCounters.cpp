/*
 * Counts received SMS and calls into the rows of a contact list and notes which event of a row is
 * its newest. A pass holds `m_passLock` throughout, reads the store or call log first, and takes
 * the list's lock only to apply what it read. The texts of the last SMS follow in a second read,
 * once the counting has shown which rows need one. `RowsChanged` comes last, with the list's lock
 * released. What a pass counted stays on record, so that a message arriving on its own is not
 * counted twice.
 */
#include "messaging/SmsCounters.h"

#include "contacts/ContactListItem.h"
#include "contacts/SmsContactListItem.h"
#include "mapi/MAPIFolder.h"
#include "mapi/MAPIMessage.h"
#include "mapi/MAPIMsgStore.h"
#include "mapi/MAPISession.h"
#include "platform/files/TextEncoding.h"
#include "platform/messaging/CallLog.h"
#include "platform/messaging/MessageProperties.h"
#include "platform/messaging/MessageSession.h"
#include "theme/UserSettings.h"
#include "toolkit/list/SmartListControl.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace nimbrel {

namespace {

// Copies the bytes one for one, zeros included, so the id can be a key in a hash set.
std::string EntryIdKey(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

CountedSms ReadMessage(MAPIMessage& message, const std::vector<uint8_t>& entryId)
{
    CountedSms counted;
    counted.entryId = EntryIdKey(entryId);
    counted.sender = message.GetSenderAddress();
    counted.read = message.IsRead();
    counted.senderName = message.GetSenderName();
    counted.subject = message.GetSubject();
    FileTime time;
    // A message without a time counts as the oldest, never as the end of a pass.
    if (message.GetTime(time))
        counted.time = time;
    return counted;
}

// Rows that are no contact rows are skipped. The callers hold the list's lock.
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

// The order of the members matters: they are destroyed in reverse, so the folder goes before its
// store and the store before the session.
struct SmsCounters::InboxRead {
    std::unique_ptr<MessageSession> session;
    std::unique_ptr<MAPIMsgStore> store;
    std::unique_ptr<MAPIFolder> inbox;
    FolderTally tally;
    uint64_t lastSmsTime { 0 };
};

// False means no session or no store. An Inbox that fails to open or to be summed up still gives
// true, with an empty tally, so the SMS counts then fall to zero.
bool SmsCounters::ReadInbox(InboxRead& read)
{
    if (!MapiLogon(read.session))
        return false;
    read.store = OpenMsgStoreByName(read.session.get(), u"SMS");
    if (!read.store)
        return false;
    // An Inbox that cannot be read counts as empty.
    read.inbox = read.store->OpenFolder(tags::InboxEntryId);
    if (!read.inbox || !read.inbox->TallyBySender(read.tally))
        read.tally = FolderTally {};
    // Without a first message, or when the conversion fails, the time stays 0.
    if (read.tally.firstChanged) {
        if (auto local = UtcToLocalFileTime(*read.tally.firstChanged))
            read.lastSmsTime = static_cast<uint64_t>(local->ticks);
    }
    return true;
}

// One query fetches all subjects, and `subjects[i]` belongs to `texts[i]`. If it fails or returns
// another number of subjects, each of these rows gets an empty text, so no older text stays beside
// the new event time.
void SmsCounters::SetLastTexts(ICountedContactList& list, InboxRead& read, const std::vector<LastText>& texts)
{
    if (texts.empty())
        return;
    std::vector<int64_t> sequences;
    sequences.reserve(texts.size());
    for (const LastText& text : texts)
        sequences.push_back(text.sequence);
    std::vector<std::u16string> subjects;
    if (!read.inbox || !read.inbox->ReadSubjects(sequences, subjects) || subjects.size() != texts.size())
        subjects.assign(texts.size(), std::u16string());
    SmartListControl::RowLock lock(list.Rows());
    for (size_t i = 0; i < texts.size(); ++i)
        static_cast<ContactListItem*>(texts[i].row.Get())->lastSmsText = std::move(subjects[i]);
}

// `read` tells a log that is switched off or cannot be opened from an empty one. Example with
// cut-off 100 and entries incoming 130, outgoing 120, incoming 100: `newest` becomes 130, only the
// call at 130 is kept, and the entry at 100 ends the loop.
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
        // Taken from the first entry whatever its direction, so an outgoing call can set it too.
        if (first) {
            pass.newest = start;
            first = false;
        }
        // Tested before the cut-off, so an old outgoing call does not end the reading.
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
        // The new row starts with this message already counted, so no count is raised here;
        // `ApplyInbox` relies on the same.
        auto* added = new SmsContactListItem(&list.Rows(), message.senderName, message.sender, message.read);
        list.Rows().AddItem(added);
        row = added;
    }
    const auto time = static_cast<uint64_t>(message.time.ticks);
    // With equal times the message counted later wins. Kind 0 marks an SMS as the last event, kind
    // 1 a call.
    if (time >= row->LastEventTime()) {
        row->SetLastEventTime(time);
        row->lastEventKind = 0;
        row->lastSmsText = message.subject;
    }
}

bool SmsCounters::CountCallLogEntry(ICountedContactList& list, const CountedCall& call)
{
    const auto start = static_cast<uint64_t>(call.start.ticks);
    // The last call time does not move while a pass is applied, so two calls with the same start
    // are both counted.
    if (start <= list.LastCallTime())
        return false;
    ContactListItem* row = list.FindByPhoneNumber(call.number);
    if (row) {
        ++row->callCount;
    } else {
        auto* added = new SmsContactListItem(&list.Rows(), call.number, call.number, false);
        // A new row starts with one SMS counted; this one comes from a call, so both SMS counts go
        // back to zero.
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

// A log that was not read leaves the last call time as it was, so the next pass still finds those
// calls.
void SmsCounters::ApplyCalls(ICountedContactList& list, const CallPass& pass)
{
    if (!pass.read)
        return;
    for (const CountedCall& call : pass.calls) {
        // Calls come newest first, so after the first one refused the rest are no newer.
        if (!CountCallLogEntry(list, call))
            break;
    }
    // Must follow the loop: `CountCallLogEntry` compares with the old value and would refuse all
    // calls if the new one were set first.
    list.SetLastCallTime(pass.newest);
}

// Needs the list's lock and the pass lock. Returns the rows whose last event is now an SMS; their
// texts are read later, outside the list's lock.
std::vector<SmsCounters::LastText> SmsCounters::ApplyInbox(ICountedContactList& list, const FolderTally& tally)
{
    ForEachContactRow(list.Rows(), [](ContactListItem& row) {
        row.SetSmsCount(0);
        row.SetUnreadCount(0);
    });
    // These rows must be in ascending order, as `IsCountedLocked` searches them by halving.
    m_countedRows = tally.messageRows;
    m_countedDatabase = tally.database;
    m_countedSingly.clear();

    // Message by message, each newer message of a row replaced its last event
    // as long as it was not older than the event the row had before the pass:
    // so the row ends with its newest message when that one is not older.
    struct Newest {
        uint64_t before;
        const SenderTally* sender;
    };
    std::unordered_map<ContactListItem*, Newest> newest;
    auto note = [&](ContactListItem* row, const SenderTally& sender) {
        // Several senders can share a row, such as two numbers of one contact. The first sets
        // `before`, which later ones leave alone; with last times 500 and 700 the second becomes
        // the newest. Equal times are decided by the sequence.
        auto [entry, added] = newest.try_emplace(row, Newest { row->LastEventTime(), &sender });
        const SenderTally& best = *entry->second.sender;
        if (!added && std::pair(sender.lastTime.ticks, sender.lastSequence) > std::pair(best.lastTime.ticks, best.lastSequence))
            entry->second.sender = &sender;
    };
    // Senders come in the order of their first message, so a sender's row is
    // looked up, or made, at the point the message-by-message count did.
    for (const SenderTally& sender : tally.senders) {
        if (sender.messages == 0)
            continue;
        uint32_t messages = sender.messages;
        uint32_t unread = sender.unread;
        const std::u16string number = FromUtf8(sender.sender);
        ContactListItem* row = list.FindByPhoneNumber(number);
        if (!row) {
            auto* added = new SmsContactListItem(&list.Rows(), FromUtf8(sender.firstSenderName), number, sender.firstRead);
            list.Rows().AddItem(added);
            // The new row already holds the first message. With 3 messages, 2 unread and the first
            // unread, 2 and 1 are left to add, which gives 3 and 2.
            --messages;
            unread -= sender.firstRead ? 0 : 1;
            // The sender's own row ties to its number: its later messages count there.
            row = messages > 0 ? list.FindByPhoneNumber(number) : added;
            if (!row)
                row = added;
        }
        row->SetSmsCount(row->SmsCount() + static_cast<int32_t>(messages));
        row->SetUnreadCount(row->UnreadCount() + static_cast<int32_t>(unread));
        note(row, sender);
    }
    std::vector<LastText> texts;
    for (const auto& [row, entry] : newest) {
        const auto time = static_cast<uint64_t>(entry.sender->lastTime.ticks);
        // A newer event stays: an SMS at 700 does not replace a call at 900, and no text is
        // fetched for it.
        if (time >= entry.before) {
            row->SetLastEventTime(time);
            row->lastEventKind = 0;
            texts.push_back({ ListItemRef(row), entry.sender->lastSequence });
        }
    }
    return texts;
}

// The caller holds the pass lock, which keeps other passes from moving the cut-off while the log
// is read without the list's lock.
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
    InboxRead inbox;
    const bool haveStore = ReadInbox(inbox);
    // Cut-off 0 reads the whole log, to match the call counters and last call time reset below.
    const CallPass calls = ReadCalls(0);
    std::vector<LastText> texts;
    {
        SmartListControl::RowLock lock(list.Rows());
        ForEachContactRow(list.Rows(), [](ContactListItem& row) {
            row.callCount = 0;
            row.newCallCount = 0;
        });
        list.SetLastCallTime(0);
        texts = ApplyInbox(list, inbox.tally);
        // Without a store the SMS counts are zero, but the last SMS time keeps its value.
        if (haveStore)
            list.SetLastSmsTime(inbox.lastSmsTime);
        ApplyCalls(list, calls);
        // Calls counted from now on are the new ones.
        ForEachContactRow(list.Rows(), [](ContactListItem& row) { row.newCallCount = 0; });
    }
    // Frees the tally before the next read; `texts` has its own row references and sequences and
    // does not point into it.
    inbox.tally = FolderTally {};
    SetLastTexts(list, inbox, texts);
    list.RowsChanged();
}

void SmsCounters::CountInboxSms(ICountedContactList& list)
{
    std::lock_guard pass(m_passLock);
    InboxRead inbox;
    // Leaves before the list or the record of counted messages is touched.
    if (!ReadInbox(inbox))
        return;
    std::vector<LastText> texts;
    {
        SmartListControl::RowLock lock(list.Rows());
        texts = ApplyInbox(list, inbox.tally);
        list.SetLastSmsTime(inbox.lastSmsTime);
    }
    inbox.tally = FolderTally {};
    SetLastTexts(list, inbox, texts);
    CallPassLocked(list);
    list.RowsChanged();
}

void SmsCounters::ReadCallLog(ICountedContactList& list)
{
    std::lock_guard pass(m_passLock);
    CallPassLocked(list);
    list.RowsChanged();
}

// The entry id is remembered even without a list, so a repeat is refused then too. A message
// without an id cannot be recognised again and is counted each time.
bool SmsCounters::CountSmsMessage(ICountedContactList* list, MAPIMessage& message)
{
    std::lock_guard pass(m_passLock);
    const CountedSms counted = ReadMessage(message, message.GetEntryId().entryId);
    if (!counted.entryId.empty()) {
        if (IsCountedLocked(counted.entryId))
            return false;
        m_countedSingly.insert(counted.entryId);
    }
    if (list) {
        SmartListControl::RowLock lock(list->Rows());
        CountSms(*list, counted);
    }
    return true;
}

bool SmsCounters::IsCounted(std::string_view entryId)
{
    std::lock_guard pass(m_passLock);
    return IsCountedLocked(entryId);
}

bool SmsCounters::IsCountedLocked(std::string_view entryId) const
{
    if (m_countedSingly.contains(std::string(entryId)))
        return true;
    // Row numbers are only unique within one database, so the kind and the database must match
    // before the row is looked up.
    auto id = EntryId::Decode(std::span(reinterpret_cast<const uint8_t*>(entryId.data()), entryId.size()));
    return id && id->kind == EntryKind::Message && id->database == m_countedDatabase
        && std::binary_search(m_countedRows.begin(), m_countedRows.end(), id->row);
}

}
