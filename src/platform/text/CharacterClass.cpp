#include "platform/text/CharacterClass.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace nimbrel {

namespace {

// A locale of its own, so the process locale never changes the answers.
locale_t CaseLocale()
{
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return made ? made : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

bool IsSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

}

char16_t ToUpperChar(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
    if (IsSurrogate(c))
        return c;
    const locale_t locale = CaseLocale();
    if (!locale)
        return c;
    const wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
    // A mapping that leaves the basic plane would not fit one unit.
    return upper <= 0xFFFF && !IsSurrogate(static_cast<char16_t>(upper)) ? static_cast<char16_t>(upper) : c;
}

std::u16string ToUpperText(std::u16string_view text)
{
    std::u16string upper(text);
    for (char16_t& c : upper)
        c = ToUpperChar(c);
    return upper;
}

bool IsDecimalDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= 0xFF10 && c <= 0xFF19);
}

}
