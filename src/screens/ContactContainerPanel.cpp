#include "screens/ContactContainerPanel.h"

#include "screens/IconPanel.h"
#include "theme/SettingsStore.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/Window.h"

namespace nimbrel {

ContactContainerPanel::ContactContainerPanel(WindowHandle ownerWindow, std::u16string_view name)
    : Panel(ownerWindow, name)
{
    auto contactList = std::make_unique<LightControl>(ownerWindow, u"contactlist", u"contactlist");
    auto iconPanel = std::make_unique<IconPanel>(ownerWindow, u"iconpanel");
    m_iconPanel = iconPanel.get();
    m_contactList = contactList.get();
    AddChild(std::move(iconPanel));
    AddChild(std::move(contactList));
    ShowView(ContactListView::All);
}

ContactContainerPanel::~ContactContainerPanel() = default;

void ContactContainerPanel::OnTransitionStart()
{
    ContainerPanel::OnTransitionStart();
    StopIndexTracking();
}

void ContactContainerPanel::ShowView(ContactListView view)
{
    if (view == ContactListView::Other)
        return;
    m_view = view;
    if (HeaderLabel* header = Header()) {
        header->SetTitle(ContactListViewCaption(view));
        Invalidate(header->Bounds());
    }
}

void ContactContainerPanel::StopIndexTracking() { }

void ContactContainerPanel::StartLoading() { }

std::u16string ContactListViewCaption(ContactListView view)
{
    switch (view) {
    case ContactListView::Favorites:
        return GetSettingsStore().GetGlobalText(u"filter.byfavorite.text");
    case ContactListView::Sms:
        return GetSettingsStore().GetGlobalText(u"filter.bysms.text");
    default:
        return GetSettingsStore().GetGlobalText(u"filter.allcontact.text");
    }
}

}
