#include "theme/ThemeOption.h"

#include "core/TextRoutines.h"
#include "theme/ThemeOptionList.h"
#include "theme/UserSettings.h"

#include <algorithm>

namespace nimbrel {

namespace {

char16_t FoldCase(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    return c;
}

// Choices name theme members, whose names compare without regard to case.
bool SameChoice(std::u16string_view a, std::u16string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

}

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

void ThemeOption::InsertRows(IThemeOptionList& list, int index) const
{
    if (GetKind() == Kind::OnOff)
        list.InsertCheckRow(index, m_key, !GetCurrentValue().empty());
    else
        list.InsertPickRow(index, m_key, GetCurrentValue(), m_choices);
}

bool ThemeOption::SaveFromList(const IThemeOptionList& list)
{
    std::u16string value;
    const int count = list.RowCount();
    for (int i = 0; i < count; ++i) {
        ThemeOptionRow row = list.Row(i);
        if (row.name != m_key)
            continue;
        if (row.kind == ThemeOptionRow::Kind::Check)
            value = row.checked && !m_choices.empty() ? m_choices.front() : std::u16string();
        else if (row.kind == ThemeOptionRow::Kind::Pick)
            value = std::move(row.picked);
    }
    // A choice that differs only in case names the same member: storing it would only reload the same look.
    if (SameChoice(value, GetCurrentValue()))
        return false;
    return GetUserSettings().Set(m_key, value);
}

}
