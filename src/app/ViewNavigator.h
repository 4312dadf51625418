#pragma once

#include "platform/drawing/Geometry.h"

#include <cstdint>
#include <string>

namespace nimbrel {

class ContactWindow;
class IListItem;
class IScreenTransitions;

// Moves between the main window's pages (the contact list page, the card and
// the SMS screen) and between the contact list's views, each change with its
// screen transition. Which page is in view is only the pages' visible flags;
// every operation leaves exactly one page visible (none stays none).
class ViewNavigator {
public:
    explicit ViewNavigator(ContactWindow& window);

    // From the card or the SMS screen a switch back; on the list page itself a
    // slide. Without animation the whole window is repainted afterwards.
    void ShowContactList(bool animate);
    // On the list page: the SMS view, or (unforced, when it shows already) all
    // contacts; from another page only back to the list.
    void ShowSmsContacts(bool force);
    void ShowFavoriteContacts(bool force);
    // All contacts, without animation.
    void ShowAllContacts();
    // The SMS screen for a contact row (flip from the card, else a switch).
    void OpenSmsPanel(IListItem* item, const std::u16string& number, uint32_t numberProperty);
    // The card for a contact row (flip from the SMS screen, else a switch).
    void OpenContactDetail(IListItem* item);
    // The filter menu: opened over the list (the genie from the filter
    // button), or taken one level back when open.
    void ToggleFilterMenu();

    // The transitions run (not owned); null restores the program's own.
    void SetTransitions(IScreenTransitions* transitions);

private:
    IScreenTransitions& Transitions() const;
    // A switch without animation: the pages settle and the window repaints whole.
    void SettleWithoutAnimation(bool broadcastStart);

    ContactWindow& m_window;
    IScreenTransitions* m_transitions { nullptr };
};

}
