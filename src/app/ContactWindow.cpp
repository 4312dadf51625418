#include "app/ContactWindow.h"

#include "app/AppMessages.h"
#include "app/OptionsPanel.h"
#include "contacts/PoomApplication.h"
#include "core/DiagnosticLog.h"
#include "core/TextRoutines.h"
#include "mapi/MAPISession.h"
#include "messaging/ContactListCounting.h"
#include "messaging/SMSPanel.h"
#include "messaging/SmsCounters.h"
#include "messaging/SmsSending.h"
#include "phone/PhonePad.h"
#include "platform/files/FileSystem.h"
#include "platform/files/SystemInfo.h"
#include "platform/ipc/SharedMemory.h"
#include "platform/ipc/SmsBufferRecord.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/SmsBufferExchange.h"
#include "platform/registry/Registry.h"
#include "platform/system/Plugin.h"
#include "platform/system/Programs.h"
#include "platform/threads/WorkerThread.h"
#include "platform/window/Shell.h"
#include "platform/window/Trace.h"
#include "platform/window/WindowSystem.h"
#include "contacts/ContactEditorOpener.h"
#include "contacts/ContactListItem.h"
#include "screens/AddContactDialog.h"
#include "screens/EditContactDialog.h"
#include "screens/ContactCommands.h"
#include "screens/ContactListHooks.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactDetailPanel.h"
#include "screens/ContactSmartListControl.h"
#include "screens/ContactStoreChanges.h"
#include "screens/GestureControl.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/Panel.h"
#include "toolkit/WindowProc.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace nimbrel {

ContactWindow* ContactWindowInstance = nullptr;

namespace {

constexpr std::u16string_view InvalidArgumentText = u"Invalid command line argument: ";
constexpr std::u16string_view PhoneStatePath = u"System\\State\\Phone";
constexpr std::u16string_view BatteryStatePath = u"System\\State\\Battery";
constexpr const char* ContactsApplicationVariable = "NIMBREL_CONTACTS_APP";

// The registered name of each switch's message, as a second start hands it over.
std::u16string_view SwitchMessageName(CommandLineSwitch commandSwitch)
{
    switch (commandSwitch) {
    case CommandLineSwitch::Sms:
        return u"g_nblGoToSms";
    case CommandLineSwitch::Favorites:
        return u"g_nblGoToFavorite";
    case CommandLineSwitch::Dialpad:
        return u"g_nblGoToDialpad";
    case CommandLineSwitch::Contacts:
        return u"g_nblGoToContacts";
    default:
        return {};
    }
}

}

CommandLineSwitch ParseCommandLine(std::u16string_view commandLine)
{
    if (commandLine.empty())
        return CommandLineSwitch::None;
    std::vector<std::u16string> pieces;
    SplitString(commandLine, u" -", pieces);
    if (pieces.size() >= 2)
        return CommandLineSwitch::Invalid;
    if (pieces.empty())
        return CommandLineSwitch::None;
    const std::u16string& piece = pieces.front();
    if (piece == u"-sms")
        return CommandLineSwitch::Sms;
    if (piece == u"-favorites")
        return CommandLineSwitch::Favorites;
    if (piece == u"-dialpad")
        return CommandLineSwitch::Dialpad;
    if (piece == u"-contacts")
        return CommandLineSwitch::Contacts;
    return CommandLineSwitch::None;
}

MessageId SwitchMessage(CommandLineSwitch commandSwitch)
{
    switch (commandSwitch) {
    case CommandLineSwitch::Sms:
        return GoToSmsMessageId();
    case CommandLineSwitch::Favorites:
        return GoToFavoriteMessageId();
    case CommandLineSwitch::Dialpad:
        return GoToDialpadMessageId();
    case CommandLineSwitch::Contacts:
        return GoToContactsMessageId();
    default:
        return 0;
    }
}

ContactWindow::ContactWindow(std::u16string_view name)
    : Window(name)
    , m_counters(std::make_shared<SmsCounters>())
    , m_countingLink(std::make_shared<CountingLink>())
{
}

