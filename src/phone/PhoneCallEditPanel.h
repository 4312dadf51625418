#pragma once

#include "contacts/PhoneEntry.h"
#include "toolkit/SimpleDialog.h"

#include <string>

namespace nimbrel {

class ContactListItem;
class Label;
class PhonePad;
class TextInputControl;

// The number-editing call dialog ("phonecalledit"): a number box above a dial
// pad, with the dialog's "ok" (dial the number as it stands now) and "cancel".
// The pad is the keyboard, so the soft input panel stays down.
//
// Children after the dialog's own: "phonecalleditpanel.phonepad",
// "phonecalleditpanel.numberedit" and "phonecalleditpanel.button.bg".
class PhoneCallEditPanel : public SimpleDialog {
public:
    // The owner page is the screen the dialog was opened from; it is not used.
    PhoneCallEditPanel(Panel* ownerPage, WindowHandle ownerWindow, std::u16string_view name);
    ~PhoneCallEditPanel() override;

    // A key that reaches the dialog stops here: a typed character goes into
    // the number box at its caret (a backspace character deletes one), never
    // back to the window it came from.
    Rect OnKey(int virtualKey, char16_t character) override;
    // Fades the window, dials the number box's text and closes.
    void OnOk(intptr_t a, intptr_t b, intptr_t c) override;

    PhonePad* Pad() const { return m_phonePad; }
    TextInputControl* NumberBox() const { return m_numberBox; }
    Label* ButtonBackground() const { return m_buttonBackground; }

private:
    PhonePad* m_phonePad { nullptr };
    TextInputControl* m_numberBox { nullptr };
    Label* m_buttonBackground { nullptr };
};

// The rectangle a handled key answers.
inline constexpr Rect HandledKeyRect { 0, 0, 1, 1 };

// Opens the call dialog over the current screen with the entry's number,
// editing and focused. Nothing for a null contact or one without any phone
// number. Returns the dialog, valid until it closes.
PhoneCallEditPanel* OpenPhoneCallEditPanel(WindowHandle ownerWindow, Panel* ownerPage, ContactListItem* contact, PhoneEntry entry);

}
