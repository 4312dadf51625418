/*
 * Lets the user pick list rows and writes their values back to an edit control. Open fills the
 * list and ticks the rows already named in the target's text. A tap goes through
 * SelectDialogOkAction, which either leaves the dialog open for more picks or accepts it. OnOk
 * then runs SelectedAction, which joins the ticked values into the target.
 */
#include "toolkit/SelectDialog.h"

#include "core/TextRoutines.h"
#include "toolkit/AutocompleteAction.h"
#include "toolkit/EditControl.h"
#include "toolkit/Label.h"
#include "toolkit/TextInputControl.h"
#include "toolkit/list/LeftSearchPanel.h"
#include "toolkit/list/SimpleItem.h"
#include "toolkit/list/SmartListControl.h"

#include <algorithm>

namespace nimbrel {

// Only leading white space is removed, so "Ann, Bob Lee" gives "Ann" and "Bob Lee". A value that
// itself contains a comma is split and will not match its row.
std::vector<std::u16string> SplitPickedValues(std::u16string_view text)
{
    std::vector<std::u16string> pieces;
    SplitString(text, u",", pieces);
    for (std::u16string& piece : pieces) {
        const auto first = std::find_if(piece.begin(), piece.end(), [](char16_t c) { return !IsWhiteSpace(c); });
        piece.erase(piece.begin(), first);
    }
    return pieces;
}

void SelectDialogOkAction::Execute(IListItem* row, int, int)
{
    if (!row)
        return;
    // The tap toggles the row before the provider is asked, so IsMultiValue and OnChoose see its
    // new state.
    const bool ticked = !row->IsSelected();
    row->SetSelected(ticked);
    AutocompleteAction* provider = m_dialog.Provider();
    if (provider && provider->IsMultiValue(row))
        return;
    // For a single choice the tapped row ends up ticked even if the toggle had just cleared it.
    // The lock ends with this block, before OnOk leads to GetCheckedItems, which locks the list
    // again.
    if (SmartListControl* list = m_dialog.List()) {
        SmartListControl::RowLock lock(*list);
        for (IListItem* other : list->AllItems())
            other->SetSelected(other == row);
    }
    // Without a provider the picker picks one row and closes on it.
    if (!provider || provider->OnChoose(row))
        m_dialog.OnOk(0, 0, 0);
}

SelectDialog::SelectDialog(WindowHandle ownerWindow)
    : SimpleDialog(ownerWindow, u"selectdialog")
{
    m_list = Add<SmartListControl>(ownerWindow, u"selectlist");
    m_searchPanel = Add<LeftSearchPanel>(m_list, ownerWindow, u"selectsearch");
    m_itemAction = std::make_unique<SelectDialogOkAction>(*this);
    m_list->SetItemClickAction(m_itemAction.get());
}

SelectDialog::~SelectDialog()
{
    // The list goes with the panel's children, after the actions it points to.
    if (m_list)
        m_list->SetItemClickAction(nullptr);
}

SelectDialog* SelectDialog::Open(AutocompleteAction* provider, EditControl& target)
{
    auto dialog = std::make_unique<SelectDialog>(target.OwnerWindow());
    dialog->m_onOkAction = std::make_unique<SelectedAction>(*dialog, target);
    dialog->m_provider = provider;
    // The rows must exist before the current values can be matched against them.
    if (provider)
        provider->Fill(*dialog->m_list, target);
    if (auto* input = dynamic_cast<TextInputControl*>(target.Input())) {
        const std::vector<std::u16string> values = SplitPickedValues(input->GetText());
        SmartListControl::RowLock lock(*dialog->m_list);
        for (IListItem* row : dialog->m_list->AllItems()) {
            auto* item = dynamic_cast<SimpleItem*>(row);
            if (item && std::find(values.begin(), values.end(), item->Value()) != values.end())
                item->SetSelected(true);
        }
    }
    return Show(std::move(dialog));
}

std::vector<IListItem*> SelectDialog::GetCheckedItems() const
{
    std::vector<IListItem*> checked;
    SmartListControl::RowLock lock(*m_list);
    for (IListItem* row : m_list->AllItems()) {
        if (row->IsSelected())
            checked.push_back(row);
    }
    return checked;
}

void SelectDialog::OnOk(intptr_t a, intptr_t b, intptr_t c)
{
    // The target is updated first, then the provider is told, and the base class finishes last.
    m_result = m_list->GetSelectedItem();
    if (m_onOkAction)
        m_onOkAction->Execute(a, b, c);
    if (m_provider)
        m_provider->OnAccepted();
    SimpleDialog::OnOk(a, b, c);
}

void SelectDialog::OnCancel(intptr_t a, intptr_t b, intptr_t c)
{
    m_result = nullptr;
    SimpleDialog::OnCancel(a, b, c);
}

void SelectedAction::Execute(intptr_t, intptr_t, intptr_t)
{
    std::u16string text;
    // A flag marks the first value, because testing `text` for emptiness would lose the separator
    // after an empty first value. The ", " matches what SplitPickedValues takes apart on the next
    // opening.
    bool first = true;
    for (IListItem* row : m_dialog.GetCheckedItems()) {
        auto* item = dynamic_cast<SimpleItem*>(row);
        if (!item)
            continue;
        if (!first)
            text += u", ";
        text += item->Value();
        first = false;
    }
    LightControl* input = m_target.Input();
    // With nothing ticked, a text input is cleared and marked as changed, while a label keeps its
    // old text.
    if (auto* textInput = dynamic_cast<TextInputControl*>(input)) {
        textInput->SetText(text);
        textInput->SetChanged(true);
        return;
    }
    if (auto* label = dynamic_cast<Label*>(input); label && !text.empty()) {
        label->SetName(text);
        // The cached settings were read under the previous name, so they are dropped before the
        // layout reads them again.
        label->ResetSettingCache();
        // An empty reference reads the text again and leaves the label in place.
        label->Layout({});
    }
}

}
