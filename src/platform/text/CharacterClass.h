#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

// The platform's case mapping and character tests on single UTF-16 units, as
// list rows and letter jumps use them. Units outside the basic plane's case
// tables (surrogate halves included) come back unchanged.
char16_t ToUpperChar(char16_t c);
std::u16string ToUpperText(std::u16string_view text);
// A decimal digit "0"-"9", in its plain or full-width form.
bool IsDecimalDigit(char16_t c);

}
