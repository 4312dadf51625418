// The page "edit": a hint, a section heading, two edit rows (a name and a
// birthday read as if from a contact) and a button that prints what the rows
// would save. A tap on an input docks the input panel and lays the edit box
// over the input; typing goes into it.

#include "GalleryPage.h"

#include "core/TextRoutines.h"
#include "platform/files/TextEncoding.h"
#include "toolkit/Button.h"
#include "toolkit/EditControl.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"
#include "toolkit/SoftInputPanel.h"
#include "toolkit/TextInputControl.h"
#include "toolkit/Window.h"

#include <string>

namespace nimbrel::gallery {
namespace {

constexpr std::u16string_view EditPageLines =
    u"label.hint.box=5p,48p,-5p,84p\n"
    u"label.hint.text=Tap a field and type. Save prints what would be saved.\n"
    u"label.hint.font=10p,regular,Segoe UI,#404040\n"
    u"label.hint.text.box=0,0,100%,100%\n"
    u"separatorlabel.section.box=0,88p,100%,108p\n"
    u"separatorlabel.section.text=Contact\n"
    u"editcontrol.name.left.box=5p,114p,35%,150p\n"
    u"editcontrol.name.right.box=35%,114p,-5p,150p\n"
    u"editcontrol.birthday.left.box=5p,156p,35%,184p\n"
    u"editcontrol.birthday.right.box=35%,156p,-5p,184p\n"
    u"propertylabel.name.text=Name\n"
    u"propertylabel.birthday.text=Birthday\n"
    u"propertylabel.*.font=12p,regular,Segoe UI,#000000\n"
    u"propertylabel.*.text.box=0,0,100%,100%\n"
    u"propertytextcontrol.*.box=0,0,100%,100%\n"
    u"propertytextcontrol.*.background=vgradient(#FFF4D0,#FFC860),solidborder(#C08020,2)\n"
    u"propertytextcontrol.*.unfocused.background=fill(#F0F0F0),solidborder(#999999,2)\n"
    u"button.save.box=60p,194p,180p,226p\n"
    u"button.save.text=Save\n"
    u"button.save.background=fill(#3060C0),margin(4)\n"
    u"button.save.background.pressed=fill(#C03030),margin(4)\n"
    u"button.save.font=12p,bold,Arial,#FFFFFF\n"
    u"button.save.font.pressed=12p,bold,Arial,#FFFFFF\n";

// Property ids of the two rows: a text and a date.
constexpr uint32_t NamePropertyId = (0x0001u << 16) | PropertyTypeText;
constexpr uint32_t BirthdayPropertyId = (0x0002u << 16) | PropertyTypeTime;

// One printed line holds the text on one line: every line break reads "\n".
std::string OnOneLine(std::u16string_view text)
{
    std::u16string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            line += u"\\n";
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            line += text[i];
        }
    }
    return ToUtf8(line);
}

// Prints what saving the rows would write.
class SaveAction : public Action {
public:
    SaveAction(EditControl* name, EditControl* birthday)
        : m_name(name)
        , m_birthday(birthday)
    {
    }

    void Execute(intptr_t, intptr_t, intptr_t) override
    {
        PrintEffect("text name " + OnOneLine(m_name->GetText()));
        PrintEffect(std::string("modified name ") + (m_name->IsModified() ? "1" : "0"));
        PropertyValue date;
        switch (m_birthday->ReadPropertyValue(date)) {
        case PropertyRead::Value:
            PrintEffect("date birthday " + ToUtf8(FormatDate(date.time)));
            break;
        case PropertyRead::Delete:
            PrintEffect("date birthday deleted");
            break;
        case PropertyRead::Unchanged:
            PrintEffect("date birthday unchanged");
            break;
        }
    }

private:
    EditControl* m_name;
    EditControl* m_birthday;
};

// The stored item the rows are read from: no name yet, born on 24 December 1990.
struct StoredContact {
    uint32_t ids[2] { NamePropertyId, BirthdayPropertyId };
    PropertyValue values[2];

    StoredContact()
    {
        values[0].propertyId = NamePropertyId;
        values[0].flags = PropertyNotFound;
        values[1].propertyId = BirthdayPropertyId;
        SystemTime birthday;
        birthday.year = 1990;
        birthday.month = 12;
        birthday.day = 24;
        values[1].time = SystemTimeToFileTime(birthday).value_or(FileTime {});
    }
};

void BuildEditPage(Window& window, Panel& page, const GalleryArguments&)
{
    // The page types: the input panel docks for its inputs.
    InitSip();
    const WindowHandle owner = window.Handle();
    page.Add<Label>(owner, u"hint");
    page.Add<SeparatorLabel>(owner, u"section");

    const StoredContact contact;
    auto* name = page.Add<EditControl>(owner, u"name", std::make_unique<PropertyTextInputControl>(owner, u"name"),
        contact.ids, contact.values, NamePropertyId, nullptr);
    auto* birthday = page.Add<EditControl>(owner, u"birthday", std::make_unique<PropertyTextInputControl>(owner, u"birthday"),
        contact.ids, contact.values, BirthdayPropertyId, nullptr);
    page.Add<Button>(owner, u"save", std::make_unique<SaveAction>(name, birthday));
}

const GalleryPageRegistration registration { { "edit", EditPageLines, &BuildEditPage } };

}
}
