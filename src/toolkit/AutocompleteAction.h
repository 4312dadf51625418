#pragma once

#include "toolkit/Action.h"

#include <string>

namespace nimbrel {

class EditControl;
class SmartListControl;
class IListItem;

// A picker's provider: fills the picker's list with the choices for an edit
// row and hears what the user chose. The picker itself (the select dialog,
// which calls Fill and SelectCurrent) is built on top of this.
class AutocompleteAction {
public:
    virtual ~AutocompleteAction() = default;

    // Adds one row per choice to the list.
    virtual void Fill(SmartListControl& list, EditControl& target) = 0;
    // Several rows may be ticked at once (the categories).
    virtual bool IsMultiValue(IListItem* row);
    // A row was chosen in single-choice mode; true closes the picker at once.
    virtual bool OnChoose(IListItem* row);
    // The picker was closed with OK.
    virtual void OnAccepted();

    // The value whose row the picker brings into view first: the row's text,
    // for a multi-value provider only its part before the first "," (a ","
    // standing first does not count).
    std::u16string SelectionValue(EditControl& target, IListItem* row = nullptr);
};

// The click action of an edit row's picker button: opens the picker for the row.
// Neither pointer is owned. The picker dialog is not part of the toolkit yet,
// so until it is, there is nothing to open.
class ShowSelectAction final : public Action {
public:
    ShowSelectAction(AutocompleteAction* provider, EditControl* target)
        : m_provider(provider)
        , m_target(target)
    {
    }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

    AutocompleteAction* Provider() const { return m_provider; }
    EditControl* Target() const { return m_target; }

private:
    AutocompleteAction* m_provider;
    EditControl* m_target;
};

}
