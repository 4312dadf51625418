#pragma once

#include "toolkit/Panel.h"

#include <memory>

namespace nimbrel {

class ContactItemClickAction;
class ContactSmartListControl;
class FilterMenuPanel;
class IconPanel;
class LeftSearchPanel;

// The views of the contact list that the icon bar, the swipe and the command
// line switch between; Other is any filter of the filter menu or typed text.
enum class ContactListView { All, Favorites, Sms, Other };

// The page the program opens on ("contactcontainer"): the contact list, its
// letter strip, the icon bar, the filter menu and the phone pad below the
// header. Children from the top: header, phone pad, icon bar, letter strip,
// filter menu, contact list; each has the page's name as settings context.
// The phone pad starts hidden and types into the list's type-to-filter, which
// spells names with the pad's key table. The header's title always shows the
// caption of the list's filter.
class ContactContainerPanel : public Panel {
public:
    // The phone pad comes from the page's owner, as the phone stands above the
    // screens; without one the page has none.
    ContactContainerPanel(WindowHandle ownerWindow, std::u16string_view name, std::unique_ptr<LightControl> phonePad = nullptr);
    ~ContactContainerPanel() override;

    // Forwards to every child, then ends any drag on the letter strip, so no
    // letter bubble survives a screen change.
    void OnTransitionStart() override;

    ContactSmartListControl* ContactList() const { return m_contactList; }
    LeftSearchPanel* IndexStrip() const { return m_indexStrip; }
    IconPanel* Icons() const { return m_iconPanel; }
    FilterMenuPanel* FilterMenu() const { return m_filterMenu; }
    LightControl* PhonePad() const { return m_phonePad; }

    // The view the contact list's filter gives now.
    ContactListView CurrentView() const;
    // Whether the list holds a filter at all (it always does).
    bool HasListFilter() const;
    // Installs a fresh filter of the view (Other is not installed this way);
    // the header shows its caption.
    void ShowView(ContactListView view);
    // Ends a drag on the letter strip.
    void StopIndexTracking();
    // Starts filling the contact list from the store (the loading thread).
    void StartLoading();
    // Asks the loading thread to stop and waits at most the milliseconds;
    // true when it has ended.
    bool StopLoading(uint32_t milliseconds);

private:
    // Children of the page, owned through its child list.
    ContactSmartListControl* m_contactList { nullptr };
    LeftSearchPanel* m_indexStrip { nullptr };
    IconPanel* m_iconPanel { nullptr };
    FilterMenuPanel* m_filterMenu { nullptr };
    LightControl* m_phonePad { nullptr };
    // The list's item action; the list does not own it.
    std::unique_ptr<ContactItemClickAction> m_clickAction;
};

// The caption a view's filter shows in the header.
std::u16string ContactListViewCaption(ContactListView view);

}
