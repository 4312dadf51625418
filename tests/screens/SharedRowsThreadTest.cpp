// The add-number dialog and the editor's pickers read the contact page's rows
// while the loading thread refreshes, drops and adds rows of that page. The
// test command runs this under ThreadSanitizer, which reports any read of a
// row that is not ordered with the thread's writes.

#include "EditorFixture.h"

#include "contacts/NewContactListItem.h"
#include "screens/ContactSmartListControl.h"
#include "screens/FieldPickers.h"
#include "theme/SettingsStore.h"

#include <atomic>
#include <thread>

namespace nimbrel::test {
namespace {

std::u16string Numbered(std::u16string_view prefix, int i)
{
    const std::string digits = std::to_string(i);
    return std::u16string(prefix) + std::u16string(digits.begin(), digits.end());
}

// What the loading thread does to the page's rows, round after round, with
// the locks it takes: a row refreshed in place from a freshly read one, a row
// taken out and released, a new row added.
class LoaderStandIn {
public:
    explicit LoaderStandIn(SmartListControl& rows) : m_rows(rows) { }
    ~LoaderStandIn() { Stop(); }

    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    int Rounds() const { return m_rounds.load(); }

private:
    void Run()
    {
        for (int round = 0; !m_stop.load(); ++round) {
            // Read outside the lock, as the store pass reads a contact.
            auto fresh = std::make_unique<ContactListItem>(nullptr);
            fresh->SetSortKey(Numbered(u"Name ", round));
            fresh->firstLine = Numbered(u"Name ", round);
            fresh->secondLine = Numbered(u"Line ", round);
            fresh->city = Numbered(u"City ", round % 7);
            fresh->company = Numbered(u"Company ", round % 5);
            fresh->categories = Numbered(u"Work, Team ", round % 3);
            fresh->phones = { Mobile(Numbered(u"06", round)) };
            fresh->confirmed = true;
            IListItem* dropped = nullptr;
            {
                SettingsStore::ReadLock settings(GetSettingsStore());
                SmartListControl::RowLock lock(m_rows);
                const std::vector<IListItem*>& rows = m_rows.AllItems();
                auto* target = rows.empty() ? nullptr : dynamic_cast<ContactListItem*>(rows[static_cast<size_t>(round) % rows.size()]);
                if (target && !dynamic_cast<NewContactListItem*>(target)) {
                    if (round % 3 == 0) {
                        if (m_rows.RemoveItem(target))
                            dropped = target;
                    } else {
                        fresh->oid = target->oid;
                        target->TakeLoadedFields(*fresh);
                    }
                }
                if (round % 3 == 1) {
                    fresh->oid = static_cast<ContactOid>(100000 + round);
                    m_rows.AddItem(fresh.release());
                }
            }
            // Released outside the lock; a screen that shows the row keeps it.
            if (dropped)
                dropped->Dispose();
            m_rounds.fetch_add(1);
            std::this_thread::yield();
        }
    }

    SmartListControl& m_rows;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_rounds { 0 };
    std::thread m_thread;
};

class SharedRowsTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        m_rows->AddItem(new NewContactListItem(m_rows.get()));
        for (int i = 0; i < 24; ++i) {
            ContactListItem* row = AddContactRow({ Mobile(Numbered(u"061", i)) }, u"", u"", i % 4 == 0, Numbered(u"Doe, John ", i));
            row->city = Numbered(u"City ", i % 5);
            row->categories = Numbered(u"Friends, Club ", i % 3);
        }
    }
    void Repaint()
    {
        InvalidateRect(m_handle, nullptr);
        Pump();
    }
    // A contact row the dialog lists, held while it is picked.
    static ListItemRef SomeContact(SmartListControl& list, int round)
    {
        SmartListControl::RowLock lock(list);
        const std::vector<IListItem*>& rows = list.AllItems();
        for (size_t i = 0; i < rows.size(); ++i) {
            IListItem* row = rows[(i + static_cast<size_t>(round)) % rows.size()];
            if (dynamic_cast<ContactListItem*>(row) && !dynamic_cast<NewContactListItem*>(row))
                return ListItemRef(row);
        }
        return {};
    }
};

TEST_F(SharedRowsTest, TheAddNumberDialogPaintsAndPicksSharedRowsWhileTheLoaderChangesThem)
{
    LoaderStandIn loader(*m_rows);
    loader.Start();
    for (int round = 0; round < 4; ++round) {
        auto* dialog = SimpleDialog::Show(std::make_unique<AddContactDialog>(m_handle, u"0699", m_rows.get()));
        for (int paint = 0; paint < 4; ++paint) {
            // Typing narrows the list by the rows' texts; a key after a pause jumps to a letter.
            dialog->ContactList()->OnKey(0, paint % 2 ? u'o' : u'D');
            Repaint();
        }
        ListItemRef contact = SomeContact(*dialog->ContactList(), round);
        ASSERT_TRUE(contact);
        dialog->ContactList()->GetItemClickAction()->Execute(contact.Get(), 0, 0);
        Repaint();
        {
            SmartListControl::RowLock lock(*dialog->PhoneTypeList());
            EXPECT_EQ(dialog->PhoneTypeList()->AllItems().size(), AddNumberPhoneTypes.size());
        }
        dialog->OnCancel(0, 0, 0);
        Pump();
    }
    loader.Stop();
    EXPECT_GT(loader.Rounds(), 0);
}

TEST_F(SharedRowsTest, ThePickersCollectFromSharedRowsWhileTheLoaderChangesThem)
{
    EditContactDialog editor(m_handle, nullptr, m_rows.get());
    EditControl* target = editor.RowFor(ContactProperty::HomeCity);
    SmartListControl choices(m_handle, u"selectlist");
    CityAutocompleteAction cities(m_rows.get());
    CompanyAutocompleteAction companies(m_rows.get());
    CategoryAutocompleteAction categories(m_rows.get());
    LoaderStandIn loader(*m_rows);
    loader.Start();
    for (int round = 0; round < 20; ++round) {
        for (AutocompleteAction* picker : { static_cast<AutocompleteAction*>(&cities), static_cast<AutocompleteAction*>(&companies),
                 static_cast<AutocompleteAction*>(&categories) }) {
            choices.RemoveAllItems();
            picker->Fill(choices, *target);
            EXPECT_GT(choices.GetItemCount(), 0);
        }
    }
    loader.Stop();
}

}
}
