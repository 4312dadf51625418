/*
 * Looks up virtual-key codes by name and gives the plain character of a key. A name is tried as a
 * single character, then in the table, then as a function key. An unknown name gives nothing and a
 * key without a character gives 0.
 */
#include "platform/window/Keys.h"

#include <charconv>
#include <string>

namespace nimbrel {

namespace {

struct NamedKey {
    const char* name;
    uint32_t key;
};

// Compared with the lower-cased name, so every entry has to be in lower case.
constexpr NamedKey g_names[] = {
    { "back", VK_BACK }, { "backspace", VK_BACK }, { "tab", VK_TAB }, { "return", VK_RETURN },
    { "enter", VK_RETURN }, { "escape", VK_ESCAPE }, { "esc", VK_ESCAPE }, { "space", VK_SPACE },
    { "up", VK_UP }, { "down", VK_DOWN }, { "left", VK_LEFT }, { "right", VK_RIGHT },
    { "home", VK_HOME }, { "end", VK_END }, { "pageup", VK_PRIOR }, { "pagedown", VK_NEXT },
    { "delete", VK_DELETE }, { "soft1", VK_TSOFT1 }, { "soft2", VK_TSOFT2 }, { "talk", VK_TTALK },
    { "hang", VK_TEND }, { "star", VK_TSTAR }, { "pound", VK_TPOUND }, { "volumeup", VK_TVOLUMEUP },
    { "volumedown", VK_TVOLUMEDOWN }, { "shift", VK_SHIFT }, { "control", VK_CONTROL },
};

}

std::optional<uint32_t> VirtualKeyFromName(std::string_view name)
{
    // Settled here entirely, so a lone f is the letter and never a function key without its
    // number.
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'a' && c <= 'z')
            return static_cast<uint32_t>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return static_cast<uint32_t>(c);
        if (c == ' ')
            return VK_SPACE;
        return std::nullopt;
    }
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const NamedKey& entry : g_names)
        if (lower == entry.name)
            return entry.key;
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        int number = 0;
        auto [end, error] = std::from_chars(lower.data() + 1, lower.data() + lower.size(), number);
        // The whole rest must be a number: f12 gives 0x70 + 11 = 0x7B, while f1x, f0 and f25 are
        // refused.
        if (error == std::errc() && end == lower.data() + lower.size() && number >= 1 && number <= 24)
            return VK_F1 + static_cast<uint32_t>(number - 1);
    }
    return std::nullopt;
}

char16_t CharacterOfKey(uint32_t virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return static_cast<char16_t>(virtualKey - 'A' + 'a');
    if (virtualKey >= '0' && virtualKey <= '9')
        return static_cast<char16_t>(virtualKey);
    // These codes equal their characters. Others do not: VK_DELETE is 0x2E and would come out as a
    // full stop.
    switch (virtualKey) {
    case VK_SPACE:
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        return static_cast<char16_t>(virtualKey);
    default:
        return 0;
    }
}

}
