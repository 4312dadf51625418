#pragma once

#include "platform/window/Messages.h"

#include <functional>
#include <memory>

namespace nimbrel {

class ContactItem;

// The contact editor belongs to the screens, above the contact rows that open
// it (ContactListItem::Open): the screens install it here. Without one,
// opening a row only writes a log line.
using ContactEditorOpener = std::function<void(std::shared_ptr<ContactItem> item, WindowHandle ownerWindow)>;
void SetContactEditorOpener(ContactEditorOpener opener);
// Opens the editor on the item over the window's current screen.
void OpenContactEditor(std::shared_ptr<ContactItem> item, WindowHandle ownerWindow);
// Opens the editor on a new contact, stored at the editor's OK (what the
// new-contact row does); nothing without a store.
void OpenNewContactEditor(WindowHandle ownerWindow);

}
