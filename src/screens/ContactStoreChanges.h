#pragma once

#include "platform/contacts/ContactProperties.h"
#include "platform/window/Messages.h"

namespace nimbrel {

class ContactSmartListControl;

// What a change notification of the contacts store did to the contact list.
enum class ContactStoreChange { None, Created, Changed, Deleted };

// The store's item notifications (created, deleted, changed, here or by
// another program), the object id in wParam.
bool IsContactStoreMessage(MessageId message);

// Brings the list up to date with one notification: a contact created or
// changed is read again into it (or added), a deleted one leaves it. Any
// other message changes nothing (None).
ContactStoreChange ApplyContactStoreChange(ContactSmartListControl& list, MessageId message, ContactOid oid);

}
