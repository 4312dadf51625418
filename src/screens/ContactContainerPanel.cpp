/*
 * Builds the contact list page and wires its parts to one shared list control, whose current
 * filter is the only record of which view is showing. ShowView replaces that filter and
 * CurrentView works the view out again from the filter's type, so no separate view field has to be
 * kept in step. Caption changes come back from the list through a callback that updates the header
 * and sometimes the window text. Loading calls pass straight to the list.
 */
#include "screens/ContactContainerPanel.h"

#include "platform/window/WindowSystem.h"
#include "screens/ContactListFilters.h"
#include "screens/ContactSmartListControl.h"
#include "screens/FilterMenuPanel.h"
#include "screens/IconPanel.h"
#include "theme/SettingsStore.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/Window.h"
#include "toolkit/list/LeftSearchPanel.h"

namespace nimbrel {

ContactContainerPanel::ContactContainerPanel(WindowHandle ownerWindow, std::u16string_view name, std::unique_ptr<LightControl> phonePad)
    : Panel(ownerWindow, name)
{
    // Created first because the letter strip and the filter menu take its pointer, yet added last,
    // since the order of the AddChild calls sets the order of the children.
    auto contactList = std::make_unique<ContactSmartListControl>(ownerWindow, u"contactlist");
    m_contactList = contactList.get();
    auto indexStrip = std::make_unique<LeftSearchPanel>(m_contactList, ownerWindow, u"indexcontactsearch");
    m_indexStrip = indexStrip.get();

    m_contactList->SetFilter(new AllContactsFilterItem);
    // The page owns this action and the list gets a bare pointer. Members are destroyed before the
    // base class and its children, which is why the destructor has to detach it.
    m_clickAction = std::make_unique<ContactItemClickAction>(*m_contactList);
    m_contactList->SetItemClickAction(m_clickAction.get());
    if (HeaderLabel* header = Header()) {
        m_contactList->SetCaptionLabel(header, [this, header](std::u16string_view caption) {
            // Copied before SetTitle replaces it: the window text is compared with the old title.
            const std::u16string before = header->Title();
            header->SetTitle(caption);
            // A window caption that shows the page's title keeps showing it as typing changes it.
            if (IsVisible() && before != caption && GetWindowText(OwnerWindow()) == before)
                SetWindowText(OwnerWindow(), caption);
        });
        // The first filter went in before the callback was connected, so the starting title is set
        // here directly.
        header->SetTitle(ContactListViewCaption(ContactListView::All));
    }

    // Taken before the move below empties phonePad; null when the page has no pad.
    m_phonePad = phonePad.get();
    if (m_phonePad)
        m_phonePad->SetVisible(false);

    auto iconPanel = std::make_unique<IconPanel>(ownerWindow, u"iconpanel");
    m_iconPanel = iconPanel.get();
    auto filterMenu = std::make_unique<FilterMenuPanel>(ownerWindow, u"filters", m_contactList);
    m_filterMenu = filterMenu.get();
    m_filterMenu->SetVisible(false);

    if (phonePad)
        AddChild(std::move(phonePad));
    AddChild(std::move(iconPanel));
    AddChild(std::move(indexStrip));
    AddChild(std::move(filterMenu));
    AddChild(std::move(contactList));
}

ContactContainerPanel::~ContactContainerPanel()
{
    // The list goes with the children; its action must not go first.
    if (m_contactList)
        m_contactList->SetItemClickAction(nullptr);
}

void ContactContainerPanel::OnTransitionStart()
{
    ContainerPanel::OnTransitionStart();
    StopIndexTracking();
}

ContactListView ContactContainerPanel::CurrentView() const
{
    // A null filter fails all three casts and so counts as Other.
    ISmartListFilter* filter = m_contactList->GetFilter();
    if (dynamic_cast<AllContactsFilterItem*>(filter))
        return ContactListView::All;
    if (dynamic_cast<FavoriteFilterItem*>(filter))
        return ContactListView::Favorites;
    if (dynamic_cast<SmsFilterItem*>(filter))
        return ContactListView::Sms;
    return ContactListView::Other;
}

bool ContactContainerPanel::HasListFilter() const
{
    return m_contactList->HasFilter();
}

void ContactContainerPanel::ShowView(ContactListView view)
{
    switch (view) {
    case ContactListView::All:
        m_contactList->SetFilter(new AllContactsFilterItem);
        break;
    case ContactListView::Favorites:
        m_contactList->SetFilter(new FavoriteFilterItem);
        break;
    case ContactListView::Sms:
        m_contactList->SetFilter(new SmsFilterItem);
        break;
    // Other stands for many possible filters, so there is none to build and the current one stays.
    case ContactListView::Other:
        break;
    }
}

void ContactContainerPanel::StopIndexTracking()
{
    if (m_indexStrip)
        m_indexStrip->StopTracking();
}

void ContactContainerPanel::StartLoading()
{
    m_contactList->StartLoading();
}

bool ContactContainerPanel::StopLoading(uint32_t milliseconds)
{
    return m_contactList->StopLoading(milliseconds);
}

std::u16string ContactListViewCaption(ContactListView view)
{
    switch (view) {
    case ContactListView::Favorites:
        return GetSettingsStore().GetGlobalText(u"filter.favorite.text");
    case ContactListView::Sms:
        return GetSettingsStore().GetGlobalText(u"filter.sms.text");
    // All and Other both end here, so Other yields the all-contacts caption, not the typed text or
    // the menu filter's name.
    default:
        return GetSettingsStore().GetGlobalText(u"filter.allcontact.text");
    }
}

}
