#pragma once

#include "platform/window/Messages.h"

#include <memory>

namespace nimbrel {

class ContactStore;

// The one contacts store the program shares: the user interface, the loading
// thread and the screens all reach it through here.

// Opens the program's store once (nothing when it is open already), names the
// main window as the receiver of its change notifications and turns them on.
// False when the store cannot be opened: the program then has no contacts.
bool StartPoom(WindowHandle mainWindow);
// The store; null before StartPoom or when it could not be opened.
std::shared_ptr<ContactStore> GetPoomApplication();
// Asks the store to post every change of a contact, made here or by another
// program, to its window.
void EnableContactNotifications(ContactStore& store);
// Forgets the shared store. Tests only.
void ResetPoomApplicationForTests();

}
