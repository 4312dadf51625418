#pragma once

#include "contacts/PhoneEntry.h"
#include "platform/window/Messages.h"
#include "toolkit/Action.h"

#include <functional>
#include <memory>
#include <string>

namespace nimbrel {

class ContactListItem;
class ContactSmartListControl;
class IListItem;
class PhonePadKeys;

// What the contact list hands to the pages above it: the card, the SMS
// screen, placing calls, the editor, the number-editing call dialog, the phone
// pad and the SMS and call counting. The program fills every hook; an empty
// one (a list shown without the program) falls back to the default named below. Set and read
// on the user interface thread (the loading thread gets its own copy of the
// counting hook when it starts).
struct ContactListHooks {
    // A contact row was tapped. Default: the host's OpenContactDetail.
    std::function<void(WindowHandle window, IListItem* row)> openContact;
    // An SMS row, or any row while the SMS view shows, was tapped. Default:
    // the host's OpenSmsPanel with the number.
    std::function<void(WindowHandle window, IListItem* row, const PhoneEntry& number)> openConversation;
    // Places a call (the fallback row "callitem"). Default: a log line.
    std::function<void(WindowHandle window, const std::u16string& number, const std::u16string& name)> call;
    // Writes an SMS to a number (the fallback row "smsitem"). Default: a log line.
    std::function<void(WindowHandle window, const std::u16string& number)> sendSms;
    // Adds a contact, with a number or none (the fallback row "addcontactitem",
    // the new-contact row). Default: a log line.
    std::function<void(WindowHandle window, const std::u16string& number)> addContact;
    // A long press on a contact with numbers: the number-editing call dialog
    // for its preferred number. Default: a log line.
    std::function<void(WindowHandle window, ContactListItem& row, const PhoneEntry& number)> editCallNumber;
    // The letter groups typing spells names with. Default: the settings'
    // "keys.map" of the phone pad (CurrentPhonePadKeys).
    std::function<std::shared_ptr<const PhonePadKeys>()> phonePadKeys;
    // Counts SMS and calls into the list's rows; runs on the loading thread.
    // Default: nothing is counted.
    std::function<void(ContactSmartListControl& list)> recountSmsAndCalls;
};

// Replaces every hook (empty ones fall back to their defaults).
void SetContactListHooks(ContactListHooks hooks);
const ContactListHooks& GetContactListHooks();

// The hooks as the list calls them, each with its default.
void HookOpenContact(WindowHandle window, IListItem* row);
void HookOpenConversation(WindowHandle window, IListItem* row, const PhoneEntry& number);
void HookCall(WindowHandle window, const std::u16string& number, const std::u16string& name);
void HookSendSms(WindowHandle window, const std::u16string& number);
void HookAddContact(WindowHandle window, const std::u16string& number);
void HookEditCallNumber(WindowHandle window, ContactListItem& row, const PhoneEntry& number);
std::shared_ptr<const PhonePadKeys> HookPhonePadKeys();

// The click action of a fallback row: calls, writes an SMS to or adds the
// number it was last given. Owned by the row's button.
class FallbackRowAction : public Action {
public:
    enum class Kind { Call, Sms, AddContact };

    FallbackRowAction(WindowHandle window, Kind kind);
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

    Kind GetKind() const { return m_kind; }
    const std::u16string& Number() const { return m_number; }
    void SetNumber(std::u16string_view number) { m_number = number; }

private:
    WindowHandle m_window;
    Kind m_kind;
    std::u16string m_number;
};

}
