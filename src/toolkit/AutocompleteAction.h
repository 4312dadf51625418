#pragma once

#include "toolkit/Action.h"

#include <string>
#include <vector>

namespace nimbrel {

class EditControl;
class SmartListControl;
class IListItem;

// A picker's provider: fills the picker's list with the choices for an edit
// row and hears what the user chose. The select dialog calls Fill, and
// SelectCurrent where a provider wants the current value brought into view.
class AutocompleteAction {
public:
    virtual ~AutocompleteAction() = default;

    // Adds one SimpleItem per choice to the list: its value is what the
    // picker writes back, its label what it shows.
    virtual void Fill(SmartListControl& list, EditControl& target) = 0;
    // Several rows may be ticked at once (the categories).
    virtual bool IsMultiValue(IListItem* row);
    // Brings the first row whose value is the row's current text (for a
    // multi-value provider its part before the first ",") into view at once.
    virtual void SelectCurrent(SmartListControl& list, EditControl& target);
    // A row was chosen in single-choice mode; true closes the picker at once.
    virtual bool OnChoose(IListItem* row);
    // The picker was closed with OK, after the value was written back.
    virtual void OnAccepted();

    // The value whose row the picker brings into view first: the row's text,
    // for a multi-value provider only its part before the first "," (a ","
    // standing first does not count).
    std::u16string SelectionValue(EditControl& target, IListItem* row = nullptr);
};

// The base of the field pickers; it adds nothing of its own.
class SimpleAutocompleteAction : public AutocompleteAction { };

// The provider over a fixed list of choices. A choice shows the text
// "select.settinglabel.CHOICE.text" when one exists, and writes back the choice itself.
class StringArrayAutocompleteAction : public SimpleAutocompleteAction {
public:
    explicit StringArrayAutocompleteAction(std::vector<std::u16string> choices);

    void Fill(SmartListControl& list, EditControl& target) override;
    // A row whose input is a label (named after its value) shows the new value.
    void OnAccepted() override;

    const std::vector<std::u16string>& Choices() const { return m_choices; }
    EditControl* Target() const { return m_target; }

private:
    std::vector<std::u16string> m_choices;
    EditControl* m_target { nullptr };
};

// The click action of an edit row's picker button: opens the select dialog
// for the row. Neither pointer is owned; both must outlive the picker.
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
