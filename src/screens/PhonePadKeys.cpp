/*
 * Splits a key map text into letter groups and looks a group up by its first character.
 */
#include "screens/PhonePadKeys.h"

#include "core/TextRoutines.h"
#include "theme/SettingsStore.h"

namespace nimbrel {

PhonePadKeys::PhonePadKeys(std::u16string_view keysMap)
{
    std::vector<std::u16string> tokens;
    SplitString(keysMap, u",", tokens);
    for (std::u16string& token : tokens) {
        // Group reads the first character of each group, so empty tokens must never be stored.
        if (!token.empty())
            m_groups.push_back(std::move(token));
    }
}

std::u16string_view PhonePadKeys::Group(char16_t key) const
{
    for (const std::u16string& group : m_groups) {
        // The returned view points into this object and must not outlive it.
        if (group.front() == key)
            return group;
    }
    return {};
}

std::shared_ptr<const PhonePadKeys> CurrentPhonePadKeys()
{
    return std::make_shared<const PhonePadKeys>(GetSettingsStore().GetText(u"contactcontainer", u"phonepad", u"phonepad", u"keys.map"));
}

}
