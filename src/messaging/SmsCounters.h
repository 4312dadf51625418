#pragma once

#include "platform/files/FileTime.h"
#include "platform/messaging/EntryId.h"
#include "toolkit/list/IListItem.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nimbrel {

class ContactListItem;
class MAPIMessage;
class SmartListControl;
struct FolderTally;

// What the counters need of the contact list they count into.
class ICountedContactList {
public:
    virtual ~ICountedContactList() = default;
    // The list itself: its lock, its rows, and AddItem for the rows of
    // senders and callers who are no contact.
    virtual SmartListControl& Rows() = 0;
    // The row whose numbers tie to the number, or null. Under the list's lock.
    virtual ContactListItem* FindByPhoneNumber(std::u16string_view number) = 0;
    // The start time of the newest call counted (a file time; 0 after a
    // recount). Under the list's lock.
    virtual uint64_t LastCallTime() const = 0;
    virtual void SetLastCallTime(uint64_t time) = 0;
    // The last change of the first Inbox message a pass read (local file time).
    virtual void SetLastSmsTime(uint64_t) { }
    // After a pass, without the lock: the list sorts and filters its rows
    // again and asks for a repaint.
    virtual void RowsChanged() = 0;
};

// One received SMS as the counters read it.
struct CountedSms {
    std::string entryId;
    std::u16string sender;
    std::u16string senderName;
    std::u16string subject;
    FileTime time; // 0 when the message has none
    bool read { false };
};

// One call of the call log as the counters read it.
struct CountedCall {
    std::u16string number;
    FileTime start;
    bool outgoing { false };
};

// The SMS and call counters of the contact rows: how many SMS each contact
// sent (and how many of them are unread), how many calls came from it (and
// how many since start-up), and its newest SMS or call. Senders and callers
// who are no contact get a row of their own.
//
// Passes run on the contact loading thread, on the refresh threads and (one
// message at a time) on the user interface thread. One lock serialises
// them; each reads the store and the call log without the list's lock and
// applies its result under it. A pass reads the Inbox summed up per sender
// by the store, never message by message. Every Inbox message is counted
// once: a message counted on its own is remembered by its entry id until the
// next pass recounts the Inbox, and a pass recounts it from zero.
class SmsCounters {
public:
    // The full recount of the loading thread: every counter from zero, the
    // Inbox, then every call; no call counts as new afterwards.
    void RecountSmsAndCalls(ICountedContactList& list);
    // The unread-SMS refresh: the SMS counters from zero over the whole Inbox,
    // then a call pass. Without an SMS store nothing changes.
    void CountInboxSms(ICountedContactList& list);
    // The call-log refresh: the calls newer than the newest counted, then the
    // list is sorted again (also when the call log cannot be read or is off).
    void ReadCallLog(ICountedContactList& list);
    // One incoming SMS, on the user interface thread: counted at once whatever
    // its time (into the list when there is one); false when this message was
    // counted already.
    bool CountSmsMessage(ICountedContactList* list, MAPIMessage& message);

    // Whether a message, by its entry id, is among those counted.
    bool IsCounted(std::string_view entryId);

private:
    struct CallPass {
        bool read { false };
        std::vector<CountedCall> calls;
        uint64_t newest { 0 };
    };

    // The Inbox as a pass read it; the store stays open for the texts read after the counting.
    struct InboxRead;
    // A row whose last event a pass set to an SMS, whose text follows.
    struct LastText {
        ListItemRef row;
        int64_t sequence { 0 };
    };

    // Reads the Inbox of the store "SMS" summed up per sender; false without the store.
    static bool ReadInbox(InboxRead& read);
    // Reads the texts of the rows' last SMS, without the list's lock, then sets them under it.
    static void SetLastTexts(ICountedContactList& list, InboxRead& read, const std::vector<LastText>& texts);
    // Reads the call log newest first down to the first incoming or missed
    // call not newer than the cut-off.
    static CallPass ReadCalls(uint64_t cutOff);
    // Under the list's lock.
    static void CountSms(ICountedContactList& list, const CountedSms& message);
    static bool CountCallLogEntry(ICountedContactList& list, const CountedCall& call);
    static void ApplyCalls(ICountedContactList& list, const CallPass& pass);
    std::vector<LastText> ApplyInbox(ICountedContactList& list, const FolderTally& tally);
    void CallPassLocked(ICountedContactList& list);
    // Under the pass lock.
    bool IsCountedLocked(std::string_view entryId) const;

    std::mutex m_passLock;
    // The Inbox messages the last pass counted, by their rows in its database
    // (a fraction of the memory their entry ids would take) ...
    std::vector<int64_t> m_countedRows;
    DatabaseUid m_countedDatabase {};
    // ... and the entry ids of those counted one at a time since.
    std::unordered_set<std::string> m_countedSingly;
};

// The user setting "include_call_in_log" (on unless set to something else than "1").
bool CallsIncludedInCounts();

}
