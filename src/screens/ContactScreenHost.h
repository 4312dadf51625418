#pragma once

#include "platform/window/Messages.h"

#include <cstdint>
#include <string>

namespace nimbrel {

class ContactContainerPanel;
class IListItem;

// What the contact screens ask of the program that hosts them: moving between
// its pages and views, and the few pieces of its state they show. The program
// installs one host at start-up; while none is installed every call below does
// nothing (and the unread count is 0), so a screen also works on its own, in a
// tool or a test.
class IContactScreenHost {
public:
    virtual ~IContactScreenHost() = default;

    // The contact list page, with or without its screen transition.
    virtual void ShowContactList(WindowHandle window, bool animate) = 0;
    // The SMS view of the contact list; unforced, a second call returns to all contacts.
    virtual void ShowSmsContacts(WindowHandle window, bool force) = 0;
    // The favourites view of the contact list, with the same toggle.
    virtual void ShowFavoriteContacts(WindowHandle window, bool force) = 0;
    virtual void ShowAllContacts(WindowHandle window) = 0;
    // The conversation of a contact row for one of its numbers (the number's
    // text and its store property); nothing for a row that is not a contact.
    virtual void OpenSmsPanel(WindowHandle window, IListItem* item, const std::u16string& number, uint32_t numberProperty) = 0;
    // The card of a contact row; nothing for a row that is not a contact.
    virtual void OpenContactDetail(WindowHandle window, IListItem* item) = 0;
    // Opens the filter menu, or takes it one level back when it is open.
    virtual void ToggleFilterMenu(WindowHandle window) = 0;
    // Shows or hides the phone pad of the contact list page.
    virtual void TogglePhonePad(WindowHandle window) = 0;
    virtual void OpenOptions(WindowHandle window) = 0;
    // Starts the phone's own contacts application; false when there is none.
    virtual bool LaunchSystemContacts() = 0;
    // The unread SMS count the icon bar's badge shows.
    virtual int UnreadSmsCount() const = 0;
    // Moves the unread SMS count by the delta (a message read or unread in a conversation).
    virtual void AdjustUnreadSmsCount(int) { }
    // The main contact list page; null before it is built.
    virtual ContactContainerPanel* MainContactScreen() const = 0;
    // Whether the window's current screen is one of the program's pages, not
    // a dialog shown over them.
    virtual bool IsPageActive(WindowHandle window) const = 0;
};

// Installs the host (not owned; null removes it). User interface thread only.
void SetContactScreenHost(IContactScreenHost* host);
IContactScreenHost* GetContactScreenHost();

// The host's operations as the screens call them; each does nothing without a host.
void ShowContactList(WindowHandle window, bool animate);
void ShowSmsContacts(WindowHandle window, bool force);
void ShowFavoriteContacts(WindowHandle window, bool force);
void ShowAllContacts(WindowHandle window);
void OpenSmsPanel(WindowHandle window, IListItem* item, const std::u16string& number, uint32_t numberProperty);
void OpenContactDetail(WindowHandle window, IListItem* item);
int HostUnreadSmsCount();
void HostAdjustUnreadSmsCount(int delta);
ContactContainerPanel* HostMainContactScreen();

}
