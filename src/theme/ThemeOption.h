#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class IThemeOptionList;

// A choice that a theme offers with a line "custom.settings.<key>=a.ini,b.ini":
// the choices are settings members of the theme, and the member chosen is
// loaded where the declaration stands. The user's choice is the user setting
// <key>.
//   one choice:  on/off; on loads the choice, off nothing;
//   two or more: pick one; the first is the default;
//   none (a value of commas only): always empty.
class ThemeOption {
public:
    enum class Kind {
        OnOff,
        PickOne,
        Empty,
    };

    // Length of "custom.settings." before the option key.
    static constexpr size_t DeclarationPrefixLength = 16;

    ThemeOption(std::u16string_view fullKey, std::u16string_view value);

    // A repeated declaration of the same key takes the new choices.
    void SetChoices(std::u16string_view value);

    const std::u16string& Key() const { return m_key; }
    const std::vector<std::u16string>& Choices() const { return m_choices; }
    Kind GetKind() const;

    // The member to load: the user's choice; for a pick-one option the first
    // choice when the user has none or one that is not among the choices.
    std::u16string GetCurrentValue() const;
    // Stores a new choice as the user setting (memory only). True when it changed.
    bool SaveChoice(std::u16string_view value);

    // The option's row in the options list, inserted at the index: a check
    // row for an on/off option (checked for any non-empty current value),
    // else a pick-one row showing the current value.
    void InsertRows(IThemeOptionList& list, int index) const;
    // Reads the choice back from the last row named after the key (a checked
    // row chooses the one choice, an unchecked one nothing; a pick-one row its
    // label) and stores it when it differs from the current value, letter case
    // aside. True when it was stored. The file is not written here.
    bool SaveFromList(const IThemeOptionList& list);

    // The option key of a declaration key ("" when it names none).
    static std::u16string OptionKeyOf(std::u16string_view fullKey);

private:
    std::vector<std::u16string> m_choices;
    std::u16string m_key;
};

}
