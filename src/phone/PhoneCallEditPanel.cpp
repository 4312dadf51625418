#include "phone/PhoneCallEditPanel.h"

#include "contacts/ContactListItem.h"
#include "phone/PlaceCallAction.h"
#include "phone/PhonePad.h"
#include "platform/window/WindowSystem.h"
#include "toolkit/Label.h"
#include "toolkit/TextInputControl.h"
#include "toolkit/Window.h"
#include "toolkit/animation/ScreenTransitions.h"
#include "toolkit/list/SmartListControl.h"

namespace nimbrel {

namespace {

// What the number box takes from a key that reaches the dialog: printable
// characters and the backspace character.
bool TypesIntoNumber(char16_t character)
{
    if (character == 8)
        return true;
    return character >= 0x20 && character != 0x7F && !(character >= 0x80 && character < 0xA0);
}

bool HasPhoneNumbers(const ContactListItem& contact)
{
    if (SmartListControl* owner = contact.Owner()) {
        SmartListControl::RowLock lock(*owner);
        return !contact.phones.empty();
    }
    return !contact.phones.empty();
}

}

PhoneCallEditPanel::PhoneCallEditPanel(Panel*, WindowHandle ownerWindow, std::u16string_view name)
    : SimpleDialog(ownerWindow, name)
{
    m_phonePad = Add<PhonePad>(ownerWindow, u"phonecalleditpanel.phonepad");
    m_numberBox = Add<TextInputControl>(ownerWindow, u"phonecalleditpanel.numberedit");
    m_numberBox->SetShowSipOnFocus(false);
    m_buttonBackground = Add<Label>(ownerWindow, u"phonecalleditpanel.button.bg");
}

PhoneCallEditPanel::~PhoneCallEditPanel()
{
    // Editing ends before the box goes, so the focus returns to the window
    // and the next tap on the screen underneath is not spent taking it back.
    if (m_numberBox)
        m_numberBox->SetEditing(false);
}

Rect PhoneCallEditPanel::OnKey(int virtualKey, char16_t character)
{
    // Typed straight into the box: handing it to the focused window again would
    // bring it back here while the window itself has the focus.
    if (virtualKey == 0 && TypesIntoNumber(character)) {
        m_numberBox->BeginEdit();
        SendMessage(m_numberBox->EditWindow(), WM_CHAR, character, 1);
    }
    return HandledKeyRect;
}

void PhoneCallEditPanel::OnOk(intptr_t, intptr_t, intptr_t)
{
    const std::u16string number = m_numberBox->GetText();
    FadeWindowToColor(GetMainWindowHandle());
    MakePhoneCall(number, std::nullopt);
    Close();
}

PhoneCallEditPanel* OpenPhoneCallEditPanel(WindowHandle ownerWindow, Panel* ownerPage, ContactListItem* contact, PhoneEntry entry)
{
    if (!contact || !HasPhoneNumbers(*contact))
        return nullptr;
    // The row stays while the dialog opens, whatever the loading thread does meanwhile.
    ListItemRef hold(contact);
    auto dialog = std::make_unique<PhoneCallEditPanel>(ownerPage, ownerWindow, u"phonecalledit");
    dialog->NumberBox()->SetText(entry.number);
    PhoneCallEditPanel* shown = SimpleDialog::Show(std::move(dialog));
    if (shown)
        shown->NumberBox()->BeginEdit();
    return shown;
}

}
