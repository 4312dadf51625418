/*
 * Passes what the user does on the contact list to handlers set from outside, and supplies a
 * default where a handler is empty. The handlers live in one object shared by the whole program,
 * and the Hook functions look them up at the moment of the call, so a replacement takes effect
 * with the next action. A fallback row's action goes through the same functions.
 */
#include "screens/ContactListHooks.h"

#include "contacts/ContactListItem.h"
#include "core/DiagnosticLog.h"
#include "screens/ContactScreenHost.h"
#include "screens/PhonePadKeys.h"

namespace nimbrel {

namespace {

ContactListHooks& ListHooks()
{
    // Built on first use, so it is ready whatever the order in which other static objects are
    // made.
    static ContactListHooks hooks;
    return hooks;
}

}

void SetContactListHooks(ContactListHooks hooks)
{
    // Replaces the whole set: a hook left empty in the new one goes back to its default, even if
    // it was filled before.
    ListHooks() = std::move(hooks);
}

const ContactListHooks& GetContactListHooks()
{
    // A reference to the live set, which changes with the next SetContactListHooks; copy it to
    // keep a fixed state.
    return ListHooks();
}

void HookOpenContact(WindowHandle window, IListItem* row)
{
    // Calling an empty std::function throws, hence the test before each call.
    if (ListHooks().openContact)
        ListHooks().openContact(window, row);
    else
        OpenContactDetail(window, row);
}

void HookOpenConversation(WindowHandle window, IListItem* row, const PhoneEntry& number)
{
    if (ListHooks().openConversation)
        ListHooks().openConversation(window, row, number);
    else
        OpenSmsPanel(window, row, number.number, number.propertyId);
}

void HookCall(WindowHandle window, const std::u16string& number, const std::u16string& name)
{
    if (ListHooks().call)
        ListHooks().call(window, number, name);
    else
        LogMessage(u"Placing calls is not available yet (%s).", number);
}

void HookSendSms(WindowHandle window, const std::u16string& number)
{
    if (ListHooks().sendSms)
        ListHooks().sendSms(window, number);
    else
        LogMessage(u"Writing SMS is not available yet (%s).", number);
}

void HookAddContact(WindowHandle window, const std::u16string& number)
{
    if (ListHooks().addContact)
        ListHooks().addContact(window, number);
    else
        LogMessage(u"Adding contacts is not available yet (%s).", number);
}

void HookEditCallNumber(WindowHandle window, ContactListItem& row, const PhoneEntry& number)
{
    if (ListHooks().editCallNumber)
        ListHooks().editCallNumber(window, row, number);
    else
        LogMessage(u"The call dialog is not available yet (%s).", number.number);
}

std::shared_ptr<const PhonePadKeys> HookPhonePadKeys()
{
    if (ListHooks().phonePadKeys) {
        // A hook that returns null counts as having no keys, and the default answers instead.
        if (std::shared_ptr<const PhonePadKeys> keys = ListHooks().phonePadKeys())
            return keys;
    }
    return CurrentPhonePadKeys();
}

FallbackRowAction::FallbackRowAction(WindowHandle window, Kind kind)
    : m_window(window)
    , m_kind(kind)
{
}

// Touches no member once the hook is called, since its changes to the list may take this action
// away too.
void FallbackRowAction::Execute(intptr_t, intptr_t, intptr_t)
{
    // The hook may change the list's rows: it works on a copy of the number.
    const std::u16string number = m_number;
    switch (m_kind) {
    case Kind::Call:
        HookCall(m_window, number, {});
        break;
    case Kind::Sms:
        HookSendSms(m_window, number);
        break;
    case Kind::AddContact:
        HookAddContact(m_window, number);
        break;
    }
}

}
