#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The phone pad's keys and their letter groups, from a "keys.map" text: one
// key per comma-separated token, the token's first character the key and the
// whole token its group ("2abc": key 2 types 2, a, b or c). Type-to-filter
// spells names with these groups. Immutable once made, so any thread reads it.
class PhonePadKeys {
public:
    explicit PhonePadKeys(std::u16string_view keysMap);

    // The group of a key, the key itself included; empty when the character is no key.
    std::u16string_view Group(char16_t key) const;
    size_t KeyCount() const { return m_groups.size(); }

private:
    std::vector<std::u16string> m_groups;
};

// The keys of the built-in map, for tools and tests.
inline constexpr std::u16string_view BuiltInKeysMap = u"1,2abc,3deféèëê,4ghiïî,5jkl,6mnoöô,7pqrs,8tuvûü,9wxyz,#,*";

// The keys of the main screen's phone pad as the settings give them now (its
// "keys.map"). User interface thread.
std::shared_ptr<const PhonePadKeys> CurrentPhonePadKeys();

}
