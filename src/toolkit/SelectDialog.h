#pragma once

#include "toolkit/Action.h"
#include "toolkit/SimpleDialog.h"

#include <memory>
#include <string>
#include <vector>

namespace nimbrel {

class AutocompleteAction;
class EditControl;
class IListItem;
class LeftSearchPanel;
class SelectDialog;
class SmartListControl;

// Ticks the tapped row. A multi-value provider lets rows toggle; otherwise
// the row becomes the only ticked one and, when the provider agrees (or
// there is none), the picker closes with OK.
class SelectDialogOkAction final : public ItemAction {
public:
    explicit SelectDialogOkAction(SelectDialog& dialog) : m_dialog(dialog) { }
    void Execute(IListItem* row, int x, int y) override;

private:
    SelectDialog& m_dialog;
};

// The picker ("selectdialog"): a list of choices ("selectlist") with its
// letter strip ("selectsearch"), filled by a provider, and OK and Cancel.
//
//   SelectDialog::Open(&provider, row);   // what a row's picker button does
//
// On OK the on-OK action runs (the one Open installs writes the ticked
// values, joined by ", ", into the row), then the provider hears OnAccepted,
// then the picker closes and is freed.
class SelectDialog : public SimpleDialog {
public:
    explicit SelectDialog(WindowHandle ownerWindow);
    ~SelectDialog() override;

    // Builds a picker for the row: filled by the provider (none: an empty
    // list), the row's comma-separated values ticked, writing back on OK;
    // shows it and returns it (valid until it closes).
    static SelectDialog* Open(AutocompleteAction* provider, EditControl& target);

    void OnOk(intptr_t a, intptr_t b, intptr_t c) override;
    void OnCancel(intptr_t a, intptr_t b, intptr_t c) override;

    // The ticked rows of all rows, in list order.
    std::vector<IListItem*> GetCheckedItems() const;

    SmartListControl* List() const { return m_list; }
    LeftSearchPanel* SearchPanel() const { return m_searchPanel; }
    // Not owned; null picks one row at a time and closes on it.
    AutocompleteAction* Provider() const { return m_provider; }
    void SetProvider(AutocompleteAction* provider) { m_provider = provider; }
    void SetOnOkAction(std::unique_ptr<Action> action) { m_onOkAction = std::move(action); }
    // The highlighted row at OK; null after Cancel.
    IListItem* Result() const { return m_result; }

private:
    SmartListControl* m_list { nullptr };
    LeftSearchPanel* m_searchPanel { nullptr };
    IListItem* m_result { nullptr };
    AutocompleteAction* m_provider { nullptr };
    std::unique_ptr<Action> m_onOkAction;
    std::unique_ptr<SelectDialogOkAction> m_itemAction;
};

// Writes the picker's ticked values (rows that are no SimpleItem are passed
// over), joined by ", ", into the row: into a text input, marked changed; or,
// for a label that shows the setting text named after it, as its new name
// when there is a value.
class SelectedAction final : public Action {
public:
    SelectedAction(SelectDialog& dialog, EditControl& target) : m_dialog(dialog), m_target(target) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    SelectDialog& m_dialog;
    EditControl& m_target;
};

// The values a text holds: the pieces between commas, white space at their
// start trimmed ("Work, Home" holds "Work" and "Home").
std::vector<std::u16string> SplitPickedValues(std::u16string_view text);

}
