/*
 * Extends the card tests' window and store with what editor tests need. SetUp installs the editor
 * and a listener that logs its store calls; the helpers then open dialogs, imitate typing and read
 * properties back through a freshly fetched item. Dialogs belong to the window, so a returned
 * pointer is good until the dialog closes and its messages are pumped.
 */
#pragma once

#include "CardFixture.h"

#include "platform/files/TextEncoding.h"
#include "screens/AddContactDialog.h"
#include "screens/EditContactDialog.h"
#include "screens/EditContactFields.h"
#include "toolkit/TextInputControl.h"

#include <optional>
#include <string>
#include <vector>

namespace nimbrel::test {

// The card's window and store, with helpers to open the editor and the
// add-number dialog over it, type into rows and read the store back.
class EditorTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        InstallContactEditor();
        SetEditorStoreListenerForTests([this](std::string_view call, std::vector<uint32_t> ids) {
            // A setprops call is logged with its number of ids, as in "setprops 2"; other calls
            // are logged by name alone. storeCalls grows through the test, while writtenIds holds
            // the last setprops call.
            storeCalls.push_back(std::string(call) + (call == "setprops" ? " " + std::to_string(ids.size()) : ""));
            if (call == "setprops")
                writtenIds = std::move(ids);
        });
    }

    void TearDown() override
    {
        // The listener captures this, so it must be removed before the fixture goes away.
        SetEditorStoreListenerForTests({});
        CardTest::TearDown();
    }

    EditContactDialog* OpenEditor(std::shared_ptr<ContactItem> item)
    {
        auto* dialog = SimpleDialog::Show(std::make_unique<EditContactDialog>(m_handle, std::move(item), m_rows.get()));
        Pump();
        return dialog;
    }
    EditContactDialog* OpenEditor(ContactOid oid) { return OpenEditor(std::shared_ptr<ContactItem>(m_store->GetItem(oid))); }

    static std::u16string RowText(EditContactDialog* dialog, uint32_t id) { return dialog->InputFor(id)->GetText(); }
    // What typing leaves: the new text, marked changed.
    static void Type(EditContactDialog* dialog, uint32_t id, std::u16string_view text)
    {
        TextInputControl* input = dialog->InputFor(id);
        // Leaves just this helper on failure; the calling test runs on.
        ASSERT_NE(input, nullptr);
        input->SetText(text);
        input->SetChanged(true);
    }

    // A stored contact with these properties.
    ContactOid StoreContact(std::vector<PropertyValue> values)
    {
        auto item = m_store->CreateItem();
        EXPECT_TRUE(item->SetProps(values));
        EXPECT_TRUE(item->Save());
        return item->Oid();
    }
    std::optional<PropertyValue> Stored(ContactOid oid, uint32_t id)
    {
        std::vector<PropertyValue> values;
        auto item = m_store->GetItem(oid);
        // The order matters: front() may be read only after the item was found and GetProps
        // succeeded. A missing contact, a failed read and an absent property all come back as
        // nullopt.
        if (!item || !item->GetProps({ &id, 1 }, values) || !values.front().IsFound())
            return std::nullopt;
        return values.front();
    }
    std::u16string StoredText(ContactOid oid, uint32_t id)
    {
        auto value = Stored(oid, id);
        // The marker keeps an absent property apart from a stored empty text.
        return value ? value->TextOrEmpty() : u"<none>";
    }
    int ContactCount()
    {
        auto contacts = m_store->GetContacts();
        // -1 keeps a failed read from passing as an empty store.
        return contacts ? contacts->Count() : -1;
    }
    bool IsShowing(LightControl* control)
    {
        // Compares addresses without touching the control, so it may be asked about a dialog that
        // is already destroyed.
        for (size_t i = 0; i < m_window->ChildCount(); ++i)
            if (m_window->ChildAt(i) == control)
                return true;
        return false;
    }
    // Handles the waiting messages as Pump does and lists their ids.
    std::vector<MessageId> PumpRecording()
    {
        std::vector<MessageId> ids;
        Message message;
        // The limit ends the loop even if handling a message keeps posting new ones.
        for (int guard = 0; guard < 10000 && PeekMessage(message); ++guard) {
            ids.push_back(message.id);
            TranslateMessage(message);
            DispatchMessage(message);
        }
        return ids;
    }

    std::vector<std::string> storeCalls;
    std::vector<uint32_t> writtenIds;
};

inline FileTime Day(int year, int month, int day)
{
    // The result is dereferenced unchecked, so pass only dates that convert.
    return *SystemTimeToFileTime({ year, month, day, 0, 0, 0, 0 });
}

}
