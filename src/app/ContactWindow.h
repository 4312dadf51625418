#pragma once

#include "app/CounterRefresh.h"
#include "app/ViewNavigator.h"
#include "platform/contacts/ContactProperties.h"
#include "screens/ContactScreenHost.h"
#include "toolkit/list/IListItem.h"
#include "toolkit/Window.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nimbrel {

class ContactContainerPanel;
class ContactDetailPanel;
class ContactListCounting;
class ContactListItem;
class ContactSmartListControl;
class PhonePad;
class PhonePadKeys;
struct PhoneEntry;
struct CountingLink;
class GestureControl;
class ICountedContactList;
class MessageSession;
class Panel;
class SMSPanel;
class SmsBufferHost;
struct SmsBufferRecord;
class SmsCounters;

// The program's one top-level window ("contact"). Its pages, from the top:
// the gesture layer, the contact card, the contact list page and the SMS
// screen; exactly one page is visible at a time. It builds them when it is
// created, hands the command line's switch to itself (or to the instance
// that already runs), answers the program's registered messages and hosts
// the contact screens (navigation, the unread count, the options dialog).
//
// The card and the SMS screen are built by `CreateContactCard` and
// `CreateSmsScreen`; `OpenSmsPanel` is where a contact row opens the
// conversation. `TogglePhonePad` slides the contact page's phone
// pad in or out, and the pages' call hooks (ContactListHooks) place calls or
// open the number-editing call dialog.
class ContactWindow : public Window, public IContactScreenHost {
public:
    explicit ContactWindow(std::u16string_view name = u"contact");
    ~ContactWindow() override;

    intptr_t OnMessage(MessageId message, uintptr_t wParam, intptr_t lParam) override;
    // Posts the switch's message to this window, or to the running instance's
    // window while a second start hands over; a wrong command line shows an
    // error box and posts nothing.
    void HandleArguments(std::u16string_view commandLine) override;
    // Builds the pages and starts the services; runs once, from the creation message.
    void BuildUi() override;

    // The pages; null before BuildUi.
    ContactContainerPanel* ContactContainer() const { return m_contactContainer; }
    ContactDetailPanel* ContactCard() const { return m_contactCard; }
    Panel* SmsScreen() const { return m_smsScreen; }
    GestureControl* Gesture() const { return m_gesture; }
    // The contact list page's phone pad; null before BuildUi.
    nimbrel::PhonePad* PhonePad() const { return m_phonePad; }

    int UnreadSmsCount() const override { return m_unreadSmsCount.load(); }
    void SetUnreadSmsCount(int count) { m_unreadSmsCount = count; }
    void AdjustUnreadSmsCount(int delta) override;
    // Reads the registry's unread count; when it differs from the one kept,
    // keeps it and starts an SMS recount.
    void RefreshUnreadSmsCount();
    // The conversation screen; null before BuildUi (or when it is another page).
    SMSPanel* SmsPanel() const;
    // The SMS and call counters of the contact list.
    SmsCounters& Counters() { return *m_counters; }
    CounterRefreshThreads& RefreshThreads() { return m_refreshThreads; }
    // The "SmsBuffer" bytes (null when they could not be mapped).
    const uint8_t* SmsBufferView() const;
    // Makes "SmsBuffer" (its used bytes cleared) and its lock, once. Called as soon as
    // this process is the running instance: an announcer that reaches the instance
    // channel must find the buffer too.
    void CreateSmsBuffer();
    ViewNavigator& Navigator() { return m_navigator; }

    // Asks every worker of the window to stop and waits for them, at most the
    // given milliseconds in all; true when none runs any more.
    bool StopWorkers(uint32_t milliseconds);

    // IContactScreenHost
    void ShowContactList(WindowHandle window, bool animate) override;
    void ShowSmsContacts(WindowHandle window, bool force) override;
    void ShowFavoriteContacts(WindowHandle window, bool force) override;
    void ShowAllContacts(WindowHandle window) override;
    void OpenSmsPanel(WindowHandle window, IListItem* item, const std::u16string& number, uint32_t numberProperty) override;
    void OpenContactDetail(WindowHandle window, IListItem* item) override;
    void ToggleFilterMenu(WindowHandle window) override;
    void TogglePhonePad(WindowHandle window) override;
    void OpenOptions(WindowHandle window) override;
    bool LaunchSystemContacts() override;
    ContactContainerPanel* MainContactScreen() const override { return m_contactContainer; }
    bool IsPageActive(WindowHandle window) const override;

