/*
 * Builds a complete small program around one contact card, so that tests can press, read and
 * change it without a real screen or address book. SetUp starts the display, settings, window and
 * store in that order, and TearDown takes them down again. A test normally calls AddContactRow,
 * which stores a contact and hands back a row owned by m_rows, then ShowCard, and then checks the
 * card's children, the store or the strings in the window's calls. What the card asks of the
 * program arrives in that window through the contact screen host, of which one is registered at a
 * time.
 */
#pragma once

#include "app/DefaultSettingProvider.h"
#include "contacts/ContactFields.h"
#include "contacts/ContactListItem.h"
#include "contacts/PoomApplication.h"
#include "core/DiagnosticLog.h"
#include "platform/contacts/ContactStore.h"
#include "platform/files/Screen.h"
#include "platform/files/TextEncoding.h"
#include "platform/registry/Registry.h"
#include "platform/system/Programs.h"
#include "platform/window/Display.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactCommands.h"
#include "screens/ContactDetailPanel.h"
#include "screens/ContactListHooks.h"
#include "screens/ContactScreenHost.h"
#include "support/HeadlessWindowTest.h"
#include "support/TempFolder.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "theme/ValueGrammar.h"
#include "toolkit/BorderPanel.h"
#include "toolkit/ConfirmDialog.h"
#include "toolkit/Window.h"
#include "toolkit/WindowProc.h"
#include "toolkit/list/ButtonSmartListControl.h"
#include "toolkit/list/ControlItem.h"
#include "toolkit/list/SmartListControl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace nimbrel::test {

// The main window with only the contact card, shown, and a host that records
// what the card asks of the program.
class CardTestWindow : public Window, public IContactScreenHost {
public:
    CardTestWindow() : Window(u"contact") { }
    ~CardTestWindow() override
    {
        // Clears the host only if it is still this window, so that a window destroyed late does
        // not unregister one that took its place.
        if (GetContactScreenHost() == this)
            SetContactScreenHost(nullptr);
    }

    void BuildUi() override
    {
        // Registered before the card is made, so the host is already there when the card's
        // constructor runs.
        SetContactScreenHost(this);
        card = Add<ContactDetailPanel>(Handle(), u"contactdetail");
    }

    std::vector<std::string> calls;
    ContactDetailPanel* card { nullptr };
    // The row the SMS page would show, held as the page holds it.
    ListItemRef smsRow;

    void ShowContactList(WindowHandle, bool animate) override { calls.push_back(animate ? "list animated" : "list plain"); }
    void ShowSmsContacts(WindowHandle, bool) override { calls.push_back("sms view"); }
    void ShowFavoriteContacts(WindowHandle, bool) override { calls.push_back("favorites"); }
    void ShowAllContacts(WindowHandle) override { calls.push_back("all"); }
    void OpenSmsPanel(WindowHandle, IListItem* item, const std::u16string& number, uint32_t) override
    {
        // Takes a reference, so a row made just for this call survives it and can be examined
        // afterwards.
        smsRow = ListItemRef(item);
        calls.push_back("sms " + ToUtf8(number));
    }
    void OpenContactDetail(WindowHandle, IListItem*) override { calls.push_back("card"); }
    void ToggleFilterMenu(WindowHandle) override { }
    void TogglePhonePad(WindowHandle) override { }
    void OpenOptions(WindowHandle) override { }
    bool LaunchSystemContacts() override { return false; }
    int UnreadSmsCount() const override { return 0; }
    ContactContainerPanel* MainContactScreen() const override { return nullptr; }
    bool IsPageActive(WindowHandle) const override { return true; }
};

