/*
 * Finds the theme and language files in the program folder, sorts them by name and offers them as
 * menus over the options dialog. Each entry carries its file name and a reference to that dialog;
 * choosing it only passes the name to the dialog, which does the actual switch. The dialog must
 * therefore outlive the menu and its entries.
 */
#include "app/ThemeSwitching.h"

#include "app/OptionsPanel.h"
#include "platform/files/FileSystem.h"
#include "theme/SettingsStore.h"
#include "toolkit/BorderPanel.h"
#include "toolkit/ConfirmDialog.h"
#include "toolkit/MenuNode.h"

#include <algorithm>

namespace nimbrel {

namespace {

// Only A to Z fold; any other letter is compared by its code unit, so its two cases sort apart.
char16_t FoldAsciiCase(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Name order without regard to case ("NIGHT.ZIP" between "Dream.zip" and
// "Ocean.zip"); names equal but for case keep a fixed order.
bool ComesBefore(const std::u16string& a, const std::u16string& b)
{
    // Stops at the first pair that differs after folding: "Dream.zip" and "dream2.zip" part at "."
    // and "2", and "." has the lower code.
    const auto differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
        [](char16_t x, char16_t y) { return FoldAsciiCase(x) == FoldAsciiCase(y); });
    if (differ.first != a.end() && differ.second != b.end())
        return FoldAsciiCase(*differ.first) < FoldAsciiCase(*differ.second);
    if (a.size() != b.size())
        return a.size() < b.size();
    // std::sort does not keep the order of equal elements, so the raw comparison decides:
    // "Night.zip" comes before "night.zip".
    return a < b;
}

std::vector<SwitchableFile> ListFilesEndingWith(std::u16string_view ending)
{
    std::vector<std::u16string> names = ListFiles(ProgramFolder(), ending);
    std::sort(names.begin(), names.end(), ComesBefore);
    std::vector<SwitchableFile> files;
    for (std::u16string& name : names) {
        // Cut by length, so an ending in capitals goes too: "Dream.ZIP" has 9 characters, less 4
        // leaves "Dream". This has to come before the name is moved away in the next statement.
        std::u16string label = name.substr(0, name.size() - ending.size());
        files.push_back({ std::move(name), std::move(label) });
    }
    return files;
}

}

std::vector<SwitchableFile> ListThemeFiles()
{
    return ListFilesEndingWith(u".zip");
}

std::vector<SwitchableFile> ListLanguageFiles()
{
    return ListFilesEndingWith(u".lang.ini");
}

void ThemeMenuAction::Execute(intptr_t, intptr_t, intptr_t)
{
    std::vector<SwitchableFile> themes = ListThemeFiles();
    if (themes.empty())
        return;
    auto root = std::make_unique<MenuNode>(u"choosetheme");
    for (const SwitchableFile& theme : themes)
        root->AddLiteral(theme.label, std::make_unique<ChooseThemeAction>(m_owner, theme.file));
    BorderPanel::ShowMenu(m_owner, std::move(root));
}

void LanguageMenuAction::Execute(intptr_t, intptr_t, intptr_t)
{
    std::vector<SwitchableFile> languages = ListLanguageFiles();
    if (languages.empty()) {
        const SettingsStore& store = GetSettingsStore();
        // One button only: the empty second text hides the other.
        ConfirmDialog::Open(&m_owner, nullptr, nullptr, store.GetText({}, u"confirm", u"*", u"leftbutton.text"), {},
            store.GetText({}, u"menubutton", u"chooselanguage.nolanguage", u"text"));
        return;
    }
    auto root = std::make_unique<MenuNode>(u"chooselanguage");
    for (const SwitchableFile& language : languages)
        root->AddLiteral(language.label, std::make_unique<ChooseLanguageAction>(m_owner, language.file));
    BorderPanel::ShowMenu(m_owner, std::move(root));
}

void ChooseThemeAction::Execute(intptr_t, intptr_t, intptr_t)
{
    m_owner.SwitchTheme(m_themeFile);
}

void ChooseLanguageAction::Execute(intptr_t, intptr_t, intptr_t)
{
    m_owner.SwitchLanguage(m_languageFile);
}

}
