#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

// How people order and compare names: ICU collation for the user's locale
// (the environment's, as LC_ALL, LC_COLLATE and LANG name it; the root order
// when none is set) and ICU's simple case mapping. Every function is safe on
// any thread.

// A collation key: two keys compared as bytes order as their texts do.
std::string NameCollationKey(std::u16string_view text);
// Negative, zero or positive as a orders before, with or after b.
int CompareNames(std::u16string_view a, std::u16string_view b);
// Whether a orders before b.
inline bool NameLess(std::u16string_view a, std::u16string_view b)
{
    return CompareNames(a, b) < 0;
}

// Each character's simple lower-case mapping (one code point to one), so a
// text keeps its length; unpaired surrogates stay as they are.
std::u16string LowerCaseText(std::u16string_view text);
char16_t LowerCaseChar(char16_t c);
// A character that prints: letters, digits, punctuation, symbols and the blank.
bool IsPrintableChar(char16_t c);

// Makes the order that of the named locale ("de", "sv", ""), for tests; the
// environment's order comes back with an empty name.
void SetNameCollationLocaleForTests(const char* locale);

}
