#pragma once

#include "platform/files/FileTime.h"

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// A file name placed in the program folder: a name that begins with "\" comes
// back unchanged, any other (also the empty one) as program folder + "\" + name.
std::u16string MakeAbsolutePath(std::u16string_view path);

// Cuts a text at a separator. The pieces go to `pieces` (its old content is
// dropped); empty pieces are left out; the result counts the separators found.
// After a separator the search for the next one starts one character past its
// end, so a separator right after another stays part of the next piece:
// "a,,b" gives "a" and ",b" (result 1). A text without separator gives itself
// as the only piece (also the empty text) and 0.
int SplitString(std::u16string_view text, std::u16string_view separator, std::vector<std::u16string>& pieces);
// The same pieces as views into the text, without allocating: fills at most
// `capacity` of them and returns how many pieces there are in all.
size_t SplitStringViews(std::u16string_view text, std::u16string_view separator, std::u16string_view* pieces, size_t capacity);

// Theme member names compare without regard to case (ASCII and Latin-1
// letters) or to the kind of folder separator: the key of a name under that rule.
std::u16string ThemeMemberKey(std::u16string_view name);
bool SameThemeMember(std::u16string_view a, std::u16string_view b);

// White space of the settings files: a fixed table (tab, line breaks, space,
// no-break and the other Unicode spaces), independent of the locale.
bool IsWhiteSpace(char16_t c);
std::u16string_view TrimWhiteSpace(std::u16string_view text);

// A text on one line of a terminal, each escape reading back one way: tab,
// carriage return and line feed as "\t", "\r" and "\n", a backslash as "\\",
// and every other control character a terminal would act on (C0, DEL, C1; an
// escape sequence begins with one) as "\xHH".
std::u16string EscapeControlCharacters(std::u16string_view text);

// Dates as the user reads and types them. The program's locale is fixed:
// dates are written month/day/year with a four-digit year ("3/7/2026") and
// times as hours:minutes with AM or PM ("9:05 PM").
//
// ParseDate reads "M/D/YYYY", "M/D/YY" (two-digit years are 1930-2029) or
// "YYYY-MM-DD", with white space around; the result is midnight of that day.
// On any failure it returns false and leaves `time` alone.
bool ParseDate(std::u16string_view text, FileTime& time);
// The date of a time as it stands (no time-zone conversion); "" when it cannot
// be converted or lies outside 1601-01-02 to 9999-12-31.
std::u16string FormatDate(FileTime time);
// The local time of day of a UTC time; "" when it cannot be converted.
std::u16string FormatTime(FileTime utc);

}
