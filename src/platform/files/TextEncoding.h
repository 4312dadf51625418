#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

// The system counts text in UTF-16 units; these convert at the edges
// (file names, databases, fonts, logs). Invalid sequences become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// Windows-1252 bytes to UTF-16 (bytes 0x80-0x9F map to their 1252 characters).
std::u16string FromCp1252(std::string_view bytes);

// An 8-bit text read as UTF-8 when it is valid, otherwise as Windows-1252.
std::u16string FromEightBit(std::string_view bytes);

}
