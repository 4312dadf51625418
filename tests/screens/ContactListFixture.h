/*
 * Gives contact list tests a running list in a reset program state, ways to feed it and ways to
 * read it back. Rows enter directly, from a RowSpec through MakeRow and Add, or contacts are
 * written to the store by AddContact. Keys go straight to the list, and time moves by Advance.
 * Results come back as plain strings: the shown rows through Describe, the list's outgoing
 * requests in m_hooks. Settings, registry, display and hooks outlive a single test, so SetUp and
 * TearDown both reset them.
 */
#pragma once

// A headless window holding one contact list, the program's built-in
// settings, a contacts store of its own and hooks that record what the list
// hands over.

#include "app/DefaultSettingProvider.h"
#include "contacts/ContactFields.h"
#include "contacts/ContactListItem.h"
#include "contacts/NewContactListItem.h"
#include "contacts/PoomApplication.h"
#include "contacts/SmsContactListItem.h"
#include "platform/contacts/ContactStore.h"
#include "platform/files/Clock.h"
#include "platform/files/Screen.h"
#include "platform/files/TextEncoding.h"
#include "platform/registry/Registry.h"
#include "platform/text/CharacterClass.h"
#include "platform/window/Display.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactListFilters.h"
#include "screens/ContactListHooks.h"
#include "screens/ContactSmartListControl.h"
#include "screens/PhonePadKeys.h"
#include "support/TempFolder.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "theme/ValueGrammar.h"
#include "toolkit/Button.h"
#include "toolkit/Window.h"
#include "toolkit/WindowProc.h"
#include "toolkit/list/ControlItem.h"
#include "toolkit/list/SeparatorItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel::test {

class ContactListWindow : public Window {
public:
    ContactListWindow()
        : Window(u"contact")
    {
    }
    void BuildUi() override
    {
        list = Add<ContactSmartListControl>(Handle(), u"contactlist");
        list->SetFilter(new AllContactsFilterItem);
    }
    // Null until BuildUi has run; List() dereferences it unchecked.
    ContactSmartListControl* list { nullptr };
};

// Tests fill this by position and leave out trailing fields, so the order of the fields matters:
// company and city have the same type, and swapping them would still compile.
struct RowSpec {
    std::u16string name;
    std::vector<std::u16string> numbers {};
    std::u16string company {};
    std::u16string city {};
    std::u16string categories {};
    bool favorite { false };
    ContactOid oid { NoContactOid };
};

class ContactListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StopDisplay();
        // Set before the settings load and released in TearDown only after the settings and the
        // store are gone.
        m_home = std::make_unique<ScopedProgramFolder>(m_folder.Path());
        ResetRegistryForTests();
        GetUserSettings().ResetForTests();
        ResetFavoritePropertyIdForTests();
        ResetPoomApplicationForTests();
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        options.scriptPath = "";
        ASSERT_TRUE(StartDisplay(options));
        SetScreenSize({ 240, 320 });
        ResetVgaScreenForTests();
        GetSettingsStore().Load(&m_provider, DefaultThemeFile);
        // The hooks and settings are in place before the window exists, so the list is built with
        // both.
        SetContactListHooks(RecordingHooks());
        m_window = new ContactListWindow();
        ASSERT_TRUE(m_window->Create(u""));
        m_handle = m_window->Handle();
        Pump();
    }

    void TearDown() override
    {
        // A test may already have destroyed the window; its handle then no longer finds it, and a
        // second delete is avoided. If SetUp stopped before creating one, m_window is null and
        // delete does nothing.
        if (FindWindowObject(m_handle) == m_window)
            delete m_window;
        // The hooks capture this fixture, so they must go before it does, but only after the
        // window that could call them.
        SetContactListHooks({});
        StopDisplay();
        GetSettingsStore().Clear();
        GetUserSettings().ResetForTests();
        ResetRegistryForTests();
        ResetFavoritePropertyIdForTests();
        ResetPoomApplicationForTests();
        m_store.reset();
        m_home.reset();
        ResetScreenForTests();
        ResetVgaScreenForTests();
    }

    ContactListHooks RecordingHooks()
    {
        ContactListHooks hooks;
        hooks.openContact = [this](WindowHandle, IListItem* row) { Record("open", row); };
        // Recorded in the same form as sendSms below, so "sms 555" does not tell which of the two
        // hooks ran.
        hooks.openConversation = [this](WindowHandle, IListItem*, const PhoneEntry& number) { m_hooks.push_back("sms " + ToUtf8(number.number)); };
        hooks.call = [this](WindowHandle, const std::u16string& number, const std::u16string&) { m_hooks.push_back("call " + ToUtf8(number)); };
        hooks.sendSms = [this](WindowHandle, const std::u16string& number) { m_hooks.push_back("sms " + ToUtf8(number)); };
        hooks.addContact = [this](WindowHandle, const std::u16string& number) { m_hooks.push_back("add " + ToUtf8(number)); };
        hooks.editCallNumber = [this](WindowHandle, ContactListItem&, const PhoneEntry& number) { m_hooks.push_back("edit " + ToUtf8(number.number)); };
        hooks.phonePadKeys = [] { return std::make_shared<const PhonePadKeys>(BuiltInKeysMap); };
        return hooks;
    }

    // Leaves entries such as "open Anna"; a null row or one that is not a contact gives "?".
    void Record(const std::string& what, IListItem* row)
    {
        auto* contact = dynamic_cast<ContactListItem*>(row);
        m_hooks.push_back(what + " " + (contact ? ToUtf8(contact->firstLine) : std::string("?")));
    }

    // The guard ends the loop after 10000 messages, so a handler that keeps posting new ones
    // cannot hang the test.
    static void Pump()
    {
        Message message;
        for (int guard = 0; guard < 10000 && PeekMessage(message); ++guard) {
            TranslateMessage(message);
            DispatchMessage(message);
        }
    }

    ContactSmartListControl& List() { return *m_window->list; }

    static ContactListItem* MakeRow(const RowSpec& spec)
    {
        auto* row = new ContactListItem(nullptr);
        row->firstLine = spec.name;
        // Upper-casing gives "anna" and "Anna" the same sort key, so such rows can differ in oid
        // alone; an empty name gives an empty key.
        row->SetSortKey(ToUpperText(spec.name));
        for (const std::u16string& number : spec.numbers)
            row->phones.push_back({ number, ContactProperty::MobilePhone });
        row->company = spec.company;
        row->city = spec.city;
        row->categories = spec.categories;
        row->favorite = spec.favorite;
        row->oid = spec.oid;
        return row;
    }

    // The returned pointer lets a test set counts and times on the row after it has joined.
    ContactListItem* Add(const RowSpec& spec)
    {
        ContactListItem* row = MakeRow(spec);
        List().AddItem(row);
        List().OnItemsChanged();
        return row;
    }

    // The shown rows: a contact by its first line, a separator as "[X]", a fallback row by its button's text.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> names;
        // Held while the rows are walked; the strings returned are copies and stay valid once it
        // is released.
        SmartListControl::RowLock lock(List());
        for (IListItem* row : List().VisibleItems())
            names.push_back(Describe(row));
        return names;
    }
    // Unlike Shown, includes the rows the current filter hides.
    std::vector<std::string> All()
    {
        std::vector<std::string> names;
        SmartListControl::RowLock lock(List());
        for (IListItem* row : List().AllItems())
            names.push_back(Describe(row));
        return names;
    }
    static std::string Describe(IListItem* row);

    // Sends one key per UTF-16 unit with key code 0 and does not advance the clock itself; a test
    // that needs a typing pause calls Advance between keys.
    void Type(std::u16string_view text)
    {
        for (char16_t c : text)
            List().OnKey(0, c);
    }
    void Backspace() { List().OnKey(0x08, 0); }
    static void Advance(uint32_t milliseconds) { DisplayClock()->Advance(milliseconds); }

    // Opened on first use, and only then given to the list, so a test that never asks for it runs
    // without this store.
    ContactStore& Store()
    {
        if (!m_store) {
            m_store = ContactStore::Open(m_folder.Path() + "/contacts.db");
            List().SetStore(m_store);
        }
        return *m_store;
    }
    // Writes to the store only; it adds no row to the list itself.
    ContactOid AddContact(std::u16string_view fileAs, std::vector<std::pair<uint32_t, std::u16string>> values = {}, bool favorite = false)
    {
        auto item = Store().CreateItem();
        std::vector<PropertyValue> props { PropertyValue::Text(ContactProperty::FileAs, std::u16string(fileAs)) };
        for (auto& [id, text] : values)
            props.push_back(PropertyValue::Text(id, text));
        // A contact that is not a favourite gets no such property at all, rather than one set to
        // false.
        if (favorite)
            props.push_back(PropertyValue::Flag(ResolveFavoritePropertyId(Store()), true));
        // EXPECT is needed here because GoogleTest's ASSERT macros return without a value, which a
        // function returning an oid cannot do.
        EXPECT_TRUE(item->SetProps(props));
        EXPECT_TRUE(item->Save());
        return item->Oid();
    }

    // Declared before the other members, so it is destroyed after them; the database file lies
    // inside it.
    TempFolder m_folder;
    std::unique_ptr<ScopedProgramFolder> m_home;
    DefaultSettingProvider m_provider;
    ContactListWindow* m_window { nullptr };
    WindowHandle m_handle {};
    std::shared_ptr<ContactStore> m_store;
    std::vector<std::string> m_hooks;
};

// Defined in a header outside the class, so it must be inline for several test files to include
// it. A hosted control that is not a button gives "?", as does any other kind of row.
inline std::string ContactListTest::Describe(IListItem* row)
{
    if (auto* contact = dynamic_cast<ContactListItem*>(row))
        return ToUtf8(contact->firstLine);
    if (auto* separator = dynamic_cast<SeparatorItem*>(row))
        return "[" + ToUtf8(separator->Label()) + "]";
    if (auto* hosting = dynamic_cast<ControlItem*>(row)) {
        if (auto* button = dynamic_cast<Button*>(hosting->Control()))
            return "(" + ToUtf8(button->Text()) + ")";
    }
    return "?";
}

}
