/*
 * Gives the settings store index-based access to the options list so that the theme's group can be
 * read, removed and rebuilt. Row turns a list item back into a plain ThemeOptionRow by testing the
 * class of the item and of the control it hosts. The insert methods therefore have to build
 * exactly the classes that Row tests for. Each inserted control gets the list's context first and
 * then passes into a ThemeOptionItem, which owns it.
 */
#include "toolkit/list/ThemeOptionRows.h"

#include "toolkit/AutocompleteAction.h"
#include "toolkit/CheckButton.h"
#include "toolkit/EditControl.h"
#include "toolkit/Label.h"
#include "toolkit/list/SmartListControl.h"

namespace nimbrel {

// Every row's control reads its settings in the list's context, the dialog's name.

ThemeOptionItem::ThemeOptionItem(SmartListControl* owner, std::unique_ptr<LightControl> control,
    std::unique_ptr<AutocompleteAction> picker)
    : ControlItem(owner, std::move(control))
    , m_picker(std::move(picker))
{
}

// Defined here because the header only forward-declares AutocompleteAction, and unique_ptr needs
// the complete type to delete it.
ThemeOptionItem::~ThemeOptionItem() = default;

int ThemeOptionRows::RowCount() const
{
    return m_list.GetItemCount();
}

ThemeOptionRow ThemeOptionRows::Row(int index) const
{
    ThemeOptionRow row;
    IListItem* item = m_list.GetItemAt(index);
    // The item's class alone marks the group, so a group header carries the flag as well as an
    // option's row.
    row.themeGroup = dynamic_cast<ThemeOptionItem*>(item) != nullptr;
    auto* hosting = dynamic_cast<ControlItem*>(item);
    LightControl* control = hosting ? hosting->Control() : nullptr;
    // An item without a control, or no item at all, still gives a row: the fields below keep their
    // defaults.
    if (!control)
        return row;
    row.name = control->Name();
    if (auto* check = dynamic_cast<CheckButton*>(control)) {
        row.kind = ThemeOptionRow::Kind::Check;
        row.checked = check->IsChecked();
    } else if (auto* edit = dynamic_cast<EditControl*>(control)) {
        row.kind = ThemeOptionRow::Kind::Pick;
        // The choice is read from the label's name, not from the text it shows.
        if (auto* label = dynamic_cast<Label*>(edit->Input()))
            row.picked = label->Name();
    }
    return row;
}

void ThemeOptionRows::RemoveRow(int index)
{
    IListItem* item = m_list.GetItemAt(index);
    // The list gives up its reference; the row goes unless a screen still holds one.
    if (item && m_list.RemoveItem(item))
        item->Dispose();
}

void ThemeOptionRows::InsertGroupHeader(int index, std::u16string_view name)
{
    auto header = std::make_unique<SeparatorLabel>(m_list.OwnerWindow(), name);
    header->SetContext(m_list.Context());
    m_list.InsertItem(index, new ThemeOptionItem(&m_list, std::move(header)));
}

void ThemeOptionRows::InsertCheckRow(int index, std::u16string_view key, bool checked)
{
    auto check = std::make_unique<CheckButton>(m_list.OwnerWindow(), key);
    check->SetChecked(checked);
    check->SetContext(m_list.Context());
    m_list.InsertItem(index, new ThemeOptionItem(&m_list, std::move(check)));
}

void ThemeOptionRows::InsertPickRow(int index, std::u16string_view key, std::u16string_view current,
    const std::vector<std::u16string>& choices)
{
    const WindowHandle window = m_list.OwnerWindow();
    // The label shows the text found for the choice it is named after; picking renames it.
    auto label = std::make_unique<Label>(window, current);
    label->SetType(u"settinglabel");
    auto picker = std::make_unique<StringArrayAutocompleteAction>(choices);
    // The edit control gets a bare pointer to the picker. Moving the unique_ptr into the item
    // below changes the owner but not the object's address, so the pointer still fits.
    std::unique_ptr<EditControl> row = EditControl::WithoutProperty(window, key, std::move(label), picker.get());
    row->SetContext(m_list.Context());
    m_list.InsertItem(index, new ThemeOptionItem(&m_list, std::move(row), std::move(picker)));
}

}
