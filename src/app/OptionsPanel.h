#pragma once

#include "toolkit/Action.h"
#include "toolkit/SimpleDialog.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbrel {

class Button;
class CheckButton;
class SmartListControl;

// One check row of the options dialog that edits a user setting.
struct OptionCheck {
    std::u16string_view name;
    std::u16string_view key;
    bool defaultValue;
};

// The check rows that edit user settings, in the list's order. Every OK
// writes all twelve keys.
inline constexpr std::array<OptionCheck, 12> OptionChecks { {
    { u"option.fullscreen", u"fullscreen", true },
    { u"option.nosipinlandscape", u"no_sip_in_landscape", true },
    { u"option.sms.bringtofront", u"onnewsms_bring_to_front", true },
    { u"option.sms.usedefaultapp", u"use_classic_sms", false },
    { u"option.sms.includecalllog", u"include_call_in_log", true },
    { u"option.contactlist.separator", u"show_separator_in_list", true },
    { u"option.contactlist.showallcontacts", u"show_all_contact", false },
    { u"option.contactlist.showpicture", u"show_contact_picture", true },
    { u"option.contactlist.showcounter", u"show_message_counter", true },
    { u"option.contactlist.showfavoritepicture", u"show_favorite_picture", true },
    { u"option.developer", u"developer", false },
    { u"option.nocache", u"nocache", false },
} };

// The options dialog ("options", the settings context of all its controls):
// one scrolling list "optionspanel.list" of grouped rows, each a control in a
// row of its own: the general switches with the theme and language pickers,
// the options the current theme declares (right after the theme button),
// SMS behaviour, contact-list display and the developer tools. It is built
// anew at each opening, from the stored settings.
//
// OK writes every check back to "usersetting.ini", registers or unregisters
// the program as the contacts application, and reloads the settings when a
// theme option changed; Cancel writes nothing. Choosing a theme or language
// switches the whole program at once while the dialog stays open; those
// choices reach the file with OK.
class OptionsPanel : public SimpleDialog {
public:
    explicit OptionsPanel(WindowHandle ownerWindow, std::u16string_view name = u"options");
    ~OptionsPanel() override;

    // Builds the dialog on the window and shows it over its current screen;
    // returns it, valid until it closes (null for an unknown window).
    static OptionsPanel* Open(WindowHandle window);

    // false: the checks from the stored settings; true: everything back and applied.
    void ExchangeSettings(bool save);
    // Saves, applies the full-screen choice at once and closes.
    void OnOk(intptr_t a, intptr_t b, intptr_t c) override;

    // The program takes the theme (or language file) now: the settings load
    // again (see SettingsStore::Reload) keeping every theme and language
    // chosen since the dialog opened, every control forgets its cached
    // settings and the screens are laid out again. A theme switch also
    // rebuilds the dialog's theme group and tells every control of the
    // change; a language switch does not.
    void SwitchTheme(std::u16string_view themeFile);
    void SwitchLanguage(std::u16string_view languageFile);

    SmartListControl* List() const { return m_list; }
    // The check row of a name of OptionChecks, or "option.default.application"; null for another.
    CheckButton* FindCheck(std::u16string_view name) const;
    Button* ThemeButton() const { return m_themeButton; }
    Button* LanguageButton() const { return m_languageButton; }
    Button* DumpButton() const { return m_dumpButton; }
    // The names of the rows' controls, in list order.
    std::vector<std::u16string> RowNames() const;
    // Theme and language files chosen since the dialog opened, as user settings.
    const std::vector<std::pair<std::u16string, std::u16string>>& PendingChoices() const { return m_pendingChoices; }

private:
    template<typename T>
    T* AddRow(std::unique_ptr<T> control);
    void AddCheckRow(std::u16string_view name);
    void ChooseFile(std::u16string_view key, std::u16string_view file);
    // The one reload of a switch and of a changed theme option.
    void ReloadSettings();

    std::array<CheckButton*, OptionChecks.size()> m_checks {};
    CheckButton* m_defaultApplication { nullptr };
    Button* m_themeButton { nullptr };
    Button* m_languageButton { nullptr };
    Button* m_dumpButton { nullptr };
    // Owned through the child list.
    SmartListControl* m_list { nullptr };
    std::vector<std::pair<std::u16string, std::u16string>> m_pendingChoices;
};

// The dump button: writes every setting to "dump.txt" and says whether it could.
class DumpSettingsAction final : public Action {
public:
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
};

}
