/*
 * Carries out what the user can do with a contact: view, edit, mark as favourite, delete, call,
 * write an SMS or a mail. The actions bound to a card ask it for its contact or id only when they
 * execute, so they act on whatever the card shows by then; the call, SMS and mail actions work on
 * data they hold themselves. The viewer, the mail composer and the classic SMS program are started
 * from configured commands, while the editor is reached through one set of hooks shared by the
 * whole process. Row fields may be touched by other threads, hence the short row locks, and
 * references keep rows alive across longer calls.
 */
#include "screens/ContactCommands.h"

#include "contacts/ContactListItem.h"
#include "contacts/SmsContactListItem.h"
#include "core/DiagnosticLog.h"
#include "platform/contacts/ContactStore.h"
#include "platform/files/Clock.h"
#include "platform/files/TextEncoding.h"
#include "platform/system/Programs.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactDetailPanel.h"
#include "screens/ContactListHooks.h"
#include "screens/ContactSmartListControl.h"
#include "screens/ContactPictureActions.h"
#include "screens/ContactScreenHost.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/ConfirmDialog.h"
#include "toolkit/MenuNode.h"
#include "toolkit/PictureControl.h"
#include "toolkit/Window.h"
#include "toolkit/WindowProc.h"
#include "toolkit/animation/ScreenTransitions.h"
#include "toolkit/list/SmartListControl.h"

#include <optional>

namespace nimbrel {

namespace {

// How long the screen stays faded after the mail composer was started.
constexpr uint32_t MailPauseMilliseconds = 2000;

// Built on first use, so the hooks can be installed at any point of start-up without depending on
// the order of static initialisation.
ContactCardHooks& CardHooks()
{
    static ContactCardHooks hooks;
    return hooks;
}

// The favourite flag of a row, read under its list's lock.
bool LockedFavorite(ContactListItem& row)
{
    // Optional because a row without an owning list has no lock to take. The flag is copied into
    // the return value before the lock is released.
    std::optional<SmartListControl::RowLock> lock;
    if (SmartListControl* owner = row.Owner())
        lock.emplace(*owner);
    return row.favorite;
}

// Tells whether a display name would break a recipient as plain text: in "Lee, Ann" the comma
// would read as a separator between two recipients.
bool NeedsQuoting(std::u16string_view name)
{
    return name.find_first_of(u",;<>\"\\") != std::u16string_view::npos;
}

// Says in a box that the program a button starts is not set up (the text
// of the global key, from the language file); the screen stays as it is.
void ShowProgramMissing(WindowHandle owner, std::u16string_view textKey)
{
    const SettingsStore& store = GetSettingsStore();
    MessageBox(owner, store.GetGlobalText(textKey), store.GetGlobalText(u"noprogram.caption.text"), MB_OK | MB_ICONEXCLAMATION);
}

// The contact list of the main contact page, which owns the contact rows.
SmartListControl* MainContactList()
{
    ContactContainerPanel* page = HostMainContactScreen();
    return page ? page->ContactList() : nullptr;
}

}

// Replaces the whole set, so a hook left empty in the new one is gone as well; editing a contact
// then only writes a log message.
void SetContactCardHooks(ContactCardHooks hooks)
{
    CardHooks() = std::move(hooks);
}

const ContactCardHooks& GetContactCardHooks()
{
    return CardHooks();
}

// The number is an argument of its own, and an empty one still follows "-to" as an empty string.
std::vector<std::string> ClassicSmsArguments(std::u16string_view number)
{
    return { "-service", "SMS", "-to", ToUtf8(number) };
}

// Joins name and address with no space between them: Ann Lee gives Ann Lee<address>, Lee, Ann
// gives "Lee, Ann"<address>, and an empty name leaves just <address>.
std::u16string MailRecipient(std::u16string_view name, std::u16string_view address)
{
    std::u16string recipient;
    if (NeedsQuoting(name)) {
        recipient += u'"';
        for (char16_t c : name) {
            // Without the backslash a quote inside the name would end the quoted part early.
            if (c == u'"' || c == u'\\')
                recipient += u'\\';
            recipient += c;
        }
        recipient += u'"';
    } else {
        recipient += name;
    }
    recipient += u'<';
    recipient += address;
    recipient += u'>';
    return recipient;
}

// The entries reflect the card at the moment of the call, so a menu kept after the favourite flag
// or the picture changes would show the wrong names. A card without a contact gets "setfavorite".
std::unique_ptr<MenuNode> BuildContactMenu(ContactDetailPanel& card)
{
    ContactListItem* record = card.Contact();
    const bool favorite = record && LockedFavorite(*record);
    const bool hasPicture = card.Picture()->GetImage() != nullptr;
    auto root = std::make_unique<MenuNode>(u"contact.menu");
    root->Add(u"viewcontact", std::make_unique<ViewContactAction>(card));
    root->Add(u"editcontact", std::make_unique<EditContactAction>(card));
    // Both picture entries run the same command: it asks before removing a shown picture.
    root->Add(hasPicture ? u"removepicture" : u"setpicture", std::make_unique<SetPictureAction>(card));
    root->Add(favorite ? u"removefavorite" : u"setfavorite", std::make_unique<FavoriteToggleAction>(card));
    // RemoveContactAction deletes without asking, so it is reachable here only through the
    // confirmation that wraps it.
    root->Add(u"removecontact",
        std::make_unique<ConfirmAction>(&card, u"delete.contact", std::make_unique<RemoveContactAction>(card), u""));
    root->Add(u"cancel");
    return root;
}

void MoveToBackAction::Execute(intptr_t, intptr_t, intptr_t)
{
    ShowContactList(m_card.OwnerWindow(), true);
}

void ShowContactMenuAction::Execute(intptr_t, intptr_t, intptr_t)
{
    m_card.ShowContactMenu();
}

void MoveToNoteAction::Execute(intptr_t, intptr_t, intptr_t)
{
    m_card.OpenNote();
}

void EditContactAction::Execute(intptr_t, intptr_t, intptr_t)
{
    ContactListItem* record = m_card.Contact();
    if (!record)
        return;
    // The card keeps the row alive across the editor and the refresh.
    ListItemRef hold(record);
    if (CardHooks().openEditor)
        CardHooks().openEditor(*record, MainContactList(), m_card.OwnerWindow());
    else
        LogMessage(u"The contact editor is not available yet.");
    m_card.SetContact(record);
}

void ViewContactAction::Execute(intptr_t, intptr_t, intptr_t)
{
    // The item is fetched only to make sure the contact still exists, before anything on the
    // screen changes.
    std::shared_ptr<ContactStore> store = ContactDetailPanel::Store();
    if (!store || !store->GetItem(m_card.ShownOid()))
        return;
    const WindowHandle window = m_card.OwnerWindow();
    FadeWindowToColor(window);
    Window* owner = FindWindowObject(window);
    // The task bar comes back before the viewer opens.
    if (owner)
        ApplyFullScreen(*owner, false);
    std::vector<std::string> command = ConfiguredCommand(ContactViewerVariable);
    if (!command.empty()) {
        // The contact id goes last, in decimal, after the configured arguments: id 42 is passed as
        // "42".
        command.push_back(std::to_string(m_card.ShownOid()));
        if (LaunchProgram(command))
            return;
    }
    // Nothing took over the screen: it must not stay faded and windowed.
    LogMessage(u"No contact viewer could be started.");
    // Returns to the user's own setting, since the window may not have been full screen before.
    if (owner)
        ApplyFullScreen(*owner, GetUserSettings().IsFullScreen());
    InvalidateRect(window, nullptr);
}

void FavoriteToggleAction::Execute(intptr_t, intptr_t, intptr_t)
{
    ContactListItem* record = m_card.Contact();
    std::shared_ptr<ContactStore> store = ContactDetailPanel::Store();
    if (!record || !store)
        return;
    ListItemRef hold(record);
    record->SetFavorite(!LockedFavorite(*record), *store);
    // Read from the row again, so the strip shows the flag the row ended up with, not the one
    // asked for.
    m_card.FavoriteStrip()->SetShowPictureBackground(LockedFavorite(*record));
    RunFadeTransition(m_card.OwnerWindow());
}

void RemoveContactAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (std::shared_ptr<ContactStore> store = ContactDetailPanel::Store()) {
        if (std::unique_ptr<ContactItem> item = store->GetItem(m_card.ShownOid()))
            item->Delete();
    }
    // Also when the contact had gone already.
    ShowContactList(m_card.OwnerWindow(), true);
}

