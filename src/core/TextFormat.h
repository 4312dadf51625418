#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace nimbrel {

// One argument of FormatText: a text or an integer.
class FormatArgument {
public:
    FormatArgument(std::u16string_view text)
        : m_text(text)
    {
    }
    FormatArgument(const std::u16string& text)
        : m_text(text)
    {
    }
    FormatArgument(const char16_t* text)
        : m_text(text ? std::u16string_view(text) : std::u16string_view())
    {
    }
    template<typename Integer, typename = std::enable_if_t<std::is_integral_v<Integer>>>
    FormatArgument(Integer value)
        : m_number(static_cast<int64_t>(value))
        , m_isNumber(true)
    {
    }

    // The argument as text (an integer in decimal).
    void AppendTo(std::u16string& out) const;
    bool IsNumber() const { return m_isNumber; }

private:
    std::u16string_view m_text;
    int64_t m_number { 0 };
    bool m_isNumber { false };
};

// Fills a format that comes from data (themes, language files): "%s" takes
// the next argument (an integer in decimal), "%d" and "%i" take it only when
// it is an integer, "%%" is "%". Anything else, a number placeholder whose
// argument is a text, and a placeholder without an argument left, stays as it
// stands; the format never decides how an argument is read.
std::u16string FormatText(std::u16string_view format, std::initializer_list<FormatArgument> arguments);

}
