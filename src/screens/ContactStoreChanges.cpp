/*
 * Turns a change notification of the contacts store into a single call on the contact list, which
 * does the reading, adding or removing, and tells the caller which kind of change it was.
 */
#include "screens/ContactStoreChanges.h"

#include "screens/ContactSmartListControl.h"

namespace nimbrel {

bool IsContactStoreMessage(MessageId message)
{
    // Relies on the values of all six item messages lying between these two.
    return message >= ContactItemCreatedMessage && message <= ContactItemChangedRemotelyMessage;
}

ContactStoreChange ApplyContactStoreChange(ContactSmartListControl& list, MessageId message, ContactOid oid)
{
    switch (message) {
    case ContactItemCreatedMessage:
    case ContactItemCreatedRemotelyMessage:
        list.AddOrUpdateContact(oid);
        return ContactStoreChange::Created;
    case ContactItemChangedMessage:
    case ContactItemChangedRemotelyMessage:
        list.AddOrUpdateContact(oid);
        return ContactStoreChange::Changed;
    case ContactItemDeletedMessage:
    case ContactItemDeletedRemotelyMessage:
        list.RemoveContact(oid);
        return ContactStoreChange::Deleted;
    default:
        return ContactStoreChange::None;
    }
}

}
