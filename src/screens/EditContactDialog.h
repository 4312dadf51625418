#pragma once

#include "toolkit/SimpleDialog.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace nimbrel {

class AutocompleteAction;
class ContactItem;
class EditControl;
class SmartListControl;
class TextInputControl;

// The contact editor ("editcontact"): the contact's fields as labelled rows
// in groups, seven of them with a picker. OK writes the rows the user
// changed (all in one store call, even none) and saves the contact; Cancel
// writes nothing. It shows over the current screen and frees itself when it
// closes.
//
//   SimpleDialog::Show(std::make_unique<EditContactDialog>(window, item));
class EditContactDialog : public SimpleDialog {
public:
    // Reads the contact's fields into the rows. The item (a stored contact, or
    // a new one not yet saved) lives as long as the dialog. The pickers draw
    // their values from `pickerSource`, by default the contact page's list.
    EditContactDialog(WindowHandle ownerWindow, std::shared_ptr<ContactItem> item, SmartListControl* pickerSource = nullptr);
    ~EditContactDialog() override;

    void OnOk(intptr_t a, intptr_t b, intptr_t c) override;
    void OnCancel(intptr_t a, intptr_t b, intptr_t c) override;

    SmartListControl* PropertyList() const { return m_propertyList; }
    ContactItem* Item() const { return m_item.get(); }
    // The row of a property, its input and its picker button; null when no
    // row edits the property (or it has no picker).
    EditControl* RowFor(uint32_t propertyId) const;
    TextInputControl* InputFor(uint32_t propertyId) const;
    LightControl* PickerButtonFor(uint32_t propertyId) const;
    // Every row, separators included, from the top.
    std::vector<LightControl*> Rows() const;

private:
    std::shared_ptr<ContactItem> m_item;
    SmartListControl* m_propertyList { nullptr };
    // Each picker row's own provider; the rows' buttons use them.
    std::vector<std::unique_ptr<AutocompleteAction>> m_pickers;
};

// Opens the editor on a contact over the window's current screen.
void ShowContactEditor(WindowHandle ownerWindow, std::shared_ptr<ContactItem> item);
// Lets contact rows open the editor (ContactListItem::Open); the program calls it once at start-up.
void InstallContactEditor();

}
