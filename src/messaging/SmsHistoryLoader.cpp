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

#include <algorithm>
#include <optional>
#include <unordered_map>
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

// One folder walked from its newest message towards its oldest, its order
// read as the walk gets there: a conversation of recent messages reads little
// of a large store. Only the contact's messages, found beforehand through the
// store's address index, are opened.
struct Side {
    std::unique_ptr<MAPIFolder> folder;
    // The contact's messages not yet reached, oldest first.
    std::vector<AddressedMessage> contactMessages;
    std::unique_ptr<MessagePositions> positions;
    bool unreadable { false };
    std::optional<Head> head;
    bool sent { false };
    // Once the call log is read to its end, a message of someone else changes
    // nothing more: the walk goes on through the contact's messages alone.
    bool contactOnly { false };

    // The position of the next message of the walk; false at the folder's end.
    bool Next(FolderPosition& position)
    {
        if (contactOnly) {
            if (contactMessages.empty())
                return false;
            position = contactMessages.back().position;
            return true;
        }
        if (!positions && folder && !unreadable) {
            positions = folder->GetPositionsNewestFirst();
            unreadable = !positions;
        }
        return positions && positions->Next(position);
    }
};

class HistoryWalk {
public:
    HistoryWalk(ContactListItem& contact, SmartListControl* bubbleList, ProgressNotification& notification)
        : m_contact(contact)
        , m_bubbleList(bubbleList)
        , m_notification(notification)
    {
    }

    // Takes the side's newest untaken message as its head (skipping one of the
    // contact's that can no longer be opened); false when none is left.
    bool Peek(Side& side)
    {
        FolderPosition position;
        while (!side.head && side.Next(position)) {
            m_notification.done.fetch_add(1, std::memory_order_relaxed);
            Head head;
            head.time = position.time;
            std::vector<AddressedMessage>& mine = side.contactMessages;
            // One removed since the search is passed over.
            while (!mine.empty() && position < mine.back().position)
                mine.pop_back();
            if (!mine.empty() && mine.back().position == position) {
                MAPIRow row;
                row.entryId = std::move(mine.back().entryId);
                mine.pop_back();
                std::unique_ptr<MAPIMessage> message = side.folder->OpenMessage(row);
                if (!message)
                    continue;
                head.bubble = std::make_unique<SMSMessage>(m_bubbleList, &m_contact, *message, row, side.sent);
            }
            side.head = std::move(head);
        }
        return side.head.has_value();
    }

private:
    ContactListItem& m_contact;
    SmartListControl* m_bubbleList;
    ProgressNotification& m_notification;
};

// The folder and the contact's messages in it: Inbox messages by their
// sender, sent copies by any recipient. Returns the messages the folder holds.
int64_t ReadFolder(MAPIMsgStore* store, PropTag tag, Side& side, const ContactListItem& contact)
{
    if (!store)
        return 0;
    side.folder = store->OpenFolder(tag);
    if (!side.folder)
        return 0;
    const MessageAddress address = side.sent ? MessageAddress::Recipients : MessageAddress::Sender;
    side.folder->FindMessagesByAddress(
        address, [&](std::u16string_view number) { return BelongsToContact(contact, number); }, side.contactMessages);
    return side.folder->CountMessages();
}

}

int ListHistorySink::RowCount()
{
    return m_list.GetItemCount();
}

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
    std::unique_ptr<MessageSession> session;
    std::unique_ptr<MAPIMsgStore> store;
    if (MapiLogon(session))
        store = OpenMsgStoreByName(session.get(), SmsAccountName());
    Side inbox;
    Side sent;
    sent.sent = true;
    const int64_t messages = ReadFolder(store.get(), tags::InboxEntryId, inbox, contact)
        + ReadFolder(store.get(), tags::SentMailEntryId, sent, contact);
    notification.total = static_cast<int32_t>(std::min<int64_t>(messages, INT32_MAX));
    notification.done = 0;

    std::optional<CallLogWalk> callLog;
    if (settings.includeCalls && session)
        callLog.emplace(*session);
    // A log holds few numbers many times over: each is matched once.
    std::unordered_map<const std::u16string*, bool> callerMatches;
    auto matchesCaller = [&](const std::u16string* number) {
        auto [known, added] = callerMatches.try_emplace(number, false);
        if (added)
            known->second = BelongsToContact(contact, number ? *number : std::u16string());
        return known->second;
    };

    HistoryWalk walk(contact, bubbleList, notification);
    for (;;) {
        if (!callLog)
            inbox.contactOnly = sent.contactOnly = true;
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
        side.head.reset();
        if (head.bubble && !sink.AddAtTop(std::move(head.bubble)))
            break;

        // The contact's calls newer than this message join behind it, and the
        // first call that is not newer ends the reading for this step.
        bool stop = false;
        while (callLog && !stop) {
            WalkedCall entry;
            if (!callLog->Next(entry)) {
                callLog.reset();
                break;
            }
            if (matchesCaller(entry.number)) {
                CallLogEntry shown;
                shown.direction = entry.direction;
                shown.connected = entry.connected;
                shown.roaming = entry.roaming;
                auto call = std::make_unique<SMSMessage>(bubbleList);
                call->SetText(CallBubbleText(shown));
                call->SetCall(true);
                call->SetSent(entry.outgoing);
                call->SetTime(entry.startTime);
                if (!sink.AddAtTop(std::move(call)) || notification.Report(sink.RowCount()) == -1)
                    stop = true;
            }
            if (entry.startTime.ticks <= head.time.ticks)
                break;
        }
        if (stop)
            break;
    }
    callLog.reset();
    sink.Flush();
    notification.Report(notification.total);
}

}
