// The program's calls and phone pad: the pages' call hooks place calls and
// open the number-editing dialog, and type-to-filter spells names with the
// main pad's key table.

#include "app/ContactWindow.h"

#include "phone/PlaceCallAction.h"
#include "phone/PhoneCallEditPanel.h"
#include "phone/PhonePad.h"
#include "platform/window/Trace.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactListHooks.h"
#include "screens/PhonePadKeys.h"
#include "toolkit/Window.h"

namespace nimbrel {

void ContactWindow::TogglePhonePad(WindowHandle)
{
    if (m_phonePad)
        m_phonePad->ToggleVisible();
}

void ContactWindow::PlaceCall(WindowHandle window, const std::u16string& number, const std::u16string& name)
{
    PlaceCallAction(window, number, name).Execute(0, 0, 0);
}

void ContactWindow::EditNumberBeforeCall(ContactListItem& contact, const PhoneEntry& number)
{
    TraceLine("calledit", number.number);
    OpenPhoneCallEditPanel(GetMainWindowHandle(), m_contactContainer, &contact, number);
}

std::shared_ptr<const PhonePadKeys> ContactWindow::PhonePadKeyTable() const
{
    if (!m_phonePad)
        return nullptr;
    std::shared_ptr<const PhonePadKeys> table = m_phonePad->KeyTable();
    // Before the pad's first layout the list falls back to the settings' table.
    return table && table->KeyCount() > 0 ? table : nullptr;
}

void ContactWindow::InstallPhoneHooks()
{
    ContactListHooks hooks = GetContactListHooks();
    hooks.call = [this](WindowHandle window, const std::u16string& number, const std::u16string& name) {
        PlaceCall(window, number, name);
    };
    hooks.editCallNumber = [this](WindowHandle, ContactListItem& contact, const PhoneEntry& number) {
        EditNumberBeforeCall(contact, number);
    };
    hooks.phonePadKeys = [this] { return PhonePadKeyTable(); };
    // The conversation screen's "Call Number" entries reach `hooks.call` too.
    SetContactListHooks(std::move(hooks));
}

}