ContactWindow::~ContactWindow()
{
    for (uint64_t watch : m_watches)
        RegistryCloseNotification(watch);
    m_watches.clear();
    StopWorkers(2000);
    // A refresh that outlived the wait can no longer reach the list.
    std::lock_guard lock(m_countingLink->mutex);
    m_countingLink->list = nullptr;
    if (GetContactScreenHost() == this)
        SetContactScreenHost(nullptr);
    if (ContactWindowInstance == this)
        ContactWindowInstance = nullptr;
    // The buffer and its lock go with the program that made them.
    m_smsBuffer.reset();
}

intptr_t ContactWindow::OnMessage(MessageId message, uintptr_t wParam, intptr_t)
{
    const WindowHandle window = Handle();
    if (message == RefreshSmsCounterMessageId()) {
        RefreshUnreadSmsCount();
        return 0;
    }
    if (message == RefreshPhoneCallLogMessageId()) {
        StartCounterRefresh(&SmsCounters::ReadCallLog);
        return 0;
    }
    if (message == GoToSmsMessageId()) {
        m_navigator.ShowSmsContacts(true);
        return 0;
    }
    if (message == GoToFavoriteMessageId()) {
        m_navigator.ShowFavoriteContacts(true);
        return 0;
    }
    if (message == GoToContactsMessageId()) {
        m_navigator.ShowAllContacts();
        if (m_phonePad && m_phonePad->IsVisible())
            TogglePhonePad(window);
        return 0;
    }
    if (message == GoToDialpadMessageId()) {
        m_navigator.ShowContactList(false);
        if (!m_phonePad || !m_phonePad->IsVisible())
            TogglePhonePad(window);
        return 0;
    }
    if (message == NewSmsMessageId()) {
        HandleNewSms();
        return 0;
    }
    if (IsContactStoreMessage(message)) {
        HandleContactNotification(message, static_cast<ContactOid>(wParam));
        // Noticed, not consumed: the window procedure goes on with it.
        return -1;
    }
    if (message == RepaintWholeWindowMessageId()) {
        // The watched value travels in the parameters; it is never a rectangle.
        InvalidateRect(window, nullptr);
        return 0;
    }
    return -1;
}

void ContactWindow::HandleArguments(std::u16string_view commandLine)
{
    const CommandLineSwitch commandSwitch = ParseCommandLine(commandLine);
    if (commandSwitch == CommandLineSwitch::Invalid) {
        // Shown by the process that got the argument, also while it hands over.
        MessageBox(Handle(), std::u16string(InvalidArgumentText) + std::u16string(commandLine), u"Error", MB_OK);
        return;
    }
    if (commandSwitch == CommandLineSwitch::None)
        return;
    // A second start has no window of its own: the switch goes to the running one.
    if (Handle())
        PostMessage(Handle(), SwitchMessage(commandSwitch), 0, 0);
    else
        PostToRunningInstance(SwitchMessageName(commandSwitch), 0, 0);
}

void ContactWindow::BuildUi()
{
    const WindowHandle window = Handle();
    SetContactScreenHost(this);
    InstallCardHooks();
    // The store's change notifications come to this window; without a store the list stays empty.
    if (!StartPoom(window))
        LogMessage(u"The contacts store could not be opened.");

    auto phonePad = std::make_unique<nimbrel::PhonePad>(window, u"phonepad");
    m_phonePad = phonePad.get();
    auto container = std::make_unique<ContactContainerPanel>(window, u"contactcontainer", std::move(phonePad));
    // The loading thread's filters may be reading the pad's key table while a layout replaces it.
    m_phonePad->SetKeyTableGuard(container->ContactList());
    std::unique_ptr<ContactDetailPanel> card = CreateContactCard();
    std::unique_ptr<Panel> sms = CreateSmsScreen();
    auto gesture = std::make_unique<GestureControl>(window, u"gesture");
    m_contactContainer = container.get();
    m_contactCard = card.get();
    m_smsScreen = sms.get();
    m_gesture = gesture.get();
    // Child 0 is the top-most: the gesture layer sees every press and release first.
    AddChild(std::move(gesture));
    AddChild(std::move(card));
    AddChild(std::move(container));
    AddChild(std::move(sms));
    ConnectSmsScreens();

    InstallPhoneHooks();

    ReadUnreadSmsCount();
    // After the registry's count is read: the first session of the program
    // sets that count from the store.
    MapiLogon(m_messagesHeldOpen);
    m_contactContainer->StartLoading();
    BroadcastTransitionStart(window);
    BroadcastTransitionEnd(window);
    RegisterSmsInterception();
    CreateSmsBuffer();
    WatchSystemState();
}

