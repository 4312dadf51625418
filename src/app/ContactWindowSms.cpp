// The main window's part in SMS and calls: the unread count, the counter
// refreshes and the announcement of a new SMS.

#include "app/ContactWindow.h"

#include "contacts/ContactListItem.h"
#include "contacts/ContactPicture.h"
#include "graphics/Image.h"
#include "mapi/MAPIMessage.h"
#include "mapi/MAPISession.h"
#include "messaging/ContactListCounting.h"
#include "messaging/SMSMessage.h"
#include "messaging/SMSPanel.h"
#include "messaging/SmsCounters.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/SmsBufferExchange.h"
#include "platform/registry/Registry.h"
#include "platform/window/Trace.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactListHooks.h"
#include "screens/ContactSmartListControl.h"
#include "theme/UserSettings.h"
#include "toolkit/list/SmartListControl.h"

namespace nimbrel {

void ContactWindow::AdjustUnreadSmsCount(int delta)
{
    m_unreadSmsCount.fetch_add(delta);
    InvalidateRect(Handle(), nullptr);
}

void ContactWindow::RefreshUnreadSmsCount()
{
    // "Count" rises only after an SMS the program did not take was queued for it.
    if (TakeQueuedAnnouncements())
        ShowArrivedSms();
    std::optional<uint32_t> count = RegistryGetDWORD(RegistryRoot::CurrentUser, UnreadSmsKey, UnreadSmsValue);
    if (!count || static_cast<int>(*count) == m_unreadSmsCount.load())
        return;
    m_unreadSmsCount = static_cast<int>(*count);
    InvalidateRect(Handle(), nullptr);
    StartCounterRefresh(&SmsCounters::CountInboxSms);
}

ICountedContactList* ContactWindow::CountedContactList()
{
    return m_countedList.get();
}

void ContactWindow::ConnectSmsScreens()
{
    ContactSmartListControl* contactList = m_contactContainer ? m_contactContainer->ContactList() : nullptr;
    if (contactList)
        m_countedList = std::make_unique<ContactListCounting>(*contactList);
    {
        std::lock_guard lock(m_countingLink->mutex);
        m_countingLink->list = CountedContactList();
    }
    // The loading thread recounts after each stage of filling the list.
    ContactListHooks hooks = GetContactListHooks();
    hooks.recountSmsAndCalls = SmsAndCallRecount(m_counters);
    SetContactListHooks(std::move(hooks));

    if (SMSPanel* panel = SmsPanel()) {
        SmsPanelHooks smsHooks;
        smsHooks.addContact = [](WindowHandle window, const std::u16string& number) { HookAddContact(window, number); };
        smsHooks.call = [](WindowHandle window, const std::u16string& number, const std::u16string& name) {
            HookCall(window, number, name);
        };
        if (contactList) {
            smsHooks.loadPicture = [store = contactList->Store()](const ContactListItem& contact, int width, int height) {
                return LoadContactPicture(store.get(), contact.oid, width, height);
            };
        }
        panel->SetHooks(std::move(smsHooks));
    }
}

void ContactWindow::StartCounterRefresh(void (SmsCounters::*pass)(ICountedContactList&))
{
    const WindowHandle window = Handle();
    m_refreshThreads.Start([counters = m_counters, link = m_countingLink, pass, window] {
        {
            std::lock_guard lock(link->mutex);
            if (link->list)
                ((*counters).*pass)(*link->list);
        }
        PostRepaintRequest(window, nullptr);
    });
}

void ContactWindow::HandleNewSms()
{
    // Taking the record frees the buffer for the next SMS. A record without an
    // entry id, or with one longer than its field, names no message. Without a
    // buffer (another user took its name) every new SMS waits in the queue.
    std::optional<SmsBufferRecord> record = m_smsBuffer ? TakeSmsBufferRecord(m_smsBuffer->Buffer()) : std::nullopt;
    bool arrived = record && !record->entryId.empty() && HandleArrivedSms(*record);
    // Those that came while the program was too busy to take them are told with this message too.
    arrived = TakeQueuedAnnouncements() || arrived;
    if (arrived)
        ShowArrivedSms();
}

bool ContactWindow::TakeQueuedAnnouncements()
{
    bool arrived = false;
    for (const SmsBufferRecord& record : TakeQueuedSms())
        arrived = HandleArrivedSms(record) || arrived;
    return arrived;
}

bool ContactWindow::HandleArrivedSms(const SmsBufferRecord& record)
{
    const std::string key(record.entryId.begin(), record.entryId.end());
    // Announced again, or taken from the queue after the buffer: nothing more to do.
    if (m_announcedSms.contains(key))
        return false;
    std::unique_ptr<MessageSession> session;
    MapiLogon(session);
    MAPIRow row;
    row.SetEntryId(record.entryId);
    std::unique_ptr<MAPIMessage> message = OpenMessageByEntryId(session.get(), row);
    // A message that cannot be opened is neither counted nor shown.
    if (!message)
        return false;
    m_announcedSms.insert(key);

    // A message counted already by a recount of the Inbox is counted once; the
    // open conversation shows it either way (once: a bubble it holds already is
    // not added again).
    if (m_counters->CountSmsMessage(CountedContactList(), *message))
        ++m_unreadSmsCount;
    SMSPanel* panel = SmsPanel();
    ContactListItem* contact = panel ? panel->Contact() : nullptr;
    if (panel && panel->IsVisible() && contact && BelongsToContact(*contact, record.sender)) {
        auto* bubble = new SMSMessage(panel->ConversationList(), contact, *message, message->GetEntryId(), false);
        panel->AppendBubble(bubble);
    }
    return true;
}

void ContactWindow::ShowArrivedSms()
{
    const WindowHandle window = Handle();
    if (m_contactContainer)
        m_contactContainer->ShowView(ContactListView::Sms);
    if (GetUserSettings().GetBool(u"onnewsms_bring_to_front", true)) {
        SetForegroundWindow(window);
        TraceLine("raise");
    }
    InvalidateRect(window, nullptr);
    if (m_contactContainer) {
        if (ContactSmartListControl* list = m_contactContainer->ContactList())
            list->ScrollToTopAnimated();
    }
}

}
