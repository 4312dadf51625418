#pragma once

#include "toolkit/Action.h"

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class OptionsPanel;

// A file the theme or language menu offers: its name in the program folder
// and the label the menu shows.
struct SwitchableFile {
    std::u16string file;
    std::u16string label;
};

// The program folder's theme archives ("*.zip", shown without ".zip") and
// language files ("*.lang.ini", shown without ".lang.ini"): regular files,
// the ending compared without regard to case, in name order without regard
// to case; names that are not valid UTF-8 are left out.
std::vector<SwitchableFile> ListThemeFiles();
std::vector<SwitchableFile> ListLanguageFiles();

// The options dialog's "Select theme..." button: a menu "choosetheme" of the
// theme archives over the dialog; nothing when there is none.
class ThemeMenuAction final : public Action {
public:
    explicit ThemeMenuAction(OptionsPanel& owner) : m_owner(owner) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    OptionsPanel& m_owner;
};

// The "Select language..." button: a menu "chooselanguage" of the language
// files; without any, a sheet saying so with a single "Yes".
class LanguageMenuAction final : public Action {
public:
    explicit LanguageMenuAction(OptionsPanel& owner) : m_owner(owner) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    OptionsPanel& m_owner;
};

// A theme menu entry: switches the whole program to the theme at once (see
// OptionsPanel::SwitchTheme).
class ChooseThemeAction final : public Action {
public:
    ChooseThemeAction(OptionsPanel& owner, std::u16string_view themeFile)
        : m_themeFile(themeFile)
        , m_owner(owner)
    {
    }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

    const std::u16string& ThemeFile() const { return m_themeFile; }

private:
    std::u16string m_themeFile;
    OptionsPanel& m_owner;
};

// A language menu entry (see OptionsPanel::SwitchLanguage).
class ChooseLanguageAction final : public Action {
public:
    ChooseLanguageAction(OptionsPanel& owner, std::u16string_view languageFile)
        : m_languageFile(languageFile)
        , m_owner(owner)
    {
    }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

    const std::u16string& LanguageFile() const { return m_languageFile; }

private:
    std::u16string m_languageFile;
    OptionsPanel& m_owner;
};

}
