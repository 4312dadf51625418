/*
 * Tests a dialog that gives a phone number to a contact in two steps. It first lists the contacts
 * from rows it shares with the page; picking one swaps that list for the phone types, and picking
 * a type stores the number and closes the dialog. For the new contact row, the second pick leads
 * to the editor instead, and nothing is stored until that is confirmed. The tests run the list
 * actions directly or send taps and typed text, pump the window, and then check the store, the
 * windows and the rows' reference counts.
 */
#include "EditorFixture.h"

#include "contacts/NewContactListItem.h"
#include "contacts/SmsContactListItem.h"
#include "screens/ContactSmartListControl.h"
#include "toolkit/Button.h"
#include "toolkit/list/LeftSearchPanel.h"

namespace nimbrel::test {
namespace {

namespace P = ContactProperty;

class AddNumberTest : public EditorTest {
protected:
    // Show takes ownership of the dialog, so the returned pointer is only borrowed. Once the
    // dialog has closed, the tests use it for nothing but asking IsShowing.
    AddContactDialog* OpenAddNumber(std::u16string_view number)
    {
        auto* dialog = SimpleDialog::Show(std::make_unique<AddContactDialog>(m_handle, number, m_rows.get()));
        Pump();
        return dialog;
    }
    static std::vector<std::string> Labels(SmartListControl& list)
    {
        std::vector<std::string> labels;
        // The lock is held until the labels are copied, because the loop reads the rows themselves
        // and not just their pointers.
        SmartListControl::RowLock lock(list);
        for (IListItem* row : list.AllItems())
            labels.push_back(ToUtf8(static_cast<SimpleItem*>(row)->Label()));
        return labels;
    }
    // The vector is returned by value, so callers walk their own list after the lock is released.
    // It holds plain pointers and takes no reference, so it does not keep a row alive.
    static std::vector<IListItem*> Rows(SmartListControl& list)
    {
        SmartListControl::RowLock lock(list);
        return list.AllItems();
    }
    // Taps a row as the list's item action would run.
    static void Pick(SmartListControl& list, IListItem* row) { list.GetItemClickAction()->Execute(row, 0, 0); }
    // Looks a row up by its phone property and not by its position or label, which change with the
    // contact's numbers. The result is null if that type is not offered; the tests call it after
    // picking a contact.
    IListItem* PhoneRow(AddContactDialog* dialog, uint32_t type)
    {
        for (IListItem* row : Rows(*dialog->PhoneTypeList()))
            if (static_cast<SimplePhoneItem*>(row)->Phone().propertyId == type)
                return row;
        return nullptr;
    }
};

TEST_F(AddNumberTest, TheContactsComeWithoutSenderRowsAndTheirPhoneTypesSayAddOrReplace)
{
    m_rows->AddItem(new NewContactListItem(m_rows.get()));
    ContactListItem* john = AddContactRow({ Mobile(u"0612") });
    m_rows->AddItem(new SmsContactListItem(m_rows.get(), u"Bank", u"5555", true));
    AddContactDialog* dialog = OpenAddNumber(u"0699");
    ASSERT_NE(dialog, nullptr);
    // Three rows were added: the new contact row, John and the sender "Bank". The sender is left
    // out, which leaves two.
    EXPECT_EQ(Rows(*dialog->ContactList()).size(), 2u);
    for (IListItem* row : Rows(*dialog->ContactList()))
        EXPECT_EQ(dynamic_cast<SmsContactListItem*>(row), nullptr);
    EXPECT_FALSE(dialog->PhoneTypeList()->IsVisible());

    Pick(*dialog->ContactList(), john);
    EXPECT_FALSE(dialog->ContactList()->IsVisible());
    EXPECT_FALSE(dialog->IndexStrip()->IsVisible());
    EXPECT_TRUE(dialog->PhoneTypeList()->IsVisible());
    EXPECT_EQ(dialog->ChosenContact(), john);
    // John has only a mobile number, so that row says "Replace" and shows the 0612 that would be
    // lost. The other nine say "Add as" and have nothing after the dash.
    const std::vector<std::string> expected = { "Replace Mobile - 0612", "Add as Business - ", "Add as Business(2) - ", "Add as Home - ",
        "Add as Home(2) - ", "Add as Page - ", "Add as Car - ", "Add as Radio - ", "Add as Company - ", "Add as Assistant - " };
    EXPECT_EQ(Labels(*dialog->PhoneTypeList()), expected);
}

TEST_F(AddNumberTest, PickingATypeReplacesOrAddsThatNumberInTheStoreAndCloses)
{
    // Each case names the picked type and what the two existing numbers must be afterwards.
    // Picking mobile turns 0612 into 0699 and leaves home at 0144; picking business leaves both
    // alone and adds a third number.
    struct Case {
        uint32_t type;
        std::u16string mobileAfter;
        std::u16string homeAfter;
    } cases[] = {
        { P::MobilePhone, u"0699", u"0144" },
        { P::BusinessPhone, u"0612", u"0144" },
    };
    for (const Case& c : cases) {
        // Each case gets its own contact, so the second starts from 0612 and not from the number
        // the first case stored.
        ContactListItem* john = AddContactRow({ Mobile(u"0612"), Home(u"0144") });
        AddContactDialog* dialog = OpenAddNumber(u"0699");
        Pick(*dialog->ContactList(), john);
        Pick(*dialog->PhoneTypeList(), PhoneRow(dialog, c.type));
        Pump();
        EXPECT_FALSE(IsShowing(dialog));
        EXPECT_EQ(StoredText(john->oid, P::MobilePhone), c.mobileAfter);
        EXPECT_EQ(StoredText(john->oid, P::HomePhone), c.homeAfter);
        if (c.type == P::BusinessPhone) {
            EXPECT_EQ(StoredText(john->oid, P::BusinessPhone), u"0699");
        }
    }
}

TEST_F(AddNumberTest, TheNewContactRowGoesOnToTheEditorWithTheNumber)
{
    auto* newRow = new NewContactListItem(m_rows.get());
    m_rows->AddItem(newRow);
    AddContactDialog* dialog = OpenAddNumber(u"0699");
    Pick(*dialog->ContactList(), newRow);
    // rfind with start position 0 can only match at the beginning, so this is a prefix test. A new
    // contact has no numbers yet, so no row may say "Replace".
    for (const std::string& label : Labels(*dialog->PhoneTypeList()))
        EXPECT_EQ(label.rfind("Add as ", 0), 0u) << label;
    Pick(*dialog->PhoneTypeList(), PhoneRow(dialog, P::MobilePhone));
    Pump();
    EXPECT_FALSE(IsShowing(dialog));
    auto* editor = FindWindowChild<EditContactDialog>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(RowText(editor, P::MobilePhone), u"0699");
    editor->OnCancel(0, 0, 0);
    Pump();
    // The number was only handed to the editor, so cancelling there must leave the store empty.
    EXPECT_EQ(ContactCount(), 0);

    // A type without an editor row is still saved with the typed rows.
    dialog = OpenAddNumber(u"0777");
    Pick(*dialog->ContactList(), newRow);
    Pick(*dialog->PhoneTypeList(), PhoneRow(dialog, P::CarPhone));
    Pump();
    editor = FindWindowChild<EditContactDialog>();
    ASSERT_NE(editor, nullptr);
    Type(editor, P::FirstName, u"Ann");
    editor->OnOk(0, 0, 0);
    Pump();
    ASSERT_EQ(ContactCount(), 1);
    // The only stored contact is at index 1, so positions count from 1 here.
    const ContactOid oid = m_store->GetContacts()->OidAt(1);
    EXPECT_EQ(StoredText(oid, P::CarPhone), u"0777");
    EXPECT_EQ(StoredText(oid, P::FirstName), u"Ann");
}

TEST_F(AddNumberTest, OkAndCancelCloseWithoutStoringInBothStates)
{
    ContactListItem* john = AddContactRow({ Mobile(u"0612") });
    // The two loops give four runs: OK and Cancel, each before and after a contact is picked. Only
    // picking a type stores a number, so even OK after a pick changes nothing.
    for (bool pickFirst : { false, true }) {
        for (bool ok : { false, true }) {
            AddContactDialog* dialog = OpenAddNumber(u"0699");
            if (pickFirst)
                Pick(*dialog->ContactList(), john);
            ok ? dialog->OnOk(0, 0, 0) : dialog->OnCancel(0, 0, 0);
            Pump();
            EXPECT_FALSE(IsShowing(dialog));
        }
    }
    EXPECT_EQ(StoredText(john->oid, P::MobilePhone), u"0612");
    EXPECT_EQ(StoredText(john->oid, P::BusinessPhone), u"<none>");
}

TEST_F(AddNumberTest, TheSharedRowsReferencesAreBackAfterClosingAndSurviveTheirListDroppingThem)
{
    ContactListItem* john = AddContactRow({ Mobile(u"0612") });
    ContactListItem* jane = AddContactRow({ Mobile(u"0613") }, u"", u"", false, u"Roe, Jane");
    const int johnBefore = john->RefCount();
    const int janeBefore = jane->RefCount();
    AddContactDialog* dialog = OpenAddNumber(u"0699");
    // Opening the dialog takes one reference to the row, and picking it takes a second. Both must
    // be given back on closing, or the row would outlive its page.
    EXPECT_EQ(john->RefCount(), johnBefore + 1);
    Pick(*dialog->ContactList(), john);
    EXPECT_EQ(john->RefCount(), johnBefore + 2);
    dialog->OnCancel(0, 0, 0);
    Pump();
    EXPECT_EQ(john->RefCount(), johnBefore);
    EXPECT_EQ(jane->RefCount(), janeBefore);

    // The loading thread drops the picked row from the page while the dialog shows it.
    dialog = OpenAddNumber(u"0699");
    Pick(*dialog->ContactList(), john);
    // This reference belongs to the test. It keeps the row valid after the page and the dialog
    // have let go of it, so the count and the oid can still be read at the end.
    ListItemRef watch(john);
    ASSERT_TRUE(m_rows->RemoveItem(john));
    john->Dispose();
    // With the page's reference gone, three remain: the dialog's two and the test's own. The
    // dialog can therefore still use the row for the next pick, and after closing only the test's
    // reference is left.
    EXPECT_EQ(john->RefCount(), 3);
    Pick(*dialog->PhoneTypeList(), PhoneRow(dialog, P::HomePhone));
    Pump();
    EXPECT_EQ(StoredText(john->oid, P::HomePhone), u"0699");
    EXPECT_EQ(john->RefCount(), 1);
}

TEST_F(AddNumberTest, AContactDeletedMeanwhileGetsNothingAndTheDialogCloses)
{
    ContactListItem* john = AddContactRow({ Mobile(u"0612") });
    const ContactOid oid = john->oid;
    AddContactDialog* dialog = OpenAddNumber(u"0699");
    Pick(*dialog->ContactList(), john);
    // The contact goes from the store while its row is still picked in the dialog. The later pick
    // must cope with an oid that finds nothing, and must not create the contact anew.
    ASSERT_TRUE(m_store->GetItem(oid)->Delete());
    Pick(*dialog->PhoneTypeList(), PhoneRow(dialog, P::HomePhone));
    Pump();
    EXPECT_FALSE(IsShowing(dialog));
    EXPECT_EQ(m_store->GetItem(oid), nullptr);
    EXPECT_EQ(ContactCount(), 0);
}

TEST_F(AddNumberTest, TypingNarrowsTheContactsButOffersNoRowsForTheTypedNumberAndOneCancelCloses)
{
    // As the program wires them: a typed number's "Add" row opens this dialog.
    std::vector<std::string> handedOver;
    // Each hook notes its call, so an empty list at the end proves that no row for the typed
    // number was reached. The add hook also opens another dialog, which the count of dialogs would
    // reveal.
    ContactListHooks hooks;
    hooks.addContact = [&](WindowHandle, const std::u16string& number) {
        handedOver.push_back("add " + ToUtf8(number));
        AddContactAction(number).Execute(0, 0, 0);
    };
    hooks.call = [&](WindowHandle, const std::u16string& number, const std::u16string&) { handedOver.push_back("call " + ToUtf8(number)); };
    hooks.sendSms = [&](WindowHandle, const std::u16string& number) { handedOver.push_back("sms " + ToUtf8(number)); };
    hooks.editCallNumber = [&](WindowHandle, ContactListItem&, const PhoneEntry& number) { handedOver.push_back("calledit " + ToUtf8(number.number)); };
    SetContactListHooks(std::move(hooks));
    ContactListItem* john = AddContactRow({ Mobile(u"0612") });
    AddContactDialog* dialog = OpenAddNumber(u"0699");
    ContactSmartListControl& list = *dialog->ContactList();
    auto dialogs = [this] {
        int count = 0;
        // Each matching child adds 1, since a true comparison converts to 1. Counting shows a
        // second dialog stacked on the first, which a search for one dialog would miss.
        for (size_t i = 0; i < m_window->ChildCount(); ++i)
            count += dynamic_cast<AddContactDialog*>(m_window->ChildAt(i)) != nullptr;
        return count;
    };

    TypeText(u"06");
    Pump();
    // John's 0612 contains "06", so his row stays as the only one. The later "555" matches no
    // contact, so any row still visible then would be one offered for the typed number.
    EXPECT_EQ(list.GetVisibleItemCount(), 1) << "typing still narrows the contacts";
    EXPECT_EQ(list.GetVisibleItemAt(0), john);
    list.OnItemLongPress(john, 0, 0);
    TypeText(u"555");
    Pump();
    EXPECT_EQ(list.GetVisibleItemCount(), 0) << "no add, call or SMS row for the typed number";

    // Where the typed number's rows would be, taps reach nothing.
    const Rect area = list.Bounds();
    // Eight taps go down the middle of the list, from 5 to 145 below its top in steps of 20, so
    // they do not depend on a row's exact height.
    for (int y = area.top + 5; y < area.top + 150; y += 20)
        Tap(area.left + area.Width() / 2, y);
    EXPECT_EQ(handedOver, std::vector<std::string> {});
    EXPECT_EQ(dialogs(), 1);

    const Rect cancel = dialog->CancelButton()->Bounds();
    Tap(cancel.left + cancel.Width() / 2, cancel.top + cancel.Height() / 2);
    // Had a tap opened a second dialog, one Cancel would close only the upper one and the count
    // would be 1.
    EXPECT_EQ(dialogs(), 0) << "one Cancel closes it";
}

TEST_F(AddNumberTest, TheActionShowsTheDialogOverTheMainWindow)
{
    // The action gets only the number and no window, yet the dialog must turn up as a child of the
    // main window and carry that number.
    AddContactAction(u"0699").Execute(0, 0, 0);
    Pump();
    auto* dialog = FindWindowChild<AddContactDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Number(), u"0699");
    EXPECT_TRUE(dialog->IsVisible());
}

}
}
