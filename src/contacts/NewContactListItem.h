#pragma once

#include "contacts/ContactListItem.h"

namespace nimbrel {

// The "new contact" row at the top of the contact list: its empty sort key
// puts it before every contact. Its first line is the global text
// "newcontact.text" (a worker that makes one holds the settings' read lock).
class NewContactListItem : public ContactListItem {
public:
    explicit NewContactListItem(SmartListControl* owner);

    // The editor on a new contact, stored at its OK.
    void Open(SmartListControl* ownerList, WindowHandle ownerWindow) override;
};

}