void CallAction::Execute(intptr_t, intptr_t, intptr_t)
{
    HookCall(m_owner, m_number, m_name);
}

void SMSAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (GetUserSettings().GetBool(u"use_classic_sms", false)) {
        PhoneEntry number;
        if (m_contact) {
            // The lock ends with this block, so it is not held while the program is looked up and
            // started.
            std::optional<SmartListControl::RowLock> lock;
            if (SmartListControl* owner = m_contact->Owner())
                lock.emplace(*owner);
            number = m_contact->GetSmsNumber();
        }
        std::vector<std::string> command = ConfiguredCommand(ClassicSmsVariable);
        // Checked before the arguments are added; afterwards the list would never be empty and
        // "-service" would be taken for the program.
        if (command.empty()) {
            ShowProgramMissing(m_owner, u"nosmsprogram.text");
            return;
        }
        const std::vector<std::string> arguments = ClassicSmsArguments(number.number);
        command.insert(command.end(), arguments.begin(), arguments.end());
        LaunchProgram(command);
        return;
    }
    ListItemRef hold(m_contact);
    OpenSmsPanel(m_owner, m_contact, m_phone.number, m_phone.propertyId);
}

void MailAction::Execute(intptr_t, intptr_t, intptr_t)
{
    const WindowHandle owner = m_owner;
    std::vector<std::string> command = ConfiguredCommand(MailComposerVariable);
    if (command.empty()) {
        ShowProgramMissing(owner, u"nomailprogram.text");
        return;
    }
    command.push_back(ToUtf8(MailRecipient(m_name, m_address)));
    // The screen gives way only to a composer that was started.
    if (!LaunchProgram(command)) {
        LogMessage(u"The mail program could not be started.");
        return;
    }
    FadeWindowToColor(owner);
    // Blocks the calling thread, so the contact list appears only after the pause.
    Sleep(MailPauseMilliseconds);
    ShowContactList(owner, true);
}

void EditBeforeCallAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (!m_contact)
        return;
    ListItemRef hold(m_contact);
    HookEditCallNumber(GetMainWindowHandle(), *m_contact, m_phone);
}

void SmsNumberAction::Execute(intptr_t, intptr_t, intptr_t)
{
    // Held only while it is handed over: a screen that shows it takes a reference of its own.
    ListItemRef row(new SmsContactListItem(MainContactList(), m_number, m_number, false));
    auto* contact = static_cast<ContactListItem*>(row.Get());
    // Taken from the row rather than from m_number, because the panel also needs the property id
    // that goes with the number.
    const PhoneEntry number = contact->GetSmsNumber();
    OpenSmsPanel(m_owner, contact, number.number, number.propertyId);
}

}
