#include "theme/ThemeOption.h"

#include "theme/TextRoutines.h"
#include "theme/UserSettings.h"

#include <algorithm>

namespace nimbrel {

ThemeOption::ThemeOption(std::u16string_view fullKey, std::u16string_view value)
    : m_key(OptionKeyOf(fullKey))
{
    SetChoices(value);
}

std::u16string ThemeOption::OptionKeyOf(std::u16string_view fullKey)
{
    if (fullKey.size() <= DeclarationPrefixLength)
        return {};
    return std::u16string(fullKey.substr(DeclarationPrefixLength));
}

void ThemeOption::SetChoices(std::u16string_view value)
{
    // An empty value is one empty choice; a value of commas only gives none.
    SplitString(value, u",", m_choices);
}

ThemeOption::Kind ThemeOption::GetKind() const
{
    if (m_choices.empty())
        return Kind::Empty;
    return m_choices.size() == 1 ? Kind::OnOff : Kind::PickOne;
}

std::u16string ThemeOption::GetCurrentValue() const
{
    switch (GetKind()) {
    case Kind::Empty:
        return {};
    case Kind::OnOff:
        return GetUserSettings().Get(m_key, u"");
    case Kind::PickOne:
        break;
    }
    std::u16string value = GetUserSettings().Get(m_key, m_choices.front());
    if (std::find(m_choices.begin(), m_choices.end(), value) == m_choices.end())
        return m_choices.front();
    return value;
}

bool ThemeOption::SaveChoice(std::u16string_view value)
{
    if (value == GetCurrentValue())
        return false;
    return GetUserSettings().Set(m_key, value);
}

}
