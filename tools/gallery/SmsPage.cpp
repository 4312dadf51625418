// The page "sms": the conversation screen for one number, its history loaded
// from the program folder's messaging store and call log (which `modem` fills)
// as the program loads it, bubbles and all. `gallery sms [--number NUMBER]
// [--name NAME]`: with a name the conversation is a contact's, without one a
// sender's who is no contact (with "Add as contact..."). Every effect prints
// one line: "rows N" each time the conversation's row count changes, "read
// TEXT" and "unread TEXT" when a bubble's state changes, "call NUMBER", "add
// NUMBER".

#include "GalleryPage.h"

#include "contacts/ContactListItem.h"
#include "contacts/SmsContactListItem.h"
#include "messaging/SMSMessage.h"
#include "messaging/SMSPanel.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/contacts/ContactProperties.h"
#include "platform/files/TextEncoding.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/Panel.h"
#include "toolkit/Window.h"

#include <map>
#include <memory>
#include <string>

namespace nimbrel::gallery {
namespace {

constexpr std::u16string_view SmsPageLines = u"panel.smspanel.box=0,0,100%,100%\n";

void Print(std::string_view what, std::u16string_view text)
{
    PrintEffect(std::string(what) + (text.empty() ? "" : " " + ToUtf8(text)));
}

// The conversation screen, telling what changed in its list after each paint.
class GallerySmsPanel final : public SMSPanel {
public:
    using SMSPanel::SMSPanel;

    int Paint(PaintContext& context, const Rect& clip) override
    {
        const int result = SMSPanel::Paint(context, clip);
        Report();
        return result;
    }

private:
    void Report()
    {
        std::vector<std::pair<std::u16string, bool>> states;
        std::map<const void*, bool> read;
        {
            SmartListControl::RowLock lock(*ConversationList());
            for (IListItem* row : ConversationList()->AllItems()) {
                auto* bubble = static_cast<SMSMessage*>(row);
                read[bubble] = bubble->IsRead();
                auto known = m_read.find(bubble);
                if (known != m_read.end() && known->second != bubble->IsRead())
                    states.emplace_back(bubble->UnwrappedText(), bubble->IsRead());
            }
        }
        if (static_cast<int>(read.size()) != m_rows) {
            m_rows = static_cast<int>(read.size());
            PrintEffect("rows " + std::to_string(m_rows));
        }
        for (const auto& [text, isRead] : states)
            Print(isRead ? "read" : "unread", text);
        m_read = std::move(read);
    }

    int m_rows { -1 };
    std::map<const void*, bool> m_read;
};

void BuildSmsPage(Window& window, Panel& page, const GalleryArguments& arguments)
{
    const WindowHandle owner = window.Handle();
    const std::u16string number = FromUtf8(arguments.Value("--number", "+491511234567"));
    const std::u16string name = FromUtf8(arguments.Value("--name", ""));
    ListItemRef contact;
    if (name.empty()) {
        contact = ListItemRef(new SmsContactListItem(nullptr, number, number, true));
    } else {
        auto* row = new ContactListItem(nullptr);
        row->oid = 1;
        row->firstLine = name;
        row->detailHeader = name;
        row->phones.push_back({ number, ContactProperty::MobilePhone });
        contact = ListItemRef(row);
    }

    if (HeaderLabel* header = page.Header())
        header->SetTitle(name.empty() ? number : name);
    auto made = std::make_unique<GallerySmsPanel>(owner, u"smspanel");
    SMSPanel* panel = made.get();
    SmsPanelHooks hooks;
    hooks.addContact = [](WindowHandle, const std::u16string& added) { Print("add", added); };
    hooks.call = [](WindowHandle, const std::u16string& called, const std::u16string&) { Print("call", called); };
    panel->SetHooks(std::move(hooks));
    page.AddChild(std::move(made));
    // The screen holds the contact from here on.
    auto* shown = static_cast<ContactListItem*>(contact.Get());
    panel->SetContact(shown, shown->phones.empty() ? PhoneEntry { number, 0 } : shown->phones.front());
}

const GalleryPageRegistration registration { { "sms", SmsPageLines, &BuildSmsPage } };

}
}
