#include "theme/ValueGrammar.h"

#include "core/TextRoutines.h"
#include "platform/files/Screen.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace nimbrel {

namespace {

// -1: not measured yet; 0: no; 1: yes.
std::atomic<int> g_isVgaScreen { -1 };

int32_t Saturate(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The C library's white space for number reading (space, tab and the line breaks).
bool IsNumberSpace(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

// Moves `i` past leading white space and one sign, as the C library's number
// readers do; true when that sign is a minus.
bool SkipSpaceAndSign(std::u16string_view text, size_t& i)
{
    while (i < text.size() && IsNumberSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        return text[i++] == u'-';
    return false;
}

}

bool IsVgaScreen()
{
    int known = g_isVgaScreen.load(std::memory_order_acquire);
    if (known < 0) {
        known = ScreenSize().width > 479 ? 1 : 0;
        int expected = -1;
        // The first measurement wins; it is never taken again.
        if (!g_isVgaScreen.compare_exchange_strong(expected, known, std::memory_order_acq_rel))
            known = expected;
    }
    return known == 1;
}

void ResetVgaScreenForTests()
{
    g_isVgaScreen.store(-1, std::memory_order_release);
}

int32_t ReadLeadingInteger(std::u16string_view text)
{
    size_t i = 0;
    const bool negative = SkipSpaceAndSign(text, i);
    // Beyond this the result saturates anyway; stop growing so 64 bits never overflow.
    constexpr int64_t Ceiling = int64_t(1) << 40;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (value < Ceiling)
            value = value * 10 + (text[i] - u'0');
    }
    return Saturate(negative ? -value : value);
}

bool HasPixelUnit(std::u16string_view text)
{
    // The first "p" stands at index 1 or later: the text does not begin with
    // one and holds one. Every integer lookup asks, so four characters are
    // looked at in each step (a character equal to "p" gives a zero lane).
    if (text.empty() || text[0] == u'p')
        return false;
    constexpr uint64_t Ones = 0x0001000100010001ull;
    constexpr uint64_t Highs = 0x8000800080008000ull;
    auto holdsP = [](const char16_t* four) {
        uint64_t word;
        std::memcpy(&word, four, sizeof word);
        word ^= Ones * u'p';
        return ((word - Ones) & ~word & Highs) != 0;
    };
    const size_t size = text.size();
    if (size < 4) {
        for (size_t i = 1; i < size; ++i) {
            if (text[i] == u'p')
                return true;
        }
        return false;
    }
    for (size_t i = 0; i + 4 <= size; i += 4) {
        if (holdsP(text.data() + i))
            return true;
    }
    return holdsP(text.data() + size - 4);
}

int32_t ScaleForScreen(int64_t value)
{
    return Saturate(IsVgaScreen() ? value * 2 : value);
}

int32_t ReadUnitInteger(std::u16string_view text)
{
    int32_t value = ReadLeadingInteger(text);
    return HasPixelUnit(text) ? ScaleForScreen(value) : value;
}

float ReadLeadingFloat(std::u16string_view text)
{
    size_t i = 0;
    const bool negative = SkipSpaceAndSign(text, i);
    // Only the characters a decimal number can hold are passed on; the rest of the text ends it.
    std::string ascii;
    for (; i < text.size() && ascii.size() < 512; ++i) {
        char16_t c = text[i];
        bool allowed = (c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-';
        if (!allowed)
            break;
        ascii.push_back(static_cast<char>(c));
    }
    if (ascii.empty() || ascii[0] == '+' || ascii[0] == '-')
        return 0.0f;
    float value = 0.0f;
    auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large for a float saturates; too small becomes 0. A double tells which,
        // and when even a double cannot hold it, the sign of the exponent does.
        double wide = 0.0;
        std::errc wideError = std::from_chars(ascii.data(), ascii.data() + ascii.size(), wide, std::chars_format::general).ec;
        bool overflow;
        if (wideError == std::errc())
            overflow = std::fabs(wide) > 1.0;
        else {
            size_t exponent = ascii.find_first_of("eE");
            overflow = !(exponent != std::string::npos && exponent + 1 < ascii.size() && ascii[exponent + 1] == '-');
        }
        value = overflow ? std::numeric_limits<float>::max() : 0.0f;
    } else if (error != std::errc()) {
        return 0.0f;
    }
    if (!std::isfinite(value))
        return 0.0f;
    return negative ? -value : value;
}

namespace {

// Up to two hexadecimal digits at text[i], as "%02X" reads them; false when there is none.
bool ReadHexByte(std::u16string_view text, size_t& i, uint32_t& value)
{
    value = 0;
    int digits = 0;
    while (digits < 2 && i < text.size()) {
        char16_t c = text[i];
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else
            break;
        value = value * 16 + static_cast<uint32_t>(digit);
        ++digits;
        ++i;
    }
    return digits > 0;
}

}

ColorRef ParseColor(std::u16string_view text)
{
    if (!text.empty() && text[0] == u'#') {
        uint32_t component[3] = { 0, 0, 0 };
        size_t i = 1;
        // A scan stops at the first component it cannot read; the missing ones stay 0.
        for (uint32_t& value : component) {
            if (!ReadHexByte(text, i, value))
                break;
        }
        return MakeColorRef(component[0], component[1], component[2]);
    }
    std::u16string_view pieces[3];
    if (SplitStringViews(text, u",", pieces, 3) < 3)
        return NoColor;
    auto lowByte = [](int32_t v) { return static_cast<uint32_t>(v) & 0xFF; };
    return MakeColorRef(lowByte(ReadLeadingInteger(pieces[0])), lowByte(ReadLeadingInteger(pieces[1])),
        lowByte(ReadLeadingInteger(pieces[2])));
}

bool ExtractKeywordArgument(std::u16string_view value, std::u16string_view keyword, std::u16string& argument)
{
    std::u16string pattern(keyword);
    pattern += u'(';
    size_t at = value.find(pattern);
    if (at == std::u16string_view::npos)
        return false;
    if (at != 0 && value[at - 1] != u',')
        return false;
    size_t open = at + pattern.size();
    size_t close = value.find(u')', open);
    if (close == std::u16string_view::npos)
        return false;
    argument.assign(value.substr(open, close - open));
    return true;
}

}
