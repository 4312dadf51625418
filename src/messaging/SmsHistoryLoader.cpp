/*
 * Builds one contact's conversation by merging two mail folders and the call log, newest first.
 * LoadSmsHistory logs on and reads both folders' rows, then HistoryWalk::Peek keeps one opened
 * message per folder. The newer one is taken, its bubble goes to the sink, and calls are read
 * until one is no newer than it. Messages open only as the walk reaches them, so a full
 * conversation leaves older ones untouched. The sink and the notification can each end the walk
 * early.
 */
#include "messaging/SmsHistoryLoader.h"

#include "contacts/ContactListItem.h"
#include "mapi/MAPIFolder.h"
#include "mapi/MAPIMessage.h"
#include "mapi/MAPIMsgStore.h"
#include "mapi/MAPISession.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/MessagingRegistry.h"
#include "platform/registry/Registry.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/ProgressNotification.h"
#include "toolkit/list/SmartListControl.h"

#include <optional>
#include <vector>

namespace nimbrel {

namespace {

constexpr size_t AccountNameLimit = 255;

// The newest message of one folder that the walk has not taken yet.
struct Head {
    FileTime time;
    // The contact's bubble, or none for a message of someone else.
    std::unique_ptr<SMSMessage> bubble;
};

// One folder walked from its newest message (the last row) towards its oldest.
struct Side {
    // Null when the store or the folder did not open; Peek then finds nothing on this side.
    std::unique_ptr<MAPIFolder> folder;
    std::vector<MAPIRow> rows;
    // Index of the next row to open, counting down; -1 means none is left.
    int64_t position { -1 };
    // Filled by Peek and emptied by the merge step that takes it. While it is set, Peek opens
    // nothing more on this side.
    std::optional<Head> head;
    bool sent { false };
};

// Keeps references and a plain pointer, so the contact, the list and the notification must outlive
// the walk.
class HistoryWalk {
public:
    HistoryWalk(ContactListItem& contact, SmartListControl* bubbleList, ProgressNotification& notification)
        : m_contact(contact)
        , m_bubbleList(bubbleList)
        , m_notification(notification)
    {
    }

    // Opens messages from the side's newest untaken row until one opens; false when none is left.
    bool Peek(Side& side)
    {
        while (!side.head && side.position >= 0 && side.folder) {
            // The index is used before it drops, so a row that fails to open is not tried again:
            // three rows are opened as 2, 1, 0 and leave the position at -1.
            const MAPIRow& row = side.rows[static_cast<size_t>(side.position--)];
            m_notification.done.fetch_add(1, std::memory_order_relaxed);
            std::unique_ptr<MAPIMessage> message = side.folder->OpenMessage(row);
            if (!message)
                continue;
            Head head;
            FileTime time;
            if (message->GetTime(time))
                head.time = time;
            // A message of someone else still becomes a head, without a bubble, because its time
            // decides how far the call log is read in that step.
            if (Matches(side, row, *message))
                head.bubble = std::make_unique<SMSMessage>(m_bubbleList, &m_contact, *message, row, side.sent);
            side.head = std::move(head);
        }
        return side.head.has_value();
    }

private:
    bool Matches(const Side& side, const MAPIRow& row, MAPIMessage& message)
    {
        if (!side.sent)
            return BelongsToContact(m_contact, row.senderAddress);
        // One matching recipient is enough, so a message sent to several people belongs to the
        // history of each. Recipients that cannot be read count as no match.
        std::vector<MAPIRecipient> recipients;
        if (!message.GetRecipients(recipients))
            return false;
        for (const MAPIRecipient& recipient : recipients) {
            if (BelongsToContact(m_contact, recipient.address))
                return true;
        }
        return false;
    }

