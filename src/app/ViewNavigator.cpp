/*
 * Moves the main window between its contact list, card and SMS pages, and the list page between
 * its views and filter menu. The pages' visible flags are the only record of where the user is, so
 * each operation reads them first, then changes them, and runs the transition last, when the
 * window already paints the new state. The operations that pick a list view set it on the
 * container and then leave the page change to ShowContactList.
 */
#include "app/ViewNavigator.h"

#include "app/ContactWindow.h"
#include "app/ScreenTransitions.h"
#include "contacts/ContactListItem.h"
#include "core/DiagnosticLog.h"
#include "messaging/SMSPanel.h"
#include "platform/files/Screen.h"
#include "platform/window/WindowSystem.h"
#include "contacts/ContactListItem.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactDetailPanel.h"
#include "screens/ContactSmartListControl.h"
#include "screens/FilterMenuPanel.h"
#include "toolkit/Panel.h"
#include "toolkit/WindowProc.h"

namespace nimbrel {

namespace {

// A page that does not exist counts as hidden.
bool IsShown(const LightControl* control)
{
    return control && control->IsVisible();
}

void SetShown(LightControl* control, bool visible)
{
    if (control)
        control->SetVisible(visible);
}

}

ViewNavigator::ViewNavigator(ContactWindow& window)
    : m_window(window)
{
}

void ViewNavigator::SetTransitions(IScreenTransitions* transitions)
{
    m_transitions = transitions;
}

// Looked up at each use, so a replacement set by SetTransitions counts from the next transition on
// and must live as long as it is set.
IScreenTransitions& ViewNavigator::Transitions() const
{
    return m_transitions ? *m_transitions : DefaultScreenTransitions();
}

// Stands in for a transition: controls still get the end broadcast they would otherwise wait for,
// and the start broadcast only if the caller asks for it.
void ViewNavigator::SettleWithoutAnimation(bool broadcastStart)
{
    const WindowHandle window = m_window.Handle();
    if (broadcastStart)
        BroadcastTransitionStart(window);
    BroadcastTransitionEnd(window);
    // Nothing else repaints the page that was switched to.
    InvalidateRect(window, nullptr);
}

void ViewNavigator::ShowContactList(bool animate)
{
    ContactContainerPanel* container = m_window.ContactContainer();
    Panel* card = m_window.ContactCard();
    Panel* sms = m_window.SmsScreen();
    if (!container)
        return;
    LightControl* list = container->ContactList();
    LightControl* filterMenu = container->FilterMenu();
    const WindowHandle window = m_window.Handle();

    // The list page is already in view, so only its content changes: the filter menu gives way to
    // the list and the slide covers the list's area alone.
    if (container->IsVisible()) {
        SetShown(sms, false);
        SetShown(card, false);
        SetShown(filterMenu, false);
        SetShown(list, true);
        if (animate) {
            const Rect area = list->Bounds();
            Transitions().Slide(window, !container->HasListFilter(), &area);
        } else {
            SettleWithoutAnimation(true);
        }
        return;
    }
    // No page shows while a dialog covers the list page; its filter menu,
    // open underneath, is no page of its own, and the dialog stays on top.
    if (IsShown(card)) {
        SetShown(sms, false);
        container->SetVisible(true);
        SetShown(card, false);
        SetShown(filterMenu, false);
        SetShown(list, true);
    } else if (IsShown(sms)) {
        // Unlike the return from the card, this leaves the flags of the filter menu and the list
        // as they were.
        sms->SetVisible(false);
        container->SetVisible(true);
        SetShown(card, false);
    } else {
        return;
    }
    if (animate) {
        // The card's bounds serve as the area even when the SMS screen was the page left; without
        // a card it is the whole client area.
        const Rect area = card ? card->Bounds() : m_window.GetClientBounds();
        Transitions().Switch(window, true, &area);
    } else {
        SettleWithoutAnimation(false);
    }
}

void ViewNavigator::ShowSmsContacts(bool force)
{
    ContactContainerPanel* container = m_window.ContactContainer();
    if (!container)
        return;
    container->StopIndexTracking();
    // Tested before ShowContactList makes the container visible: coming from the card or the SMS
    // screen, the list keeps the view it had.
    if (container->IsVisible()) {
        const bool showing = container->CurrentView() == ContactListView::Sms;
        // Unforced, a second call toggles: from Favorites it shows Sms, from Sms it shows All.
        // Forced, it ends at Sms either way.
        container->ShowView(force || !showing ? ContactListView::Sms : ContactListView::All);
    }
    ShowContactList(true);
}

void ViewNavigator::ShowFavoriteContacts(bool force)
{
    ContactContainerPanel* container = m_window.ContactContainer();
    if (!container)
        return;
    container->StopIndexTracking();
    if (container->IsVisible()) {
        const bool showing = container->CurrentView() == ContactListView::Favorites;
        // The same toggle as in ShowSmsContacts, with Favorites in place of Sms.
        container->ShowView(force || !showing ? ContactListView::Favorites : ContactListView::All);
    }
    ShowContactList(true);
}

void ViewNavigator::ShowAllContacts()
{
    ContactContainerPanel* container = m_window.ContactContainer();
    if (!container)
        return;
    container->StopIndexTracking();
    if (container->IsVisible())
        container->ShowView(ContactListView::All);
    ShowContactList(false);
}

void ViewNavigator::OpenSmsPanel(IListItem* item, const std::u16string& number, uint32_t numberProperty)
{
    ContactContainerPanel* container = m_window.ContactContainer();
    Panel* card = m_window.ContactCard();
    Panel* sms = m_window.SmsScreen();
    // A null item or a row that is not a contact fails the cast, and the current page stays.
    auto* contact = dynamic_cast<ContactListItem*>(item);
    if (!contact || !container || !sms)
        return;
    // The conversation gets its contact before the screen is shown, so the transition already
    // paints the right one.
    if (SMSPanel* conversation = m_window.SmsPanel())
        conversation->SetContact(contact, PhoneEntry { number, numberProperty });
    // Read before the flags change below, since afterwards nothing tells which page was left.
    const bool fromCard = IsShown(card);
    sms->SetVisible(true);
    container->SetVisible(false);
    SetShown(card, false);
    if (fromCard)
        Transitions().Flip(m_window.Handle(), false);
    else
        Transitions().Switch(m_window.Handle(), false, nullptr);
}

void ViewNavigator::OpenContactDetail(IListItem* item)
{
    ContactContainerPanel* container = m_window.ContactContainer();
    ContactDetailPanel* card = m_window.ContactCard();
    Panel* sms = m_window.SmsScreen();
    auto* contact = dynamic_cast<ContactListItem*>(item);
    if (!contact || !container || !card)
        return;
    // Set while the old page is still up, so the card never appears with the previous contact.
    card->SetContact(contact);
    const bool fromSms = IsShown(sms);
    container->SetVisible(false);
    card->SetVisible(true);
    SetShown(sms, false);
    if (fromSms) {
        // The opposite direction to the flip in OpenSmsPanel, so going from card to SMS screen and
        // back turns one way and then the other.
        Transitions().Flip(m_window.Handle(), true);
    } else {
        const Rect client = GetClientRect(m_window.Handle());
        Transitions().Switch(m_window.Handle(), false, &client);
    }
}

void ViewNavigator::ToggleFilterMenu()
{
    ContactContainerPanel* container = m_window.ContactContainer();
    FilterMenuPanel* menu = container ? container->FilterMenu() : nullptr;
    if (!menu) {
        LogMessage(u"The filter menu is not available.");
        return;
    }
    if (menu->IsVisible()) {
        // At the top level it closes toward the filter button; in a folder it goes up one level.
        menu->GoBack();
        return;
    }
    // Resets the menu before it shows, so it opens at the top level even if it was last left
    // inside a folder.
    menu->ShowTopLevel();
    menu->SetVisible(true);
    // Only the list inside the container is hidden; the container stays visible, so this is still
    // the list page to every other operation.
    SetShown(container->ContactList(), false);
    Transitions().Genie(m_window.Handle(), container->Bounds(), menu->FilterButtonTarget());
}

}
