#pragma once

#include "toolkit/SimpleDialog.h"
#include "toolkit/list/IListItem.h"

#include <string>

namespace nimbrel {

class ContactListItem;
class TextInputControl;

// The note dialog ("note"): a contact's notes in a multi-line text input
// over the card. OK writes them to the store when the user changed them;
// Cancel, or OK on an untouched text, writes nothing. The dialog holds a
// reference on the row it edits.
class NotePanel : public SimpleDialog {
public:
    NotePanel(WindowHandle ownerWindow, std::u16string_view name);
    ~NotePanel() override;

    // Shows the contact's notes as the store holds them, the caret at the end.
    void SetContact(ContactListItem* record);
    void OnOk(intptr_t a, intptr_t b, intptr_t c) override;

    TextInputControl* NoteInput() const { return m_noteInput; }
    ContactListItem* Contact() const;

private:
    ListItemRef m_contact;
    TextInputControl* m_noteInput { nullptr };
    // The end of notes longer than the input holds; it stays behind what the
    // user edits, so saving never cuts a long note short.
    std::u16string m_hiddenTail;
};

// Where a note longer than the input holds is cut: at the input's limit, one
// unit earlier when that would split a surrogate pair.
size_t NoteCutPosition(std::u16string_view notes);

}
