/*
 * Builds one row of a form, a label with an input and perhaps a picker button, and converts
 * between the input's text and a property value. The constructor can fill the input from a list of
 * values; later IsModified tells whether there is something to store and ReadPropertyValue
 * produces it. The type held in the property id decides how text is read, and id 0 marks a row
 * that is never reported as modified. A date that cannot be parsed counts as no change in both
 * methods.
 */
#include "toolkit/EditControl.h"

#include "core/TextRoutines.h"
#include "theme/Box.h"
#include "toolkit/AutocompleteAction.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"
#include "toolkit/TextInputControl.h"

#include <algorithm>

namespace nimbrel {

namespace {

// Cache slots of the row's boxes.
constexpr int LeftBoxSlot = 0;
constexpr int ButtonBoxSlot = 1;
constexpr int MiddleBoxSlot = 2;
constexpr int RightBoxSlot = 3;

// Spaces alone count as empty, so a date field holding only blanks asks for deletion.
bool IsEmptied(std::u16string_view text)
{
    return TrimWhiteSpace(text).empty();
}

}

// The plain pointers are taken before the moves, which leave the owning ones null. A null input is
// not added, and m_input stays null, which the other methods test for.
EditControl::EditControl(WindowHandle ownerWindow, std::u16string_view name, std::unique_ptr<LightControl> input, uint32_t propertyId)
    : ContainerPanel(ownerWindow, u"editcontrol", name)
    , m_propertyId(propertyId)
{
    auto label = std::make_unique<Label>(ownerWindow, name);
    label->SetType(u"propertylabel");
    m_label = label.get();
    m_input = input.get();
    AddChild(std::move(label));
    AddChild(std::move(input));
}

EditControl::EditControl(WindowHandle ownerWindow, std::u16string_view name, std::unique_ptr<LightControl> input,
    std::span<const uint32_t> propertyIds, std::span<const PropertyValue> values, uint32_t propertyId, AutocompleteAction* picker)
    : EditControl(ownerWindow, name, std::move(input), propertyId)
{
    TextInputControl* textInput = TextInput();
    // Ids and values are paired by position, so the shorter list sets the limit.
    const size_t count = std::min(propertyIds.size(), values.size());
    for (size_t i = 0; textInput && i < count; ++i) {
        if (propertyIds[i] != propertyId)
            continue;
        const PropertyValue& value = values[i];
        // A missing value does not end the search; a later entry with the same id can still fill
        // the input.
        if (value.flags & PropertyNotFound)
            continue;
        // The type is taken from the id inside the value, not from the requested one, so it
        // describes what was actually delivered.
        const uint16_t type = PropertyType(value.propertyId);
        if (type == PropertyTypeText) {
            if (value.text)
                textInput->SetText(*value.text);
            break;
        }
        if (type == PropertyTypeTime) {
            textInput->SetText(FormatDate(value.time));
            break;
        }
    }
    AddPicker(picker);
}

std::unique_ptr<EditControl> EditControl::WithoutProperty(WindowHandle ownerWindow, std::u16string_view name,
    std::unique_ptr<LightControl> input, AutocompleteAction* picker)
{
    std::unique_ptr<EditControl> row(new EditControl(ownerWindow, name, std::move(input), 0));
    row->AddPicker(picker);
    return row;
}

EditControl::~EditControl() = default;

// The button's action is given this row's address; the row owns the button, and the button owns
// the action.
void EditControl::AddPicker(AutocompleteAction* picker)
{
    if (!picker)
        return;
    auto button = std::make_unique<Button>(OwnerWindow(), Name(), std::make_unique<ShowSelectAction>(picker, this));
    button->SetType(u"propertybutton");
    m_button = AddChild(std::move(button));
}

// Null when the input is absent or another kind of control; the row then reads as empty and
// unmodified.
TextInputControl* EditControl::TextInput() const
{
    return dynamic_cast<TextInputControl*>(m_input);
}

// Replaces the container's layout, which would hand the same reference to all children; here each
// gets a box of its own.
void EditControl::Layout(const Rect& reference)
{
    // The label's own layout, so it also reads its text.
    m_label->Layout(GetBox(u"left.box", LeftBoxSlot)->Resolve(reference));
    // With a button the input takes the middle box, without one the right box.
    if (m_button) {
        m_button->Layout(GetBox(u"button.box", ButtonBoxSlot)->Resolve(reference));
        if (m_input)
            m_input->Layout(GetBox(u"middle.box", MiddleBoxSlot)->Resolve(reference));
    } else if (m_input) {
        m_input->Layout(GetBox(u"right.box", RightBoxSlot)->Resolve(reference));
    }
}

bool EditControl::HoldsUnreadableDate()
{
    if (PropertyType(m_propertyId) != PropertyTypeTime)
        return false;
    const std::u16string text = GetText();
    FileTime time;
    return !IsEmptied(text) && !ParseDate(text, time);
}

// The date is parsed last, only once the row has a property and its text was edited.
bool EditControl::IsModified()
{
    TextInputControl* textInput = TextInput();
    return m_propertyId != 0 && textInput && textInput->IsModified() && !HoldsUnreadableDate();
}

std::u16string EditControl::GetText()
{
    TextInputControl* textInput = TextInput();
    return textInput ? textInput->GetText() : std::u16string();
}

// When the result is Unchanged, only the id has been written to the output. An emptied text goes
// out as an empty value, whereas an emptied date adds the delete flag to those already set.
PropertyRead EditControl::ReadPropertyValue(PropertyValue& out)
{
    out.propertyId = m_propertyId;
    m_text = GetText();
    switch (PropertyType(m_propertyId)) {
    case PropertyTypeText:
        out.text = m_text;
        return PropertyRead::Value;
    case PropertyTypeTime: {
        if (IsEmptied(m_text)) {
            out.flags |= PropertyDelete;
            return PropertyRead::Delete;
        }
        // A mistyped date never replaces nor erases the stored one.
        FileTime time;
        if (!ParseDate(m_text, time))
            return PropertyRead::Unchanged;
        out.time = time;
        return PropertyRead::Value;
    }
    default:
        return PropertyRead::Unchanged;
    }
}

}
