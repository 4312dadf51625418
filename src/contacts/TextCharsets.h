#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbrel {

// Texts of files that other programs export, in the charsets they name.

// Bytes in the charset of a name as files give it ("WINDOWS-1251",
// "ISO-8859-2", "Shift_JIS", any name or alias the converters know, in any
// case). UTF-8 (and US-ASCII) is read as UTF-8 when valid, otherwise as
// Windows-1252, and ISO-8859-1 as Windows-1252, as the programs that label
// their files so write them. Nothing for a name no converter knows; bytes
// that do not belong to the charset become U+FFFD.
std::optional<std::u16string> DecodeCharset(std::string_view bytes, std::string_view charset);

// A whole file in UTF-16 (little- or big-endian, with a byte-order mark, or
// without one when its first characters are ASCII), as UTF-8 without the
// mark; nothing when the file is not UTF-16.
std::optional<std::string> Utf16FileAsUtf8(std::string_view bytes);

}
