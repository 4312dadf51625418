// The page "dialogs": a confirmation, a dialog with ok and cancel, a
// single-choice and a multi-choice picker whose results show in two rows, and
// a paged pop-up menu with a sub-menu; a tap on the header's hit area opens
// the header menu. Each answer is printed as one line.

#include "GalleryPage.h"
#include "TransitionsPageShots.h"

#include "platform/files/TextEncoding.h"
#include "toolkit/AutocompleteAction.h"
#include "toolkit/BorderPanel.h"
#include "toolkit/Button.h"
#include "toolkit/ConfirmDialog.h"
#include "toolkit/EditControl.h"
#include "toolkit/Label.h"
#include "toolkit/MenuNode.h"
#include "toolkit/Panel.h"
#include "toolkit/SimpleDialog.h"
#include "toolkit/TextInputControl.h"
#include "toolkit/Window.h"

#include <string>

namespace nimbrel::gallery {
namespace {

// Each line's second word is the name a control gets in BuildDialogsPage, so "button.pick.box"
// places the button made as u"pick"; renaming one side alone leaves the control without its line.
// The buttons stand in two columns, from 10p to 115p and from 125p to 230p. Both result rows split
// at 35% of the width, label to the left and value to the right.
constexpr std::u16string_view DialogsPageLines =
    u"panel.gallery.background=fill(#D0E0F0)\n"
    u"button.confirm.box=10p,52p,115p,87p\n"
    u"button.confirm.text=Confirm\n"
    u"button.dialog.box=125p,52p,230p,87p\n"
    u"button.dialog.text=Dialog\n"
    u"button.pick.box=10p,95p,115p,130p\n"
    u"button.pick.text=Pick\n"
    u"button.pickmany.box=125p,95p,230p,130p\n"
    u"button.pickmany.text=Pick many\n"
    u"button.menu.box=10p,138p,115p,173p\n"
    u"button.menu.text=Menu\n"
    u"button.confirm.background=fill(#3060C0),margin(4)\n"
    u"button.dialog.background=fill(#3060C0),margin(4)\n"
    u"button.pick.background=fill(#3060C0),margin(4)\n"
    u"button.pickmany.background=fill(#3060C0),margin(4)\n"
    u"button.menu.background=fill(#3060C0),margin(4)\n"
    u"button.*.font=12p,bold,Arial,#FFFFFF\n"
    u"button.*.font.pressed=12p,bold,Arial,#FFFFFF\n"
    u"editcontrol.picked.left.box=5p,185p,35%,213p\n"
    u"editcontrol.picked.right.box=35%,185p,-5p,213p\n"
    u"editcontrol.pickedmany.left.box=5p,219p,35%,247p\n"
    u"editcontrol.pickedmany.right.box=35%,219p,-5p,247p\n"
    u"propertylabel.picked.text=Picked\n"
    u"propertylabel.pickedmany.text=Many\n"
    u"propertylabel.*.font=12p,regular,Segoe UI,#000000\n"
    u"propertylabel.*.text.box=0,4p,100%,100%\n"
    u"textcontrol.*.box=0,0,100%,100%\n"
    u"textcontrol.*.font=12p,regular,Segoe UI,#000000\n"
    u"textcontrol.*.text.box=3p,3p,-3p,-3p\n"
    u"textcontrol.*.background=fill(#FFFFFF),solidborder(#7090B0,1)\n"
    u"confirm.gallery.message.text=Remove %s from the list?\n"
    u"label.confirmdialog.content.font=13p,regular,Segoe UI,#000000\n"
    u"button.confirmdialog.ok.background=fill(#3060C0),margin(4)\n"
    u"button.confirmdialog.cancel.background=fill(#A0A0A0),margin(4)\n"
    u"header.dialog.text=Dialog\n"
    u"panel.dialog.background=fill(#FFF0C0)\n"
    u"label.message.box=10p,60p,-10p,120p\n"
    u"label.message.text=A dialog with Ok and Cancel.\n"
    u"label.message.font=13p,regular,Segoe UI,#000000\n"
    u"header.selectdialog.text=Choose\n"
    u"list.selectlist.item.font=14p,regular,Segoe UI,#000000\n"
    u"menubutton.*.font=13p,regular,Segoe UI,#000000\n";

class PrintAction : public Action {
public:
    explicit PrintAction(std::string line) : m_line(std::move(line)) { }
    void Execute(intptr_t, intptr_t, intptr_t) override { PrintEffect(m_line); }

private:
    std::string m_line;
};

// Asks, with a fresh confirmation each time: one asks only once.
class AskAction : public Action {
public:
    explicit AskAction(Panel& page) : m_page(page) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override
    {
        // The confirmation is a local, so it is gone when this call returns. Its first text,
        // "gallery", picks the line "confirm.gallery.message.text" above, and "Alice" goes with
        // the "%s" in it.
        ConfirmAction confirm(&m_page, u"gallery", std::make_unique<PrintAction>("confirm yes"), u"Alice");
        // Set before Execute, so that a refusal has its own line to print as well.
        confirm.SetNoAction(std::make_unique<PrintAction>("confirm no"));
        confirm.Execute(a, b, c);
    }

private:
    Panel& m_page;
};

class GalleryDialog : public SimpleDialog {
public:
    // The name "dialog" ties this to the "header.dialog" and "panel.dialog" lines, and the label's
    // name "message" to the "label.message" lines, which hold the text shown.
    explicit GalleryDialog(WindowHandle owner)
        : SimpleDialog(owner, u"dialog")
    {
        Add<Label>(owner, u"message");
    }
    // Prints first and then passes the same three values on to the base, whose own handling of Ok
    // still has to run. OnCancel follows the same order.
    void OnOk(intptr_t a, intptr_t b, intptr_t c) override
    {
        PrintEffect("dialog ok");
        SimpleDialog::OnOk(a, b, c);
    }
    void OnCancel(intptr_t a, intptr_t b, intptr_t c) override
    {
        PrintEffect("dialog cancel");
        SimpleDialog::OnCancel(a, b, c);
    }
};

class OpenDialogAction : public Action {
public:
    explicit OpenDialogAction(WindowHandle owner) : m_owner(owner) { }
    // A new dialog is made for each tap and handed over to Show, so no state carries over from one
    // showing to the next. The action itself keeps just the owner's handle.
    void Execute(intptr_t, intptr_t, intptr_t) override { SimpleDialog::Show(std::make_unique<GalleryDialog>(m_owner)); }

private:
    WindowHandle m_owner;
};

// The cities, printing what was picked once it is written into the row.
class CityPicker : public StringArrayAutocompleteAction {
public:
    explicit CityPicker(bool many)
        : StringArrayAutocompleteAction({ u"Berlin", u"Lisbon", u"Oslo", u"Paris", u"Rome" })
        , m_many(many)
    {
    }
    // The item asked about plays no part: one flag, fixed when the picker is made, decides between
    // single and multiple choice for the whole list.
    bool IsMultiValue(IListItem*) override { return m_many; }
    void OnAccepted() override
    {
        // The base call has to come first, because the line printed below is read back from the
        // row and would otherwise show the text from before this pick. Without a target row
        // nothing is printed.
        StringArrayAutocompleteAction::OnAccepted();
        if (EditControl* row = Target())
            PrintEffect("picked " + ToUtf8(row->GetText()));
    }

private:
    bool m_many;
};

// The buttons' actions get plain pointers to these two, so they stand at namespace scope, where
// they outlive a single page build. There are two because the flag is fixed for each object.
CityPicker g_single { false };
CityPicker g_many { true };

class OpenMenuAction : public Action {
public:
    explicit OpenMenuAction(Panel& page) : m_page(page) { }
    void Execute(intptr_t, intptr_t, intptr_t) override
    {
        // ShowMenu takes the whole tree over, so it is built anew for each tap.
        auto root = std::make_unique<MenuNode>(u"gallery");
        for (int i = 1; i <= 12; ++i) {
            // The label serves both as the shown text and as the end of the printed line: for i =
            // 3 the entry reads "Entry 3" and prints "menu Entry 3".
            const std::string label = "Entry " + std::to_string(i);
            root->AddLiteral(FromUtf8(label), std::make_unique<PrintAction>("menu " + label));
        }
        // An entry without an action, used as the parent of the three below. The pointer is a
        // plain one into the tree, so the children are added before the root is moved away.
        MenuNode* sub = root->AddLiteral(u"Sub");
        for (int i = 1; i <= 3; ++i) {
            const std::string label = "Sub " + std::to_string(i);
            sub->AddLiteral(FromUtf8(label), std::make_unique<PrintAction>("menu " + label));
        }
        // The last action stands for leaving the menu without a choice, so that this prints a line
        // too.
        BorderPanel::ShowMenu(m_page, std::move(root), std::make_unique<PrintAction>("menu cancel"));
    }

private:
    Panel& m_page;
};

// Makes a row that is bound to no stored property and just shows text, and returns a plain pointer
// to it while the page keeps the row.
EditControl* AddResultRow(Panel& page, std::u16string_view name)
{
    const WindowHandle owner = page.OwnerWindow();
    auto row = EditControl::WithoutProperty(owner, name, std::make_unique<TextInputControl>(owner, u"value"), nullptr);
    // The cast relies on AddChild giving back the very control it was handed, which was made as an
    // EditControl just above.
    return static_cast<EditControl*>(page.AddChild(std::move(row)));
}

void BuildDialogsPage(Window& window, Panel& page, const GalleryArguments& arguments)
{
    InstallMidShots(arguments);
    const WindowHandle owner = window.Handle();
    page.Add<Button>(owner, u"confirm", std::make_unique<AskAction>(page));
    page.Add<Button>(owner, u"dialog", std::make_unique<OpenDialogAction>(owner));
    // Both rows are made before the two pick buttons, since each of those actions needs the
    // pointer to the row it writes into.
    EditControl* picked = AddResultRow(page, u"picked");
    EditControl* pickedMany = AddResultRow(page, u"pickedmany");
    page.Add<Button>(owner, u"pick", std::make_unique<ShowSelectAction>(&g_single, picked));
    page.Add<Button>(owner, u"pickmany", std::make_unique<ShowSelectAction>(&g_many, pickedMany));
    page.Add<Button>(owner, u"menu", std::make_unique<OpenMenuAction>(page));
}

// No check function is given, so this page is built with whatever arguments come.
const GalleryPageRegistration registration { { "dialogs", DialogsPageLines, &BuildDialogsPage } };

}
}