// A headless 240x320 screen, the program's built-in settings, a contacts
// store in a fresh program folder and the card showing.
class CardTest : public HeadlessWindowTest {
protected:
    void SetUp() override
    {
        // Starts from a stopped display and emptied globals, since an earlier test in the same
        // process may have left them changed.
        StopDisplay();
        m_home = std::make_unique<ScopedProgramFolder>(m_folder.Path());
        ResetRegistryForTests();
        ResetContactStoreForTests();
        ResetPoomApplicationForTests();
        ResetFavoritePropertyIdForTests();
        GetUserSettings().ResetForTests();
        ClearRecordedLaunches();
        // With these unset no outside viewer, SMS or mail program is configured; a test that wants
        // one sets the variable itself.
        unsetenv(ContactViewerVariable);
        unsetenv(ClassicSmsVariable);
        unsetenv(MailComposerVariable);
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        options.scriptPath = "";
        ASSERT_TRUE(StartDisplay(options));
        SetScreenSize({ 240, 320 });
        ResetVgaScreenForTests();
        GetSettingsStore().Load(&m_provider, DefaultThemeFile);
        m_window = new CardTestWindow();
        ASSERT_TRUE(m_window->Create(u""));
        m_handle = m_window->Handle();
        ASSERT_TRUE(StartPoom(m_handle));
        m_store = GetPoomApplication();
        m_rows = std::make_unique<SmartListControl>(m_handle, u"contactlist");
        Pump();
    }

    void TearDown() override
    {
        // The hooks go first: tests install lambdas that capture their own locals by reference,
        // and those locals are gone by now.
        SetContactCardHooks({});
        SetContactListHooks({});
        // Deletes the window only if the handle still leads to it, so one that has already been
        // destroyed is not deleted twice.
        if (FindWindowObject(m_handle) == m_window)
            delete m_window;
        // After the window, since the card may hold a reference to one of these rows, and the rows
        // were made with this list as their owner.
        m_rows.reset();
        // Null when SetUp stopped at a failed assertion before fetching the store; gtest runs
        // TearDown even then.
        if (m_store)
            m_store->StopWatching();
        m_store.reset();
        ResetPoomApplicationForTests();
        ResetContactStoreForTests();
        ResetFavoritePropertyIdForTests();
        StopDisplay();
        GetSettingsStore().Clear();
        GetUserSettings().ResetForTests();
        ResetRegistryForTests();
        ClearRecordedLaunches();
        unsetenv(ContactViewerVariable);
        unsetenv(ClassicSmsVariable);
        unsetenv(MailComposerVariable);
        ResetLogForTests();
        m_home.reset();
        ResetScreenForTests();
        ResetVgaScreenForTests();
    }

    ContactDetailPanel& Card() { return *m_window->card; }

    // A stored contact with texts, and its row (as the list would hold it:
    // the row list holds one reference, the fixture none).
    ContactListItem* AddContactRow(std::vector<PhoneEntry> phones, std::u16string email1 = u"", std::u16string email2 = u"",
        bool favorite = false, std::u16string name = u"Doe, John")
    {
        auto item = m_store->CreateItem();
        // The property list is built from the arguments first, because the phones and both
        // addresses are moved into the row further down.
        std::vector<PropertyValue> values = { PropertyValue::Text(ContactProperty::FileAs, name) };
        for (const PhoneEntry& phone : phones)
            values.push_back(PropertyValue::Text(phone.propertyId, phone.number));
        if (!email1.empty())
            values.push_back(PropertyValue::Text(ContactProperty::Email1, email1));
        if (!email2.empty())
            values.push_back(PropertyValue::Text(ContactProperty::Email2, email2));
        if (favorite)
            values.push_back(PropertyValue::Flag(ResolveFavoritePropertyId(*m_store), true));
        // Expectations, not assertions: a failed gtest assertion returns without a value and so
        // cannot be used in a function that returns a row.
        EXPECT_TRUE(item->SetProps(values));
        EXPECT_TRUE(item->Save());
        auto* row = new ContactListItem(m_rows.get());
        row->oid = item->Oid();
        row->firstLine = name;
        row->detailHeader = name;
        row->detailLines = u"Lines of " + name;
        row->phones = std::move(phones);
        row->email1 = std::move(email1);
        row->email2 = std::move(email2);
        row->favorite = favorite;
        m_rows->AddItem(row);
        return row;
    }