    // Where the SMS interception plug-in lives: "smsintercept.so" in the program folder.
    static std::u16string InterceptionPluginPath();

protected:
    // The page "contactdetail" and the page "smspanel", hidden.
    virtual std::unique_ptr<ContactDetailPanel> CreateContactCard();
    virtual std::unique_ptr<Panel> CreateSmsScreen();
    // The contact list the counters count into; null while there is none to count.
    virtual ICountedContactList* CountedContactList();

private:
    // Places a call at once (fade, call, pause, back to the list).
    void PlaceCall(WindowHandle window, const std::u16string& number, const std::u16string& name);
    // The number-editing call dialog for one of the contact's numbers.
    void EditNumberBeforeCall(ContactListItem& contact, const PhoneEntry& number);
    // The main pad's key table; null before its first layout.
    std::shared_ptr<const PhonePadKeys> PhonePadKeyTable() const;
    // The pages' call hooks and the list's key table come from here.
    void InstallPhoneHooks();
    // Ties the counters to the contact list (its loading thread's recount and
    // the refreshes) and gives the conversation screen its hooks.
    void ConnectSmsScreens();
    // "NimbrelNewSMS": the interception left a new SMS in "SmsBuffer"; then
    // every SMS whose announcement the program did not take in time.
    void HandleNewSms();
    // One announced SMS: counted, shown in its open conversation; true when it
    // is new to the window (each is handled once however often it is announced).
    bool HandleArrivedSms(const SmsBufferRecord& record);
    // The SMS queued for the program because it did not take them in time; true when any was new.
    bool TakeQueuedAnnouncements();
    // What a new SMS does to the window once: the SMS view, the raise, the scroll.
    void ShowArrivedSms();
    // Starts a refresh thread running the pass on the counted list (while it lives).
    void StartCounterRefresh(void (SmsCounters::*pass)(ICountedContactList&));
    // Fills the contact list's hooks for the pages still to come.
    void InstallCardHooks();
    // The store's item notifications: a contact created or changed is read
    // again into the list, a deleted one leaves it.
    void HandleContactNotification(MessageId message, ContactOid oid);
    // Shows the visible card's contact again after the store changed it.
    void RefreshVisibleCard(ContactSmartListControl& list);
    void ReadUnreadSmsCount();
    void RegisterSmsInterception();
    void WatchSystemState();

    std::unique_ptr<SmsBufferHost> m_smsBuffer;
    bool m_smsBufferTried { false };
    // The entry ids of the SMS announced while this window ran.
    std::unordered_set<std::string> m_announcedSms;
    // Read by the badge on the user interface thread, changed by conversations.
    std::atomic<int> m_unreadSmsCount { 0 };
    std::shared_ptr<SmsCounters> m_counters;
    // The contact list as the counters see it; null before BuildUi.
    std::unique_ptr<ContactListCounting> m_countedList;
    // Ties the refresh threads to the counted list; cut when the window goes.
    std::shared_ptr<CountingLink> m_countingLink;
    // Pages, owned through the window's child list.
    ContactContainerPanel* m_contactContainer { nullptr };
    // The contact page's phone pad, owned by that page; null before BuildUi.
    nimbrel::PhonePad* m_phonePad { nullptr };
    ContactDetailPanel* m_contactCard { nullptr };
    // The contact the SMS page shows, held while it shows it.
    ListItemRef m_smsContact;
    Panel* m_smsScreen { nullptr };
    GestureControl* m_gesture { nullptr };
    std::vector<uint64_t> m_watches;
    ViewNavigator m_navigator { *this };
    // A session held open while the window lives and never used: with it the
    // messaging store's log stays set up between the many short sessions of
    // the program, which would otherwise each fold the log into the store and
    // build it up again.
    std::unique_ptr<MessageSession> m_messagesHeldOpen;
    // Last, so the refresh threads end before anything they reach goes.
    CounterRefreshThreads m_refreshThreads;
};

// The one ContactWindow, set once at start-up; null before and after.
extern ContactWindow* ContactWindowInstance;

// The switch a command line holds: one of the four, none (an empty line, a
// switch in another letter case, anything unknown) or Invalid (more than one piece).
enum class CommandLineSwitch { None, Sms, Favorites, Dialpad, Contacts, Invalid };
CommandLineSwitch ParseCommandLine(std::u16string_view commandLine);
// The registered message a switch posts; 0 for None and Invalid.
MessageId SwitchMessage(CommandLineSwitch commandSwitch);

// The registry values the program reads and watches.
inline constexpr std::u16string_view UnreadSmsKey = u"System\\State\\Messages\\SMS\\Unread";
inline constexpr std::u16string_view UnreadSmsValue = u"Count";
inline constexpr std::u16string_view ActiveCallCountValue = u"Active Call Count";
inline constexpr std::u16string_view SmsRulesKey = u"\\Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules";
inline constexpr std::u16string_view SmsRuleValue = u"{719758B8-8F90-4585-9242-78E25981ED6B}";

}