    ContactListItem& m_contact;
    SmartListControl* m_bubbleList;
    ProgressNotification& m_notification;
};

void ReadFolder(MAPIMsgStore* store, PropTag tag, Side& side)
{
    if (!store)
        return;
    side.folder = store->OpenFolder(tag);
    if (side.folder)
        side.folder->GetContentsRows(side.rows);
    // An empty or unopened folder gives 0 - 1 = -1, which Peek takes as exhausted; the signed cast
    // keeps the subtraction from wrapping.
    side.position = static_cast<int64_t>(side.rows.size()) - 1;
}

}

int ListHistorySink::RowCount()
{
    return m_list.GetItemCount();
}

// The list takes over the raw pointer. This sink refuses no bubble, so only the size, the end of
// the folders or the notification stops its load.
bool ListHistorySink::AddAtTop(std::unique_ptr<SMSMessage> bubble)
{
    m_list.AddItemAtTop(bubble.release());
    return true;
}

SmsHistorySettings ReadSmsHistorySettings(const ContactListItem& contact)
{
    SmsHistorySettings settings;
    if (SmartListControl* owner = contact.Owner())
        settings.historySize = owner->GetInt(u"item.sms.history.size", -1);
    else
        settings.historySize = GetSettingsStore().GetInt({}, u"contactlist", u"*", u"item.sms.history.size");
    settings.includeCalls = GetUserSettings().GetBool(u"include_call_in_log", true);
    return settings;
}

std::u16string SmsAccountName()
{
    using namespace messagingregistry;
    std::optional<std::u16string> name = RegistryGetString(AccountRoot, AccountKey, AccountName);
    if (!name || name->empty())
        return u"SMS";
    // Counted in UTF-16 units: a name of 300 keeps its first 255.
    if (name->size() > AccountNameLimit)
        name->resize(AccountNameLimit);
    return *name;
}

std::u16string CallBubbleText(const CallLogEntry& entry)
{
    std::u16string text;
    switch (entry.direction) {
    case CallDirection::Missed:
        text = u"Missed Call";
        break;
    case CallDirection::Incoming:
        text = u"Incoming Call";
        break;
    case CallDirection::Outgoing:
        text = entry.connected ? u"Call" : u"Failed Call";
        break;
    }
    if (entry.roaming)
        text += u" (Roaming)";
    return text;
}

void LoadSmsHistory(const ContactListItem& contactRow, SmartListControl* bubbleList, ISmsHistorySink& sink,
    ProgressNotification& notification, const SmsHistorySettings& settings)
{
    // Bubbles hold the contact to count its reads; the load itself never changes it.
    ContactListItem& contact = const_cast<ContactListItem&>(contactRow);
    // Locals are destroyed in reverse, so the folders go before the store, and the store before
    // the session it was opened through.
    std::unique_ptr<MessageSession> session;
    std::unique_ptr<MAPIMsgStore> store;
    if (MapiLogon(session))
        store = OpenMsgStoreByName(session.get(), SmsAccountName());
    Side inbox;
    Side sent;
    sent.sent = true;
    ReadFolder(store.get(), tags::InboxEntryId, inbox);
    ReadFolder(store.get(), tags::SentMailEntryId, sent);
    notification.total = static_cast<int32_t>(inbox.rows.size() + sent.rows.size());
    notification.done = 0;

    // Zero stands for no open log. The inner loop and closeCallLog both test it, so the log is
    // closed once and later steps skip it.
    CallLogHandle callLog = 0;
    if (settings.includeCalls && PhoneOpenCallLog(&callLog) < 0)
        callLog = 0;
    auto closeCallLog = [&] {
        if (callLog)
            PhoneCloseCallLog(callLog);
        callLog = 0;
    };

    HistoryWalk walk(contact, bubbleList, notification);
    for (;;) {
        // Checked only between steps, so calls can carry the list past the size: 19 rows, a size
        // of 20, then one message and three calls end at 23.
        if (sink.RowCount() >= settings.historySize)
            break;
        if (notification.Report(sink.RowCount()) == -1)
            break;
        const bool inboxLeft = walk.Peek(inbox);
        const bool sentLeft = walk.Peek(sent);
        if (!inboxLeft && !sentLeft)
            break;
        // The newer of the two heads; the Inbox first on a tie.
        Side& side = inboxLeft && (!sentLeft || inbox.head->time.ticks >= sent.head->time.ticks) ? inbox : sent;
        Head head = std::move(*side.head);
        // A moved-from optional still counts as filled; without the reset Peek would keep the
        // emptied head and this side would never advance.
        side.head.reset();
        if (head.bubble && !sink.AddAtTop(std::move(head.bubble)))
            break;

        // The contact's calls newer than this message join behind it, and the
        // first call that is not newer ends the reading for this step.
        bool stop = false;
        while (callLog && !stop) {
            CallLogEntry entry;
            // Every result but Ok, the end of the log included, closes the log for the rest of the
            // load.
            if (PhoneGetCallLogEntry(callLog, &entry) != results::Ok) {
                closeCallLog();
                break;
            }
            if (BelongsToContact(contact, entry.number.value_or(std::u16string()))) {
                auto call = std::make_unique<SMSMessage>(bubbleList);
                call->SetText(CallBubbleText(entry));
                call->SetCall(true);
                call->SetSent(entry.outgoing);
                call->SetTime(entry.startTime);
                if (!sink.AddAtTop(std::move(call)) || notification.Report(sink.RowCount()) == -1)
                    stop = true;
            }
            // The entry is used up by now, and the next step reads the one after it. For a message
            // at 100 and calls at 130, 110, 90 and 80, this step takes the first three.
            if (entry.startTime.ticks <= head.time.ticks)
                break;
        }
        if (stop)
            break;
    }
    closeCallLog();
    notification.Report(notification.total);
}

}
