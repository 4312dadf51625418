#pragma once

#include "toolkit/ContainerPanel.h"
#include "toolkit/PropertyValue.h"

#include <memory>
#include <span>
#include <string>

namespace nimbrel {

class AutocompleteAction;
class Label;
class TextInputControl;

// What reading a row back into a property record gives.
enum class PropertyRead {
    Value,     // the record holds the row's value
    Delete,    // the record asks for the property's removal (an emptied date)
    Unchanged, // the record is untouched: the stored value stays (an unreadable date, an unknown type)
};

// One row of a property form: a label on the left, an input on the right and,
// when the field has a picker, a button that opens it. It fills the input from
// a stored item's property and reads it back.
class EditControl : public ContainerPanel {
public:
    // The row of a property: the input is filled from the first record whose
    // id matches (a text as it is, a date written as the user reads dates);
    // records the store did not find are passed over. The input (a
    // TextInputControl for a property) and the picker button become children.
    EditControl(WindowHandle ownerWindow, std::u16string_view name, std::unique_ptr<LightControl> input,
        std::span<const uint32_t> propertyIds, std::span<const PropertyValue> values, uint32_t propertyId,
        AutocompleteAction* picker);
    // A row without a property: nothing is filled in.
    static std::unique_ptr<EditControl> WithoutProperty(WindowHandle ownerWindow, std::u16string_view name,
        std::unique_ptr<LightControl> input, AutocompleteAction* picker);
    ~EditControl() override;

    // Places the label by "left.box" and the input by "right.box" (or, with a
    // button, the button by "button.box" and the input by "middle.box"), all
    // within the reference; the row's own bounds stay as they are.
    void Layout(const Rect& reference) override;

    // The row has a property and its text input was modified; a date that
    // cannot be read back as a date does not count.
    bool IsModified();
    // The input's text, empty when the input is no text input.
    std::u16string GetText();
    // Writes the row's value into the record: the property id always, then a
    // text as it stands, a date as read back. An emptied date asks for the
    // property's removal; a date that cannot be read back leaves the record
    // (and so the stored date) as it was.
    [[nodiscard]] PropertyRead ReadPropertyValue(PropertyValue& out);

    Label* RowLabel() const { return m_label; }
    LightControl* Input() const { return m_input; }
    LightControl* PickerButton() const { return m_button; }
    uint32_t PropertyId() const { return m_propertyId; }

private:
    EditControl(WindowHandle ownerWindow, std::u16string_view name, std::unique_ptr<LightControl> input, uint32_t propertyId);
    void AddPicker(AutocompleteAction* picker);
    TextInputControl* TextInput() const;
    bool HoldsUnreadableDate();

    // The text last read back; the record's text is a copy of it.
    std::u16string m_text;
    Label* m_label { nullptr };
    LightControl* m_button { nullptr };
    LightControl* m_input { nullptr };
    uint32_t m_propertyId { 0 };
};

}
