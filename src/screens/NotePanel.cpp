#include "screens/NotePanel.h"

#include "contacts/ContactListItem.h"
#include "core/DiagnosticLog.h"
#include "platform/contacts/ContactStore.h"
#include "platform/window/EditBox.h"
#include "screens/ContactDetailPanel.h"
#include "toolkit/TextInputControl.h"

namespace nimbrel {

size_t NoteCutPosition(std::u16string_view notes)
{
    if (notes.size() <= EditBoxTextLimit)
        return notes.size();
    size_t cut = EditBoxTextLimit;
    const char16_t last = notes[cut - 1];
    if (last >= 0xD800 && last <= 0xDBFF)
        --cut;
    return cut;
}

NotePanel::NotePanel(WindowHandle ownerWindow, std::u16string_view name)
    : SimpleDialog(ownerWindow, name)
{
    auto input = std::make_unique<TextInputControl>(ownerWindow, u"note");
    input->SetEditing(false);
    input->SetVisible(true);
    m_noteInput = static_cast<TextInputControl*>(AddChild(std::move(input)));
}

NotePanel::~NotePanel()
{
    // Hiding the edit box hands its focus back to the window; destroyed
    // focused, it would leave the focus nowhere and the next list tap would
    // only take it back.
    if (m_noteInput)
        m_noteInput->SetEditing(false);
}

ContactListItem* NotePanel::Contact() const
{
    return static_cast<ContactListItem*>(m_contact.Get());
}

void NotePanel::SetContact(ContactListItem* record)
{
    m_contact = ListItemRef(record);
    std::u16string notes;
    if (record) {
        if (std::shared_ptr<ContactStore> store = ContactDetailPanel::Store())
            notes = record->GetNotes(*store);
    }
    const size_t cut = NoteCutPosition(notes);
    m_hiddenTail = notes.substr(cut);
    notes.resize(cut);
    m_noteInput->SetText(notes);
}

void NotePanel::OnOk(intptr_t a, intptr_t b, intptr_t c)
{
    ContactListItem* record = Contact();
    if (record && m_noteInput->IsModified()) {
        std::shared_ptr<ContactStore> store = ContactDetailPanel::Store();
        // Not shown to the user, as no store failure is; the log keeps it.
        if (!store || !record->SetNotes(m_noteInput->GetText() + m_hiddenTail, *store))
            WriteLogMessage(u"The notes could not be saved.");
    }
    SimpleDialog::OnOk(a, b, c);
}

}
