#include "theme/SettingsStore.h"

#include "theme/ThemeOption.h"
#include "theme/ThemeOptionList.h"
#include "theme/UserSettings.h"

namespace nimbrel {

namespace {

constexpr std::u16string_view ThemeButtonName = u"option.select.theme";
constexpr std::u16string_view ThemeGroupName = u"option.theme";

}

bool SettingsStore::SaveThemeOptions(const IThemeOptionList& list)
{
    bool changed = false;
    for (const auto& option : m_options)
        changed |= option->SaveFromList(list);
    return changed;
}

void SettingsStore::InsertThemeOptionRows(IThemeOptionList& list) const
{
    // The previous group is exactly the rows marked as it: the header and its
    // option rows, wherever they stand; every other row stays.
    for (int i = list.RowCount() - 1; i >= 0; --i) {
        if (list.Row(i).themeGroup)
            list.RemoveRow(i);
    }
    if (m_options.empty())
        return;
    int index = list.RowCount();
    for (int i = 0; i < list.RowCount(); ++i) {
        if (list.Row(i).name == ThemeButtonName) {
            index = i + 1;
            break;
        }
    }
    list.InsertGroupHeader(index++, ThemeGroupName);
    for (const auto& option : m_options)
        option->InsertRows(list, index++);
}

void SettingsStore::Reload(const std::function<void()>& afterLoad)
{
    WriteLock lock(*this);
    // The names come from the user settings as they are now, choices not yet
    // saved included: the theme load re-reads the file.
    UserSettings& user = GetUserSettings();
    const std::u16string theme = user.Get(u"theme", DefaultThemeFile);
    const std::u16string language = user.Get(u"language", DefaultLanguageFile);
    LoadTheme(theme);
    if (!language.empty())
        LoadFile(language);
    LoadFile(u"settings.ini");
    if (afterLoad)
        afterLoad();
    if (m_cacheReset)
        m_cacheReset();
}

}
