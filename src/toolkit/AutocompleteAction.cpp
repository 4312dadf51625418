/*
 * Fills a picker's list with choices and finds the row that matches the edit row's current text.
 * The base class supplies single-choice defaults; StringArrayAutocompleteAction adds one row per
 * string and remembers the edit row in Fill, so that OnAccepted can refresh its label afterwards.
 * ShowSelectAction opens the dialog with a provider and a target.
 */
#include "toolkit/AutocompleteAction.h"

#include "theme/SettingsStore.h"
#include "theme/StoredSetting.h"
#include "toolkit/EditControl.h"
#include "toolkit/Label.h"
#include "toolkit/SelectDialog.h"
#include "toolkit/list/SimpleItem.h"
#include "toolkit/list/SmartListControl.h"

namespace nimbrel {

bool AutocompleteAction::IsMultiValue(IListItem*)
{
    return false;
}

bool AutocompleteAction::OnChoose(IListItem*)
{
    return true;
}

void AutocompleteAction::OnAccepted() { }

void AutocompleteAction::SelectCurrent(SmartListControl& list, EditControl& target)
{
    // No row is passed, so an override of IsMultiValue must accept null here.
    const std::u16string value = SelectionValue(target);
    IListItem* match = nullptr;
    {
        // The lock covers only the walk over the rows and is released before the list is asked to
        // scroll.
        SmartListControl::RowLock lock(list);
        for (IListItem* row : list.AllItems()) {
            auto* item = dynamic_cast<SimpleItem*>(row);
            if (item && item->Value() == value) {
                match = row;
                break;
            }
        }
    }
    if (!match)
        return;
    const int index = list.GetVisibleIndexOf(match);
    if (index >= 0)
        list.ScrollToIndex(index, true);
}

std::u16string AutocompleteAction::SelectionValue(EditControl& target, IListItem* row)
{
    std::u16string value = target.GetText();
    if (IsMultiValue(row)) {
        // For a multi-value provider "a,b" gives "a", while ",b" stays whole.
        const size_t comma = value.find(u',');
        if (comma != std::u16string::npos && comma > 0)
            value.resize(comma);
    }
    return value;
}

StringArrayAutocompleteAction::StringArrayAutocompleteAction(std::vector<std::u16string> choices)
    : m_choices(std::move(choices))
{
}

void StringArrayAutocompleteAction::Fill(SmartListControl& list, EditControl& target)
{
    m_target = &target;
    SettingsStore& store = GetSettingsStore();
    for (const std::u16string& choice : m_choices) {
        auto* row = new SimpleItem(&list, choice);
        // Looked up quietly: a choice without a label of its own is no error.
        if (const StoredSetting* label = store.ResolveKey(u"select", u"settinglabel", choice, u"text"))
            row->SetLabel(std::u16string(label->Text()));
        list.AddItem(row);
    }
}

void StringArrayAutocompleteAction::OnAccepted()
{
    // Null until Fill has run; there is no label to refresh then.
    if (!m_target)
        return;
    if (auto* label = dynamic_cast<Label*>(m_target->Input()))
        label->ResetSettingCache();
}

void ShowSelectAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (m_target)
        SelectDialog::Open(m_provider, *m_target);
}

}
