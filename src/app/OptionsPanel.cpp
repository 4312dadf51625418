#include "app/OptionsPanel.h"

#include "app/DefaultApplication.h"
#include "app/ThemeSwitching.h"
#include "platform/window/Shell.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/Button.h"
#include "toolkit/CheckButton.h"
#include "toolkit/Label.h"
#include "toolkit/Window.h"
#include "toolkit/WindowProc.h"
#include "toolkit/list/ControlItem.h"
#include "toolkit/list/SmartListControl.h"
#include "toolkit/list/ThemeOptionRows.h"

namespace nimbrel {

namespace {

constexpr std::u16string_view DefaultApplicationName = u"option.default.application";
// Where the constructor's placeholder of the theme group stands: after the default-application row.
constexpr int ThemeGroupPlaceholderIndex = 8;

// Every control of the window takes the settings just loaded into account.
void RelayoutWindow(WindowHandle handle, bool broadcastTransition)
{
    if (broadcastTransition) {
        BroadcastTransitionStart(handle);
        BroadcastTransitionEnd(handle);
    }
    if (Window* window = FindWindowObject(handle))
        window->RelayoutChildren();
}

}

OptionsPanel::OptionsPanel(WindowHandle ownerWindow, std::u16string_view name)
    : SimpleDialog(ownerWindow, name)
{
    m_list = Add<SmartListControl>(ownerWindow, u"optionspanel.list");

    AddRow(std::make_unique<Label>(ownerWindow, u"option.about"));
    AddRow(std::make_unique<Label>(ownerWindow, u"option.www"));
    AddRow(std::make_unique<SeparatorLabel>(ownerWindow, u"option.general"));
    m_themeButton = AddRow(std::make_unique<Button>(ownerWindow, u"option.select.theme", std::make_unique<ThemeMenuAction>(*this)));
    m_languageButton = AddRow(std::make_unique<Button>(ownerWindow, u"option.select.language", std::make_unique<LanguageMenuAction>(*this)));
    AddCheckRow(u"option.fullscreen");
    AddCheckRow(u"option.nosipinlandscape");
    m_defaultApplication = AddRow(std::make_unique<CheckButton>(ownerWindow, DefaultApplicationName));
    AddRow(std::make_unique<SeparatorLabel>(ownerWindow, u"option.sms"));
    AddCheckRow(u"option.sms.bringtofront");
    AddCheckRow(u"option.sms.usedefaultapp");
    AddCheckRow(u"option.sms.includecalllog");
    AddRow(std::make_unique<SeparatorLabel>(ownerWindow, u"option.contactlist"));
    AddCheckRow(u"option.contactlist.separator");
    AddCheckRow(u"option.contactlist.showallcontacts");
    AddCheckRow(u"option.contactlist.showpicture");
    AddCheckRow(u"option.contactlist.showcounter");
    AddCheckRow(u"option.contactlist.showfavoritepicture");
    AddRow(std::make_unique<SeparatorLabel>(ownerWindow, u"option.advanced"));
    m_dumpButton = AddRow(std::make_unique<Button>(ownerWindow, u"optionpanel.dump", std::make_unique<DumpSettingsAction>()));
    AddCheckRow(u"option.developer");
    AddCheckRow(u"option.nocache");

    const SettingsStore& store = GetSettingsStore();
    if (!store.ThemeOptions().empty()) {
        ThemeOptionRows rows(*m_list);
        // A group without options, which the rebuild replaces by the real one after the theme button.
        rows.InsertGroupHeader(ThemeGroupPlaceholderIndex, u"option.theme");
        store.InsertThemeOptionRows(rows);
    }
    ExchangeSettings(false);
}

OptionsPanel::~OptionsPanel() = default;

OptionsPanel* OptionsPanel::Open(WindowHandle window)
{
    if (!FindWindowObject(window))
        return nullptr;
    return SimpleDialog::Show(std::make_unique<OptionsPanel>(window));
}

template<typename T>
T* OptionsPanel::AddRow(std::unique_ptr<T> control)
{
    T* added = control.get();
    // Every control of the dialog reads its settings in the dialog's context.
    control->SetContext(Name());
    m_list->AddItem(new ControlItem(m_list, std::move(control)));
    return added;
}

void OptionsPanel::AddCheckRow(std::u16string_view name)
{
    for (size_t i = 0; i < OptionChecks.size(); ++i) {
        if (OptionChecks[i].name == name) {
            m_checks[i] = AddRow(std::make_unique<CheckButton>(OwnerWindow(), name));
            return;
        }
    }
}

CheckButton* OptionsPanel::FindCheck(std::u16string_view name) const
{
    if (name == DefaultApplicationName)
        return m_defaultApplication;
    for (size_t i = 0; i < OptionChecks.size(); ++i) {
        if (OptionChecks[i].name == name)
            return m_checks[i];
    }
    return nullptr;
}

std::vector<std::u16string> OptionsPanel::RowNames() const
{
    std::vector<std::u16string> names;
    const int count = m_list->GetItemCount();
    for (int i = 0; i < count; ++i) {
        auto* row = dynamic_cast<ControlItem*>(m_list->GetItemAt(i));
        names.push_back(row && row->Control() ? row->Control()->Name() : std::u16string());
    }
    return names;
}

void OptionsPanel::ExchangeSettings(bool save)
{
    UserSettings& user = GetUserSettings();
    if (!save) {
        for (size_t i = 0; i < OptionChecks.size(); ++i) {
            const OptionCheck& check = OptionChecks[i];
            m_checks[i]->SetChecked(check.key == u"fullscreen" ? user.IsFullScreen() : user.GetBool(check.key, check.defaultValue));
        }
        m_defaultApplication->SetChecked(IsDefaultContactsApplication());
        return;
    }

    for (size_t i = 0; i < OptionChecks.size(); ++i)
        user.SetBool(OptionChecks[i].key, m_checks[i]->IsChecked());
    SetDefaultContactsApplication(m_defaultApplication->IsChecked());
    SettingsStore& store = GetSettingsStore();
    bool themeOptionChanged = false;
    if (!store.ThemeOptions().empty()) {
        ThemeOptionRows rows(*m_list);
        themeOptionChanged = store.SaveThemeOptions(rows);
    }
    user.Save();
    if (themeOptionChanged) {
        WaitCursor wait;
        ReloadSettings();
        RelayoutWindow(OwnerWindow(), true);
    }
}

void OptionsPanel::OnOk(intptr_t, intptr_t, intptr_t)
{
    ExchangeSettings(true);
    if (Window* window = FindWindowObject(OwnerWindow()))
        ApplyFullScreen(*window, GetUserSettings().IsFullScreen());
    Close();
}

void OptionsPanel::SwitchTheme(std::u16string_view themeFile)
{
    ChooseFile(u"theme", themeFile);
    WaitCursor wait;
    ReloadSettings();
    // The dialog's theme group follows the new theme.
    ThemeOptionRows rows(*m_list);
    GetSettingsStore().InsertThemeOptionRows(rows);
    RelayoutWindow(OwnerWindow(), true);
}

void OptionsPanel::SwitchLanguage(std::u16string_view languageFile)
{
    ChooseFile(u"language", languageFile);
    ReloadSettings();
    RelayoutWindow(OwnerWindow(), false);
}

void OptionsPanel::ChooseFile(std::u16string_view key, std::u16string_view file)
{
    GetUserSettings().Set(key, file);
    for (auto& [pendingKey, value] : m_pendingChoices) {
        if (pendingKey == key) {
            value = file;
            return;
        }
    }
    m_pendingChoices.emplace_back(key, file);
}

void OptionsPanel::ReloadSettings()
{
    // Every theme load re-reads "usersetting.ini": the choices not saved yet are set again.
    GetSettingsStore().Reload([this] {
        UserSettings& user = GetUserSettings();
        for (const auto& [key, value] : m_pendingChoices)
            user.Set(key, value);
    });
}

void DumpSettingsAction::Execute(intptr_t, intptr_t, intptr_t)
{
    const bool written = GetSettingsStore().Dump();
    MessageBox(GetMainWindowHandle(), written ? u"Settings dumped to dump.txt" : u"Could not write dump.txt", u"dump", MB_OK);
}

}
