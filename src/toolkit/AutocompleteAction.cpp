#include "toolkit/AutocompleteAction.h"

#include "toolkit/EditControl.h"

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

std::u16string AutocompleteAction::SelectionValue(EditControl& target, IListItem* row)
{
    std::u16string value = target.GetText();
    if (IsMultiValue(row)) {
        const size_t comma = value.find(u',');
        if (comma != std::u16string::npos && comma > 0)
            value.resize(comma);
    }
    return value;
}

void ShowSelectAction::Execute(intptr_t, intptr_t, intptr_t)
{
}

}
