#pragma once

#include "toolkit/Panel.h"

namespace nimbrel {

class IconPanel;

// The views of the contact list that the icon bar, the swipe and the command
// line switch between; Other is any filter of the filter menu or typed text.
enum class ContactListView { All, Favorites, Sms, Other };

// The page the program opens on ("contactcontainer"): the contact list, its
// letter strip, the icon bar, the filter menu and the phone pad below the
// header. Children from the top: header, phone pad, icon bar, letter strip,
// filter menu, contact list; each has the page's name as settings context.
// The phone pad, the letter strip and the filter menu may be absent (null).
class ContactContainerPanel : public Panel {
public:
    ContactContainerPanel(WindowHandle ownerWindow, std::u16string_view name);
    ~ContactContainerPanel() override;

    // Forwards to every child, then ends any drag on the letter strip, so no
    // letter bubble survives a screen change.
    void OnTransitionStart() override;

    LightControl* ContactList() const { return m_contactList; }
    LightControl* IndexStrip() const { return m_indexStrip; }
    IconPanel* Icons() const { return m_iconPanel; }
    LightControl* FilterMenu() const { return m_filterMenu; }
    LightControl* PhonePad() const { return m_phonePad; }

    // The view the contact list shows now.
    ContactListView CurrentView() const { return m_view; }
    // Whether the list holds a filter at all (it always does).
    bool HasListFilter() const { return true; }
    // Installs a fresh filter of the view (Other is not installed this way);
    // the header shows its caption.
    void ShowView(ContactListView view);
    // Ends a drag on the letter strip.
    void StopIndexTracking();
    // Starts filling the contact list from the store.
    void StartLoading();

private:
    // Children of the page, owned through its child list.
    LightControl* m_contactList { nullptr };
    LightControl* m_indexStrip { nullptr };
    IconPanel* m_iconPanel { nullptr };
    LightControl* m_filterMenu { nullptr };
    LightControl* m_phonePad { nullptr };
    ContactListView m_view { ContactListView::All };
};

// The caption a view's filter shows in the header.
std::u16string ContactListViewCaption(ContactListView view);

}
