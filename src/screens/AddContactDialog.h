#pragma once

#include "contacts/PhoneEntry.h"
#include "toolkit/Action.h"
#include "toolkit/SimpleDialog.h"
#include "toolkit/list/IListItem.h"
#include "toolkit/list/SimpleItem.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace nimbrel {

class AddContactDialog;
class ContactListItem;
class ContactSmartListControl;
class LeftSearchPanel;
class SmartListControl;

// The phone types a number can be filed under, in the order they are offered.
inline constexpr std::array<uint32_t, 10> AddNumberPhoneTypes = {
    0x0096001F, 0x0097001F, 0x0098001F, 0x0099001F, 0x009A001F, 0x009D001F, 0x009E001F, 0x009F001F, 0x00A0001F, 0x00A1001F,
};

// The fallback row "addcontactitem" (and the SMS screen's add button): files
// a number under a contact the user picks.
class AddContactAction : public Action {
public:
    explicit AddContactAction(std::u16string_view number) : m_number(number) { }
    // Shows the add-number dialog over the main window's current screen.
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

    const std::u16string& Number() const { return m_number; }

private:
    std::u16string m_number;
};

// A contact row was picked: its phone types come next.
class AddContactItemClickAction : public ItemAction {
public:
    explicit AddContactItemClickAction(AddContactDialog& dialog) : m_dialog(dialog) { }
    void Execute(IListItem* row, int x, int y) override;

private:
    AddContactDialog& m_dialog;
};

// A phone type was picked: the number is stored under it.
class AddPhoneToContactItemClickAction : public ItemAction {
public:
    explicit AddPhoneToContactItemClickAction(AddContactDialog& dialog) : m_dialog(dialog) { }
    void Execute(IListItem* row, int x, int y) override;

private:
    AddContactDialog& m_dialog;
};

// The add-number dialog ("addcontact"): first the contacts (with the
// new-contact row, without the rows of SMS senders), then the ten phone types
// of the picked contact, each saying whether the number would be added or
// would replace the one stored under it. A stored contact is written at once;
// the new-contact row goes on to the contact editor with the number in it.
// Typing narrows the contacts; a text no contact matches leaves the list
// empty (the rows for a typed number are the main list's). OK and Cancel
// only close. There is no way back from the phone types.
//
// The dialog shares the contact page's rows and holds a reference on each
// (and on the picked contact) until it goes, so the loading thread may drop
// them from the page meanwhile.
class AddContactDialog : public SimpleDialog {
public:
    // The rows come from `source`, by default the contact page's contact list.
    AddContactDialog(WindowHandle ownerWindow, std::u16string_view number, SmartListControl* source = nullptr);
    ~AddContactDialog() override;

    // Shows the contact's ten phone types in place of the contacts.
    void ShowPhoneTypes(ContactListItem* contact);
    // Stores the number under the entry's type of the picked contact and
    // closes; for the new-contact row, opens the editor on a new contact
    // holding the number instead (the dialog stays when none can be made).
    void AddPhoneToContact(const PhoneEntry& entry);

    ContactSmartListControl* ContactList() const { return m_contactList; }
    LeftSearchPanel* IndexStrip() const { return m_indexStrip; }
    SmartListControl* PhoneTypeList() const { return m_phoneTypeList; }
    const std::u16string& Number() const { return m_number; }
    ContactListItem* ChosenContact() const;

private:
    ContactSmartListControl* m_contactList { nullptr };
    LeftSearchPanel* m_indexStrip { nullptr };
    SmartListControl* m_phoneTypeList { nullptr };
    std::u16string m_number;
    ListItemRef m_chosenContact;
    std::unique_ptr<AddContactItemClickAction> m_contactClick;
    std::unique_ptr<AddPhoneToContactItemClickAction> m_phoneClick;
};

// A phone-type row: "Replace %s" when the contact has a number of that type,
// else "Add as %s", filled with the type's button caption and that number.
class SimplePhoneItem : public SimpleItem {
public:
    SimplePhoneItem(SmartListControl* owner, PhoneEntry phone);

    const PhoneEntry& Phone() const { return m_phone; }

private:
    PhoneEntry m_phone;
};

}