    void ShowCard(ContactListItem* row)
    {
        Card().SetVisible(true);
        Card().SetContact(row);
        // The whole window is repainted and the queue run, so that pixels and child bounds can be
        // read as soon as this returns.
        InvalidateRect(m_handle, nullptr);
        Pump();
    }

    // The names of the card's button rows, from the top.
    std::vector<std::string> RowNames()
    {
        std::vector<std::string> names;
        SmartListControl& list = *Card().CallButtons();
        SmartListControl::RowLock lock(list);
        // The cast needs each row to be a ControlItem, which holds for the card's buttons but not
        // for the contact list's own rows.
        for (IListItem* row : list.AllItems())
            names.push_back(ToUtf8(static_cast<ControlItem*>(row)->Control()->Name()));
        return names;
    }

    template<typename T>
    T* FindWindowChild()
    {
        for (size_t i = 0; i < m_window->ChildCount(); ++i)
            if (auto* found = dynamic_cast<T*>(m_window->ChildAt(i)))
                return found;
        return nullptr;
    }
    template<typename T>
    T* FindCardChild()
    {
        for (size_t i = 0; i < Card().ChildCount(); ++i)
            if (auto* found = dynamic_cast<T*>(Card().ChildAt(i)))
                return found;
        return nullptr;
    }

    bool StoredFavorite(ContactOid oid)
    {
        const uint32_t id = ResolveFavoritePropertyId(*m_store);
        std::vector<PropertyValue> values;
        auto item = m_store->GetItem(oid);
        // A contact that is gone, or a read that fails, also gives false. The values are touched
        // only after GetProps has succeeded.
        return item && item->GetProps({ &id, 1 }, values) && values.front().NumberOrZero() != 0;
    }
    std::u16string StoredNotes(ContactOid oid)
    {
        const uint32_t id = ContactProperty::Notes;
        std::vector<PropertyValue> values;
        auto item = m_store->GetItem(oid);
        // The marker keeps a missing contact or a failed read apart from an empty note, which
        // comes back as an empty string.
        return item && item->GetProps({ &id, 1 }, values) ? values.front().TextOrEmpty() : u"<gone>";
    }
    uint64_t StoredPictureBytes(ContactOid oid)
    {
        auto item = m_store->GetItem(oid);
        auto stream = item ? item->OpenProperty(ContactProperty::Picture, ContactItem::StreamAccess::Read) : nullptr;
        // Zero stands for a missing contact and an absent picture as well as for an empty one.
        return stream ? stream->Size() : 0;
    }
    void StorePictureBytes(ContactOid oid, const std::string& bytes)
    {
        auto item = m_store->GetItem(oid);
        auto stream = item->OpenProperty(ContactProperty::Picture, ContactItem::StreamAccess::ReadWrite);
        // Emptied first, so that a shorter picture leaves no tail of a longer one. The chain stops
        // at the first failure, and the stream is committed before the item is saved. The oid must
        // belong to a stored contact.
        ASSERT_TRUE(stream->SetSize(0) && stream->Write(bytes.data(), bytes.size()) && stream->Commit() && item->Save());
    }

    TempFolder m_folder;
    std::unique_ptr<ScopedProgramFolder> m_home;
    // Handed to the settings store by address, hence a member: it has to last until TearDown
    // clears the store.
    DefaultSettingProvider m_provider;
    CardTestWindow* m_window { nullptr };
    std::shared_ptr<ContactStore> m_store;
    // The rows' list, as the contact list owns the rows.
    std::unique_ptr<SmartListControl> m_rows;
};

inline PhoneEntry Mobile(std::u16string number) { return { std::move(number), ContactProperty::MobilePhone }; }
inline PhoneEntry Home(std::u16string number) { return { std::move(number), ContactProperty::HomePhone }; }

}
