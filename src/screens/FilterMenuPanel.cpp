/*
 * Fills the filter menu and moves the screen between its levels and the contact list. One list
 * control serves both the top level and the folders, so no member stores the level:
 * IsTopLevelShown reads it back from the key of the first row, and GoBack depends on that answer.
 * Open keeps the area it was given, and a later GoBack from the top level shrinks the menu from
 * it. Menu and contact list swap visibility before a transition runs.
 */
#include "screens/FilterMenuPanel.h"

#include "platform/window/WindowSystem.h"
#include "screens/ContactScreenHost.h"
#include "screens/ContactSmartListControl.h"
#include "screens/FilterMenuEntries.h"
#include "theme/SettingsStore.h"
#include "toolkit/Button.h"
#include "toolkit/animation/ScreenTransitions.h"
#include "toolkit/animation/SlideScreenAnimation.h"
#include "toolkit/list/ControlItem.h"
#include "toolkit/list/LeftSearchPanel.h"

namespace nimbrel {

namespace {

template<typename Entry>
void AddTopLevelEntry(FilterSmartListControl& list, ContactSmartListControl* target, std::u16string_view labelKey,
    std::u16string_view key = {})
{
    auto* entry = new Entry(&list, target);
    entry->SetLabel(GetSettingsStore().GetGlobalText(labelKey));
    entry->SetKey(key);
    list.AddItem(entry);
}

}

FilterMenuPanel::FilterMenuPanel(WindowHandle ownerWindow, std::u16string_view name, ContactSmartListControl* contactList)
    : ContainerPanel(ownerWindow, u"filtermenupanel", name)
    , m_contactList(contactList)
{
    auto list = std::make_unique<FilterSmartListControl>(ownerWindow, u"filterlist", this);
    // The raw pointers are taken before the owners move into the child list. The list is made
    // first because the strip needs it, but the strip is added first because it is the upper
    // child.
    m_filterList = list.get();
    auto strip = std::make_unique<LeftSearchPanel>(m_filterList, ownerWindow, u"indexfiltersearch");
    m_indexStrip = strip.get();
    AddChild(std::move(strip));
    AddChild(std::move(list));
    ShowTopLevel();
}

FilterMenuPanel::~FilterMenuPanel() = default;

void FilterMenuPanel::ShowTopLevel()
{
    FilterSmartListControl& list = *m_filterList;
    list.RemoveAllItems();
    // This entry must stay the first one added, since its key at the front of the rows is what
    // marks the top level.
    AddTopLevelEntry<FavoriteFilterChoice>(list, m_contactList, u"filter.byfavorite.text", TopLevelKey);
    AddTopLevelEntry<AllFilterChoice>(list, m_contactList, u"filter.byall.text");
    AddTopLevelEntry<SmsFilterChoice>(list, m_contactList, u"filter.bysms.text");
    AddTopLevelEntry<CompanyFilterFolder>(list, m_contactList, u"filter.bycompany.text");
    AddTopLevelEntry<CityFilterFolder>(list, m_contactList, u"filter.bycity.text");
    AddTopLevelEntry<CategoryFilterFolder>(list, m_contactList, u"filter.bycategory.text");
    auto options = std::make_unique<Button>(OwnerWindow(), u"filter.option", std::make_unique<FilterOptionsMenuAction>(OwnerWindow()));
    list.AddItem(new ControlItem(&list, std::move(options)));
}

bool FilterMenuPanel::IsTopLevelShown() const
{
    // The lock must outlast the use of the row pointer below, not just the call that reads the
    // rows.
    SmartListControl::RowLock lock(*m_filterList);
    const auto& all = m_filterList->AllItems();
    // An empty list or a first row that is not a filter entry counts as not top level, so GoBack
    // would then refill the menu instead of closing it.
    auto* first = all.empty() ? nullptr : dynamic_cast<FilterBase*>(all.front());
    return first && first->Key() == TopLevelKey;
}

Rect FilterMenuPanel::FilterButtonTarget() const
{
    // On a window 480 wide a quarter is 120, so the target runs from 240 to 360.
    const int quarter = GetClientRect(OwnerWindow()).Width() / 4;
    const int bottom = m_contactList ? m_contactList->Bounds().bottom : Bounds().bottom;
    return { 2 * quarter, bottom, 3 * quarter, bottom };
}

void FilterMenuPanel::Open(const Rect& area)
{
    m_screenArea = area;
    ShowTopLevel();
    SetVisible(true);
    if (m_contactList)
        m_contactList->SetVisible(false);
    RunGenieTransition(OwnerWindow(), area, FilterButtonTarget());
}

void FilterMenuPanel::Toggle(const Rect& area)
{
    if (IsVisible())
        GoBack();
    else
        Open(area);
}

void FilterMenuPanel::GoBack()
{
    const WindowHandle window = OwnerWindow();
    if (IsTopLevelShown()) {
        SetVisible(false);
        if (m_contactList)
            m_contactList->SetVisible(true);
        // The stored area is empty if the menu was shown without Open; its own bounds serve then.
        const Rect area = m_screenArea.IsEmpty() ? Bounds() : m_screenArea;
        // The menu shrinks back into the filter button.
        const Rect target { FilterButtonTarget().left, Bounds().bottom, FilterButtonTarget().right, Bounds().bottom };
        RunReverseGenieTransition(window, area, target);
        return;
    }
    ShowTopLevel();
    const Rect area = Bounds();
    RunScreenAnimation(window, std::make_unique<SlideScreenAnimation>(GetSettingsStore().GetGlobalInt(u"slide.duration"), area.Width(), true),
        &area);
}

void FilterMenuPanel::CloseAfterChoice()
{
    const WindowHandle window = OwnerWindow();
    if (GetContactScreenHost()) {
        // The host's navigation does the whole change, so the fallback below must not run as well.
        ShowContactList(window, true);
        return;
    }
    // Without a program around the screens, the menu gives the list back itself.
    SetVisible(false);
    if (m_contactList) {
        m_contactList->SetVisible(true);
        const Rect area = m_contactList->Bounds();
        RunSlideTransition(window, false, &area);
    }
}

void FilterOptionsMenuAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (IContactScreenHost* host = GetContactScreenHost())
        host->OpenOptions(m_window);
}

}
