#pragma once

#include "toolkit/Action.h"
#include "toolkit/ContainerPanel.h"

namespace nimbrel {

class ContactSmartListControl;
class FilterSmartListControl;
class LeftSearchPanel;

// The filter menu ("filters", type "filtermenupanel"): a list that slides over
// the contact list and chooses its view. The top level offers favourites, all
// contacts, contacts with SMS, three folders (company, city, category), each
// opening one choice per value found among the loaded contacts, and a button
// to the options. Children from the top: its letter strip
// ("indexfiltersearch") and its list ("filterlist").
class FilterMenuPanel : public ContainerPanel {
public:
    // The first entry of the top level carries this key.
    static constexpr std::u16string_view TopLevelKey = u"INIT";

    FilterMenuPanel(WindowHandle ownerWindow, std::u16string_view name, ContactSmartListControl* contactList);
    ~FilterMenuPanel() override;

    // Fills the list with the top level.
    void ShowTopLevel();
    // From the top level: closes toward the filter button (reverse genie),
    // showing the contact list again; from a folder: back to the top level (a slide).
    void GoBack();
    // Opens the menu over the contact list: the top level pours out of the
    // filter button's place (genie) into the area (the main screen's bounds).
    void Open(const Rect& area);
    // Open when hidden, GoBack when shown.
    void Toggle(const Rect& area);
    bool IsTopLevelShown() const;
    // A choice was made: the contact list comes back (through the program's
    // navigation, or here when no program hosts the screens).
    void CloseAfterChoice();
    // The filter button's place: the zero-height rectangle on the contact
    // list's bottom edge from 2 to 3 quarters of the screen width.
    Rect FilterButtonTarget() const;

    FilterSmartListControl* FilterList() const { return m_filterList; }
    ContactSmartListControl* ContactList() const { return m_contactList; }
    LeftSearchPanel* IndexStrip() const { return m_indexStrip; }

private:
    FilterSmartListControl* m_filterList { nullptr };
    ContactSmartListControl* m_contactList { nullptr };
    LeftSearchPanel* m_indexStrip { nullptr };
    Rect m_screenArea {};
};

// Runs the options dialog from the menu's button row.
class FilterOptionsMenuAction : public Action {
public:
    explicit FilterOptionsMenuAction(WindowHandle window)
        : m_window(window)
    {
    }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    WindowHandle m_window;
};

}