std::unique_ptr<ContactDetailPanel> ContactWindow::CreateContactCard()
{
    auto card = std::make_unique<ContactDetailPanel>(Handle(), u"contactdetail");
    card->SetVisible(false);
    return card;
}

std::unique_ptr<Panel> ContactWindow::CreateSmsScreen()
{
    auto sms = std::make_unique<SMSPanel>(Handle(), u"smspanel");
    sms->SetVisible(false);
    return sms;
}

SMSPanel* ContactWindow::SmsPanel() const
{
    return dynamic_cast<SMSPanel*>(m_smsScreen);
}

void ContactWindow::ReadUnreadSmsCount()
{
    if (std::optional<uint32_t> count = RegistryGetDWORD(RegistryRoot::CurrentUser, UnreadSmsKey, UnreadSmsValue))
        m_unreadSmsCount = static_cast<int>(*count);
}

std::u16string ContactWindow::InterceptionPluginPath()
{
    return ProgramFolder() + u"\\smsintercept.so";
}

void ContactWindow::RegisterSmsInterception()
{
    if (RegistryGetDWORD(RegistryRoot::LocalMachine, SmsRulesKey, SmsRuleValue))
        return;
    // Only the program folder's own plug-in, by its full path; a missing one
    // leaves incoming SMS unannounced until a later start finds it.
    CallPluginExport(InterceptionPluginPath(), "DllRegisterServer");
}

void ContactWindow::CreateSmsBuffer()
{
    if (m_smsBufferTried)
        return;
    m_smsBufferTried = true;
    // Whatever waits from an earlier run is counted by the start-up pass.
    TakeQueuedSms();
    std::string problem;
    m_smsBuffer = SmsBufferHost::Create(SmsBufferName, &problem);
    // Another user took a name first: it is never used, and a new SMS reaches the
    // program through the queue its announcer then leaves in the registry.
    if (!m_smsBuffer)
        DebugOutput(std::string_view("nimbrel: " + problem + "; new SMS reach the program through the registry instead"));
}

const uint8_t* ContactWindow::SmsBufferView() const
{
    return m_smsBuffer ? m_smsBuffer->Buffer().Data() : nullptr;
}

void ContactWindow::WatchSystemState()
{
    const WindowHandle window = Handle();
    const MessageId repaint = RepaintWholeWindowMessageId();
    m_watches.push_back(RegistryNotifyWindow(RegistryRoot::CurrentUser, UnreadSmsKey, UnreadSmsValue, window, RefreshSmsCounterMessageId(), 0));
    m_watches.push_back(RegistryNotifyWindow(RegistryRoot::LocalMachine, PhoneStatePath, SignalStrengthValue, window, repaint, 0));
    m_watches.push_back(RegistryNotifyWindow(RegistryRoot::LocalMachine, PhoneStatePath, ActiveCallCountValue, window, RefreshPhoneCallLogMessageId(), 0));
    m_watches.push_back(RegistryNotifyWindow(RegistryRoot::LocalMachine, BatteryStatePath, BatteryMainValue, window, repaint, 0));
    std::erase(m_watches, 0);
}

void ContactWindow::HandleContactNotification(MessageId message, ContactOid oid)
{
    ContactSmartListControl* list = m_contactContainer ? m_contactContainer->ContactList() : nullptr;
    if (!list)
        return;
    if (ApplyContactStoreChange(*list, message, oid) == ContactStoreChange::Changed)
        RefreshVisibleCard(*list);
    if (IsTraceEnabled())
        TraceLine("contacts", std::to_string(list->ContactCount()));
}

void ContactWindow::RefreshVisibleCard(ContactSmartListControl& list)
{
    if (!m_contactCard || !m_contactCard->IsVisible() || !m_contactCard->Contact())
        return;
    // The list's row of the contact, when it holds one; else the row the card has.
    ListItemRef row;
    {
        SmartListControl::RowLock lock(list);
        row = ListItemRef(list.FindByOid(m_contactCard->ShownOid()));
    }
    m_contactCard->SetContact(row ? static_cast<ContactListItem*>(row.Get()) : m_contactCard->Contact());
    InvalidateRect(Handle(), nullptr);
}

