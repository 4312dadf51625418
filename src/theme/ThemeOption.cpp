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
    // Choices name members, which compare without regard to case: the stored
    // choice picks the choice that names the same member, as it is declared.
    std::u16string value = GetUserSettings().Get(m_key, m_choices.front());
    auto chosen = std::find_if(m_choices.begin(), m_choices.end(), [&](const std::u16string& choice) { return SameThemeMember(choice, value); });
    return chosen != m_choices.end() ? *chosen : m_choices.front();
}

bool ThemeOption::SaveChoice(std::u16string_view value)
{
    if (value == GetCurrentValue())
        return false;
    return GetUserSettings().Set(m_key, value);
}

}
