#pragma once

#include "contacts/PhoneEntry.h"
#include "toolkit/Action.h"
#include "toolkit/list/IListItem.h"

namespace nimbrel {

class SMSMessage;
class SMSPanel;
class SmsSmartListControl;

// The commands of the conversation screen and its bubbles. Each is owned by
// the button or menu entry that runs it.

// Toggles a bubble's read state and shows every row again.
class SmsToggleReadAction final : public Action {
public:
    SmsToggleReadAction(SMSMessage* message, SmsSmartListControl* list);
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    ListItemRef m_message;
    SmsSmartListControl* m_list;
};

// Deletes the bubble under the list's last press from the store and the list;
// nothing when no bubble was pressed or it has left the list.
class SmsDeleteAction final : public Action {
public:
    explicit SmsDeleteAction(SmsSmartListControl* list) : m_list(list) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    SmsSmartListControl* m_list;
};

// Copies the text of the bubble under the list's last press into the compose
// box, without its display line breaks; nothing is sent, and nothing happens
// without a pressed bubble.
class SmsResendAction final : public Action {
public:
    explicit SmsResendAction(SmsSmartListControl* list) : m_list(list) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    SmsSmartListControl* m_list;
};

// Deletes every bubble the conversation shows from the store, then empties the list.
class SmsDeleteAllAction final : public Action {
public:
    explicit SmsDeleteAllAction(SmsSmartListControl* list) : m_list(list) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    SmsSmartListControl* m_list;
};

// The header's back button: the conversation is marked read, then the
// contact list comes back.
class SimpleMoveToBackAction final : public Action {
public:
    explicit SimpleMoveToBackAction(SMSPanel* panel) : m_panel(panel) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    SMSPanel* m_panel;
};

// The contact picture: the card of the contact; nothing for a sender who is no contact.
class MoveToContactDetailAction final : public Action {
public:
    explicit MoveToContactDetailAction(SMSPanel* panel) : m_panel(panel) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    SMSPanel* m_panel;
};

// "Add as contact...": the add-number dialog for the conversation's number.
class AddSmsContactAction final : public Action {
public:
    explicit AddSmsContactAction(SMSPanel* panel) : m_panel(panel) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    SMSPanel* m_panel;
};

// A number of the header menu's "Choose number": new SMS go to it.
class ChangeCurrentPhoneNumberAction final : public Action {
public:
    ChangeCurrentPhoneNumberAction(PhoneEntry entry, SMSPanel* panel)
        : m_entry(std::move(entry))
        , m_panel(panel)
    {
    }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
    const PhoneEntry& Entry() const { return m_entry; }

private:
    PhoneEntry m_entry;
    SMSPanel* m_panel;
};

// A number of the header menu's "Call Number": the call goes through the panel's call hook.
class SmsCallNumberAction final : public Action {
public:
    SmsCallNumberAction(SMSPanel* panel, std::u16string number, std::u16string name)
        : m_panel(panel)
        , m_number(std::move(number))
        , m_name(std::move(name))
    {
    }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
    const std::u16string& Number() const { return m_number; }

private:
    SMSPanel* m_panel;
    std::u16string m_number;
    std::u16string m_name;
};

}