namespace {

// How long the exit gives a send under way.
constexpr uint32_t SmsSendExitWaitMilliseconds = 1000;

}

bool ContactWindow::StopWorkers(uint32_t milliseconds)
{
    // Real time: a headless run's clock stands still while threads are waited for.
    const auto start = std::chrono::steady_clock::now();
    auto left = [&] {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        return static_cast<uint32_t>(std::max<int64_t>(0, int64_t(milliseconds) - spent));
    };
    bool ended = !m_contactContainer || m_contactContainer->StopLoading(milliseconds);
    ended = m_refreshThreads.Wait(left()) && ended;
    if (SMSPanel* panel = SmsPanel())
        ended = panel->WaitForLoader(left()) && ended;
    // A send under way gets a moment to file its copy; one hung in the phone is not waited for.
    WaitForSmsSends(std::min(left(), SmsSendExitWaitMilliseconds));
    // Actions started on threads of their own run to their end too.
    return WaitForWorkerThreads(left()) && ended;
}

void ContactWindow::ShowContactList(WindowHandle, bool animate)
{
    m_navigator.ShowContactList(animate);
}

void ContactWindow::ShowSmsContacts(WindowHandle, bool force)
{
    m_navigator.ShowSmsContacts(force);
}

void ContactWindow::ShowFavoriteContacts(WindowHandle, bool force)
{
    m_navigator.ShowFavoriteContacts(force);
}

void ContactWindow::ShowAllContacts(WindowHandle)
{
    m_navigator.ShowAllContacts();
}

void ContactWindow::OpenSmsPanel(WindowHandle, IListItem* item, const std::u16string& number, uint32_t numberProperty)
{
    if (!dynamic_cast<ContactListItem*>(item))
        return;
    TraceLine("sms", number);
    // Held while the SMS page shows it: a row made for a typed number belongs to no list.
    m_smsContact = ListItemRef(item);
    m_navigator.OpenSmsPanel(item, number, numberProperty);
}

void ContactWindow::InstallCardHooks()
{
    ContactListHooks hooks;
    // A call and the call dialog are traced here; InstallPhoneHooks replaces both with the real ones.
    hooks.call = [](WindowHandle, const std::u16string& number, const std::u16string&) {
        TraceLine("call", number);
        LogMessage(u"Call %s", number);
    };
    hooks.editCallNumber = [](WindowHandle, ContactListItem&, const PhoneEntry& phone) {
        TraceLine("calledit", phone.number);
        LogMessage(u"Edit before calling %s", phone.number);
    };
    hooks.sendSms = [](WindowHandle window, const std::u16string& number) { SmsNumberAction(window, number).Execute(0, 0, 0); };
    // The new-contact row (no number) opens the editor on a new contact; a typed number goes to the add-number dialog.
    hooks.addContact = [](WindowHandle window, const std::u16string& number) {
        if (number.empty())
            OpenNewContactEditor(window);
        else
            AddContactAction(number).Execute(0, 0, 0);
    };
    SetContactListHooks(std::move(hooks));
    InstallContactEditor();
    ContactCardHooks cardHooks;
    cardHooks.openEditor = [](ContactListItem& contact, SmartListControl* list, WindowHandle window) { contact.Open(list, window); };
    SetContactCardHooks(std::move(cardHooks));
}

void ContactWindow::OpenContactDetail(WindowHandle, IListItem* item)
{
    m_navigator.OpenContactDetail(item);
}

void ContactWindow::ToggleFilterMenu(WindowHandle)
{
    m_navigator.ToggleFilterMenu();
}

void ContactWindow::OpenOptions(WindowHandle)
{
    OptionsPanel::Open(Handle());
}

bool ContactWindow::LaunchSystemContacts()
{
    const std::vector<std::string> command = ConfiguredCommand(ContactsApplicationVariable);
    if (command.empty()) {
        LogMessage(u"No contacts application is configured.");
        return false;
    }
    return LaunchProgram(command);
}

bool ContactWindow::IsPageActive(WindowHandle window) const
{
    const Panel* active = FindActivePanel(window);
    return active && (active == m_contactContainer || active == m_contactCard || active == m_smsScreen);
}

}
