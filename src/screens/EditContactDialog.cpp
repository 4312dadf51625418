/*
 * Builds the contact editor as a list of rows from a fixed table, fills them from one read of the
 * contact, and writes back only what the user changed. The constructor reads the values, turns
 * them into records and hands these to each edit row, which picks out its own by property id.
 * Edits then stay in the row controls until OnOk gathers the modified ones and saves them through
 * the contact item. Other code reaches the dialog through the opener that InstallContactEditor
 * registers.
 */
#include "screens/EditContactDialog.h"

#include "contacts/ContactEditorOpener.h"
#include "contacts/PoomApplication.h"
#include "core/DiagnosticLog.h"
#include "screens/EditContactFields.h"
#include "screens/FieldPickers.h"
#include "screens/RingtoneAutocompletion.h"
#include "toolkit/EditControl.h"
#include "toolkit/Label.h"
#include "toolkit/TextInputControl.h"
#include "toolkit/list/ControlItem.h"
#include "toolkit/list/SmartListControl.h"

#include <array>
#include <string_view>

namespace nimbrel {

namespace {

// Which suggestion action a row gets; MakePicker maps each value to its class, and None to no
// action.
enum class Picker { None, Company, Category, Ringtone, City, Country };

// One line of the table. The property id tells rows apart, since names repeat: both city rows are
// "edit.address.city", but one is 0x00D2001F and the other 0x00C2001F.
struct EditRow {
    std::u16string_view name;
    // 0 for a separator.
    uint32_t propertyId;
    Picker picker;
};

// The rows from the top. The two address groups share their row names, so
// they share labels and layout settings.
constexpr std::array<EditRow, 34> EditRows = { {
    { u"edit.separator.basic", 0, Picker::None },
    { u"edit.firstname", 0x0082001F, Picker::None },
    { u"edit.lastname", 0x0084001F, Picker::None },
    { u"edit.mobilephone", 0x0096001F, Picker::None },
    { u"edit.company", 0x008A001F, Picker::Company },
    { u"edit.categories", 0x101D001F, Picker::Category },
    { u"edit.separator.phone", 0, Picker::None },
    { u"edit.workphone", 0x0097001F, Picker::None },
    { u"edit.homephone", 0x0099001F, Picker::None },
    { u"edit.workphone2", 0x0098001F, Picker::None },
    { u"edit.homephone2", 0x009A001F, Picker::None },
    { u"edit.pager", 0x009D001F, Picker::None },
    { u"edit.separator.general", 0, Picker::None },
    { u"edit.birthday", 0x00F00040, Picker::None },
    { u"edit.anniversary", 0x00F10040, Picker::None },
    { u"edit.jobtitle", 0x008C001F, Picker::None },
    { u"edit.email", 0x0090001F, Picker::None },
    { u"edit.email2", 0x0091001F, Picker::None },
    { u"edit.email3", 0x0092001F, Picker::None },
    { u"edit.web", 0x00A7001F, Picker::None },
    { u"edit.im", 0x0093001F, Picker::None },
    { u"edit.ringtone", 0x00A8001F, Picker::Ringtone },
    { u"edit.separator.home.address", 0, Picker::None },
    { u"edit.address.street", 0x00D1001F, Picker::None },
    { u"edit.address.city", 0x00D2001F, Picker::City },
    { u"edit.address.state", 0x00D3001F, Picker::None },
    { u"edit.address.zipcode", 0x00D4001F, Picker::None },
    { u"edit.address.country", 0x00D5001F, Picker::Country },
    { u"edit.separator.work.address", 0, Picker::None },
    { u"edit.address.street", 0x00C1001F, Picker::None },
    { u"edit.address.city", 0x00C2001F, Picker::City },
    { u"edit.address.state", 0x00C3001F, Picker::None },
    { u"edit.address.zipcode", 0x00C4001F, Picker::None },
    { u"edit.address.country", 0x00C5001F, Picker::Country },
} };

// Returns null for None, which the constructor passes on as a row without a picker. The company,
// category and city actions are given the source list; ringtone and country work without it.
std::unique_ptr<AutocompleteAction> MakePicker(Picker picker, SmartListControl* source)
{
    switch (picker) {
    case Picker::Company:
        return std::make_unique<CompanyAutocompleteAction>(source);
    case Picker::Category:
        return std::make_unique<CategoryAutocompleteAction>(source);
    case Picker::Ringtone:
        return std::make_unique<RingtoneAutocompletion>();
    case Picker::City:
        return std::make_unique<CityAutocompleteAction>(source);
    case Picker::Country:
        return std::make_unique<CountryAutocompleteAction>();
    case Picker::None:
        break;
    }
    return nullptr;
}

// The rows' records: what the store holds, in the form the rows read.
std::vector<PropertyValue> RowRecords(const std::vector<EditorValue>& values)
{
    // Sized and ordered like the values, so record i still belongs to id i. A value that was not
    // found keeps its place with a flag instead of being dropped, because the constructor pairs
    // records and ids by position.
    std::vector<PropertyValue> records(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        PropertyValue& record = records[i];
        record.propertyId = values[i].id;
        if (!values[i].found) {
            record.flags = PropertyNotFound;
            continue;
        }
        // The type is taken from the property id; whatever is not text is handed over as a time.
        if (PropertyType(record.propertyId) == PropertyTypeText)
            record.text = values[i].text;
        else
            record.time = FileTime { values[i].ticks };
    }
    return records;
}

// Null for a row that hosts something other than an edit control, such as a separator, so OnOk can
// pass over it.
EditControl* HostedEditControl(IListItem* row)
{
    auto* item = dynamic_cast<ControlItem*>(row);
    return item ? dynamic_cast<EditControl*>(item->Control()) : nullptr;
}

}

// Reads the contact once, before any row exists, and then builds the rows in table order from
// those same records. Later changes to the stored contact do not reach the open dialog through
// this code.
EditContactDialog::EditContactDialog(WindowHandle ownerWindow, std::shared_ptr<ContactItem> item, SmartListControl* pickerSource)
    : SimpleDialog(ownerWindow, u"editcontact")
    , m_item(std::move(item))
{
    std::shared_ptr<ContactStore> store = GetPoomApplication();
    const auto& ids = EditPropertyIds(store.get());
    std::vector<EditorValue> values;
    // A contact that cannot be read leaves every row empty; the rows still work.
    if (!m_item || !ReadEditorValues(*m_item, ids, values))
        values.clear();
    const std::vector<PropertyValue> records = RowRecords(values);
    // Cut to the number of records so that ids and records stay the same length. After a failed
    // read both are empty, and all 34 rows are still built.
    const std::span<const uint32_t> recordIds(ids.data(), records.size());

    auto list = std::make_unique<SmartListControl>(ownerWindow, u"editcontact.propertylist");
    list->SetClickBeforeFocus(true);
    // AddChild takes the list over; m_propertyList is a plain pointer to it for later use.
    m_propertyList = static_cast<SmartListControl*>(AddChild(std::move(list)));
    for (const EditRow& row : EditRows) {
        std::unique_ptr<LightControl> control;
        if (row.propertyId == 0) {
            control = std::make_unique<SeparatorLabel>(ownerWindow, row.name);
        } else {
            std::unique_ptr<AutocompleteAction> picker = MakePicker(row.picker, pickerSource);
            // Each row receives the ids and records of the whole contact together with its own
            // property id. The picker is passed as a bare pointer, which the row does not own.
            control = std::make_unique<EditControl>(ownerWindow, row.name, std::make_unique<PropertyTextInputControl>(ownerWindow, row.name),
                recordIds, records, row.propertyId, picker.get());
            // The dialog owns the actions. Moving the unique_ptr leaves the action at its address,
            // so the pointer given to the row stays good even when the vector grows.
            if (picker)
                m_pickers.push_back(std::move(picker));
        }
        m_propertyList->AddItem(new ControlItem(m_propertyList, std::move(control)));
    }
}

EditContactDialog::~EditContactDialog() = default;

// Returns the hosted controls, separators included, in the order of the list. The lock covers only
// the gathering, so the pointers are good only as long as the rows stay in the list.
std::vector<LightControl*> EditContactDialog::Rows() const
{
    std::vector<LightControl*> rows;
    SmartListControl::RowLock lock(*m_propertyList);
    for (IListItem* row : m_propertyList->AllItems())
        if (auto* item = dynamic_cast<ControlItem*>(row))
            rows.push_back(item->Control());
    return rows;
}

// Searches by property id because row names are not unique. Separators are no edit controls and
// are skipped, so an id without a row gives null.
EditControl* EditContactDialog::RowFor(uint32_t propertyId) const
{
    for (LightControl* control : Rows())
        if (auto* row = dynamic_cast<EditControl*>(control); row && row->PropertyId() == propertyId)
            return row;
    return nullptr;
}

// Null both when no row has the id and when the row's input is of another kind.
TextInputControl* EditContactDialog::InputFor(uint32_t propertyId) const
{
    EditControl* row = RowFor(propertyId);
    return row ? dynamic_cast<TextInputControl*>(row->Input()) : nullptr;
}

LightControl* EditContactDialog::PickerButtonFor(uint32_t propertyId) const
{
    EditControl* row = RowFor(propertyId);
    return row ? row->PickerButton() : nullptr;
}

// Collects one entry for each modified row and writes them all in one call. If only the first name
// was edited, the list holds a single value with id 0x0082001F, and the other properties are not
// mentioned in the write.
void EditContactDialog::OnOk(intptr_t a, intptr_t b, intptr_t c)
{
    std::vector<IListItem*> rows;
    {
        // Held just for copying the row pointers; reading the controls and saving the contact
        // happen after it is released.
        SmartListControl::RowLock lock(*m_propertyList);
        rows = m_propertyList->AllItems();
    }
    std::vector<EditorValue> changed;
    for (IListItem* item : rows) {
        EditControl* row = HostedEditControl(item);
        if (!row || !row->IsModified())
            continue;
        PropertyValue record;
        EditorValue value;
        // The row decides what its content means: a value to store, a property to delete, or
        // nothing to write even though it was modified.
        switch (row->ReadPropertyValue(record)) {
        case PropertyRead::Value:
            value.id = record.propertyId;
            value.found = true;
            // Text and time are both copied whatever the type; a record without text gives an
            // empty string here.
            value.text = record.text.value_or(std::u16string());
            value.ticks = record.time.ticks;
            changed.push_back(std::move(value));
            break;
        case PropertyRead::Delete:
            value.id = record.propertyId;
            // A deletion carries only the id and this mark; found keeps its default.
            value.remove = true;
            changed.push_back(std::move(value));
            break;
        case PropertyRead::Unchanged:
            break;
        }
    }
    // Untouched, it still writes (no value) and saves: a new contact is stored as it stands.
    if (m_item && !WriteEditorValues(*m_item, changed))
        WriteLogMessage(u"The contact could not be saved.");
    // Runs after a failed save as well, for which the log line is the only report made here.
    SimpleDialog::OnOk(a, b, c);
}

// Nothing has been written to the contact before OnOk, so cancelling has no changes to take back.
void EditContactDialog::OnCancel(intptr_t a, intptr_t b, intptr_t c)
{
    SimpleDialog::OnCancel(a, b, c);
}

// Without a contact no dialog is shown, although the constructor itself would accept null and
// build empty rows.
void ShowContactEditor(WindowHandle ownerWindow, std::shared_ptr<ContactItem> item)
{
    if (!item)
        return;
    SimpleDialog::Show(std::make_unique<EditContactDialog>(ownerWindow, std::move(item)));
}

void InstallContactEditor()
{
    // The opener passes the contact first and the window second, the reverse of ShowContactEditor.
    // The lambda captures nothing, so it depends on no object's lifetime.
    SetContactEditorOpener([](std::shared_ptr<ContactItem> item, WindowHandle window) { ShowContactEditor(window, std::move(item)); });
}

}
