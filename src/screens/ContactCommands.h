#pragma once

#include "contacts/PhoneEntry.h"
#include "platform/window/Messages.h"
#include "toolkit/Action.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class ContactDetailPanel;
class ContactListItem;
class MenuNode;
class SmartListControl;

// The commands of the contact card: its buttons, its picture, its favourite
// strip and the entries of its menu each run one of these. The card's
// commands hold only the card; the row commands hold what they work on.

// The contact editor, which the program opens through this hook (calls and
// the number-editing call dialog go through the contact list's hooks,
// ContactListHooks). Without it "Edit" writes one developer-mode log line.
struct ContactCardHooks {
    std::function<void(ContactListItem& contact, SmartListControl* ownerList, WindowHandle window)> openEditor;
};
void SetContactCardHooks(ContactCardHooks hooks);
const ContactCardHooks& GetContactCardHooks();

// The environment variables naming the programs the card starts: the system
// contact viewer (given the contact's id), the classic SMS program and the
// mail composer (given the recipient). Unset means there is none.
inline constexpr const char* ContactViewerVariable = "NIMBREL_CONTACTS_APP";
inline constexpr const char* ClassicSmsVariable = "NIMBREL_SMS_APP";
inline constexpr const char* MailComposerVariable = "NIMBREL_MAIL_APP";

// The arguments the classic SMS program gets: "-service", "SMS", "-to" and
// the number, each one word, so nothing in a stored number adds a switch.
std::vector<std::string> ClassicSmsArguments(std::u16string_view number);
// The mail recipient: name + "<" + address + ">", the name in double quotes
// (with '"' and '\' escaped) when it holds any of , ; < > " \ so that
// "Doe, John" stays one recipient.
std::u16string MailRecipient(std::u16string_view name, std::u16string_view address);

// The contact menu ("contact.menu") for what the card shows now: view, edit,
// set or remove the picture, add to or remove from the favourites, remove
// the contact (after a confirmation), cancel.
std::unique_ptr<MenuNode> BuildContactMenu(ContactDetailPanel& card);

// Back to the contact list.
class MoveToBackAction final : public Action {
public:
    explicit MoveToBackAction(ContactDetailPanel& card) : m_card(card) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    ContactDetailPanel& m_card;
};

class ShowContactMenuAction final : public Action {
public:
    explicit ShowContactMenuAction(ContactDetailPanel& card) : m_card(card) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    ContactDetailPanel& m_card;
};

class MoveToNoteAction final : public Action {
public:
    explicit MoveToNoteAction(ContactDetailPanel& card) : m_card(card) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    ContactDetailPanel& m_card;
};

// Opens the contact editor over the card, then shows the card's contact again.
class EditContactAction final : public Action {
public:
    explicit EditContactAction(ContactDetailPanel& card) : m_card(card) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    ContactDetailPanel& m_card;
};

// Fades out, leaves full screen and starts the system contact viewer with
// the contact's id; without a viewer (none configured, or it cannot start)
// full screen comes back and the whole window repaints.
class ViewContactAction final : public Action {
public:
    explicit ViewContactAction(ContactDetailPanel& card) : m_card(card) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    ContactDetailPanel& m_card;
};

// Writes the opposite favourite flag, shows it on the strip and cross-fades.
class FavoriteToggleAction final : public Action {
public:
    explicit FavoriteToggleAction(ContactDetailPanel& card) : m_card(card) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    ContactDetailPanel& m_card;
};

// Deletes the contact from the store (when it is still there) and returns to
// the list; the row leaves when the store's notification comes.
class RemoveContactAction final : public Action {
public:
    explicit RemoveContactAction(ContactDetailPanel& card) : m_card(card) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    ContactDetailPanel& m_card;
};

// A number's call button: places the call (the contact list's call hook).
class CallAction final : public Action {
public:
    CallAction(WindowHandle owner, std::u16string_view number, std::u16string_view name)
        : m_owner(owner), m_number(number), m_name(name) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
    const std::u16string& Number() const { return m_number; }

private:
    WindowHandle m_owner;
    std::u16string m_number;
    std::u16string m_name;
};

// The "sms" button: the classic SMS program when the user setting
// "use_classic_sms" is on (a box says so when none is configured), otherwise
// the SMS screen for the number.
class SMSAction final : public Action {
public:
    SMSAction(WindowHandle owner, ContactListItem* contact, PhoneEntry phone)
        : m_contact(contact), m_owner(owner), m_phone(std::move(phone)) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
    const PhoneEntry& Phone() const { return m_phone; }

private:
    ContactListItem* m_contact;
    WindowHandle m_owner;
    PhoneEntry m_phone;
};

// A mail button: starts the mail composer for the address, then fades out,
// waits 2000 ms and returns to the list. Without a composer configured a box
// says so and the screen stays.
class MailAction final : public Action {
public:
    MailAction(WindowHandle owner, std::u16string_view address, std::u16string_view name)
        : m_address(address), m_name(name), m_owner(owner) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
    const std::u16string& Address() const { return m_address; }

private:
    std::u16string m_address;
    std::u16string m_name;
    WindowHandle m_owner;
};

// The long press of a call button: the number-editing call dialog (the
// contact list's hook for it).
class EditBeforeCallAction final : public Action {
public:
    EditBeforeCallAction(WindowHandle, ContactListItem* contact, PhoneEntry phone)
        : m_contact(contact), m_phone(std::move(phone)) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    ContactListItem* m_contact;
    PhoneEntry m_phone;
};

// The contact list's "smsitem" row: the SMS screen for a typed number, with
// a row of its own that belongs to no list. The row lives while a screen
// holds it and goes when the last one lets it go.
class SmsNumberAction final : public Action {
public:
    SmsNumberAction(WindowHandle owner, std::u16string_view number) : m_number(number), m_owner(owner) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    std::u16string m_number;
    WindowHandle m_owner;
};

}
