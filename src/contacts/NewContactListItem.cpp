/*
 * Sets the row's kind and reads its caption once, when the row is constructed.
 */
#include "contacts/NewContactListItem.h"

#include "theme/SettingsStore.h"

namespace nimbrel {

NewContactListItem::NewContactListItem(SmartListControl* owner)
    : ContactListItem(owner)
{
    SetKind(ContactRowKind::NewContact);
    firstLine = GetSettingsStore().GetGlobalText(u"newcontact.text");
}

}
