// The page "contacts": the contact list loaded by its loading thread from the
// program folder's store and cache, as the program loads it, with its letter
// strip, its filter menu behind the button "filterbutton" and typing. As in
// the program, its rows count the SMS and calls of the messaging store and
// call log, and it follows the contacts store's changes while it shows. Every
// effect prints one line: "loaded N", "caption TEXT", "shown N", "open LABEL",
// "call NUMBER", "sms NUMBER", "add NUMBER".

#include "GalleryPage.h"
#include "GalleryWindow.h"

#include "contacts/ContactListItem.h"
#include "contacts/PoomApplication.h"
#include "messaging/ContactListCounting.h"
#include "messaging/SmsCounters.h"
#include "platform/files/TextEncoding.h"
#include "screens/ContactListFilters.h"
#include "screens/ContactListHooks.h"
#include "screens/ContactSmartListControl.h"
#include "screens/ContactStoreChanges.h"
#include "screens/FilterMenuPanel.h"
#include "screens/PhonePadKeys.h"
#include "toolkit/Action.h"
#include "toolkit/Button.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/Panel.h"
#include "toolkit/Window.h"
#include "toolkit/list/LeftSearchPanel.h"

#include <memory>
#include <string>

namespace nimbrel::gallery {
namespace {

constexpr std::u16string_view ContactsPageLines =
    u"contactlist.contactlist.box=12p,42p,100%,-30p\n"
    u"contactlist.contactlist.background=fill(#FFFFFF)\n"
    u"filtermenupanel.filters.box=0,0,100%,100%\n"
    u"list.filterlist.box=12p,42p,100%,-30p\n"
    u"list.filterlist.background=fill(#FFFFFF)\n"
    u"list.filterlist.item.font=14p,regular,Segoe UI,#000000\n"
    u"button.filterbutton.box=0,-30p,100%,100%\n"
    u"button.filterbutton.text=Filter...\n"
    u"button.filterbutton.background=fill(#FFB73D)\n"
    u"button.filterbutton.background.pressed=fill(#FF8C00)\n"
    u"button.filterbutton.font=12p,bold,Segoe UI,#000000\n";

void Print(std::string_view what, std::u16string_view text)
{
    PrintEffect(std::string(what) + (text.empty() ? "" : " " + ToUtf8(text)));
}

// The list, telling how many contact rows each filter change leaves.
class GalleryContactList : public ContactSmartListControl {
public:
    GalleryContactList(WindowHandle owner, std::u16string_view name)
        : ContactSmartListControl(owner, name)
        , m_click(*this)
    {
        SetItemClickAction(&m_click);
    }
    ~GalleryContactList() override { SetItemClickAction(nullptr); }

protected:
    void OnFilterChanged() override { PrintEffect("shown " + std::to_string(ShownContactCount())); }

private:
    ContactItemClickAction m_click;
};

// Opens the filter menu, or takes it a level back.
class ToggleMenuAction : public Action {
public:
    ToggleMenuAction(FilterMenuPanel& menu, Panel& page)
        : m_menu(menu)
        , m_page(page)
    {
    }
    void Execute(intptr_t, intptr_t, intptr_t) override { m_menu.Toggle(m_page.Bounds()); }

private:
    FilterMenuPanel& m_menu;
    Panel& m_page;
};

// The pages the list hands over to do not exist here: each prints what it
// was given. The SMS and call counts are the program's own.
void PrintHooks()
{
    ContactListHooks hooks;
    hooks.openContact = [](WindowHandle, IListItem* row) {
        if (auto* contact = dynamic_cast<ContactListItem*>(row))
            Print("open", contact->firstLine);
    };
    hooks.openConversation = [](WindowHandle, IListItem*, const PhoneEntry& number) { Print("sms", number.number); };
    hooks.call = [](WindowHandle, const std::u16string& number, const std::u16string&) { Print("call", number); };
    hooks.sendSms = [](WindowHandle, const std::u16string& number) { Print("sms", number); };
    hooks.addContact = [](WindowHandle, const std::u16string& number) { Print("add", number); };
    hooks.editCallNumber = [](WindowHandle, ContactListItem&, const PhoneEntry& number) { Print("call", number.number); };
    // This page has no phone pad: typing spells names with the settings' "keys.map".
    hooks.phonePadKeys = [] { return CurrentPhonePadKeys(); };
    hooks.recountSmsAndCalls = SmsAndCallRecount(std::make_shared<SmsCounters>());
    SetContactListHooks(std::move(hooks));
}

void BuildContactsPage(Window& window, Panel& page, const GalleryArguments&)
{
    const WindowHandle owner = window.Handle();
    PrintHooks();
    StartPoom(owner);

    auto made = std::make_unique<GalleryContactList>(owner, u"contactlist");
    ContactSmartListControl* list = made.get();
    list->SetFilter(new AllContactsFilterItem);
    if (HeaderLabel* header = page.Header()) {
        auto shown = std::make_shared<std::u16string>();
        list->SetCaptionLabel(header, [header, shown](std::u16string_view caption) {
            header->SetTitle(caption);
            if (caption != *shown) {
                *shown = caption;
                Print("caption", caption);
            }
        });
    }
    list->SetLoadedListener([](int rows) { PrintEffect("loaded " + std::to_string(rows)); });
    // The store tells the window of every contact created, changed or deleted meanwhile.
    if (auto* gallery = dynamic_cast<GalleryWindow*>(&window)) {
        gallery->SetMessageListener([list](MessageId message, uintptr_t wParam, intptr_t) {
            ApplyContactStoreChange(*list, message, static_cast<ContactOid>(wParam));
            return false;
        });
    }

    auto menu = std::make_unique<FilterMenuPanel>(owner, u"filters", list);
    FilterMenuPanel* filterMenu = menu.get();
    filterMenu->SetVisible(false);
    // From the top: the button, the strip over the list's edge, the menu, the list.
    page.Add<Button>(owner, u"filterbutton", std::make_unique<ToggleMenuAction>(*filterMenu, page));
    page.Add<LeftSearchPanel>(list, owner, u"indexcontactsearch");
    page.AddChild(std::move(menu));
    page.AddChild(std::move(made));
    list->StartLoading();
}

const GalleryPageRegistration registration { { "contacts", ContactsPageLines, &BuildContactsPage } };

}
}
