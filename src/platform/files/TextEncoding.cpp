/*
 * Converts text between UTF-16, UTF-8 and Windows-1252. The UTF-8 readers all rely on
 * DecodeUtf8(), which returns 0 for a malformed sequence, and each caller chooses its response:
 * FromUtf8() substitutes U+FFFD, IsValidUtf8() answers false and FromEightBit() starts over as
 * Windows-1252.
 */
#include "platform/files/TextEncoding.h"

#include <array>
#include <cstdint>

namespace nimbrel {

namespace {

// Expects a code point that is already valid. The lead byte tells the length and each further byte
// carries six bits: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // The 20 bits left after the subtraction are split into two halves of ten: U+1F600 leaves
        // 0xF600, which gives D83D DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// Decodes one UTF-8 sequence at bytes[i]; returns its length, or 0 when it is malformed.
size_t DecodeUtf8(std::string_view bytes, size_t i, char32_t& c)
{
    auto b0 = static_cast<unsigned char>(bytes[i]);
    size_t length;
    char32_t minimum;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        // The minimum is the smallest code point that needs this length; it is used below to
        // refuse overlong forms.
        length = 2, c = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, c = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, c = b0 & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, and this test keeps the loop below
    // inside the buffer.
    if (i + length > bytes.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        auto b = static_cast<unsigned char>(bytes[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, values beyond Unicode and encoded surrogates: C0 80 would decode to
    // 0, below the minimum of 0x80, and ED A0 80 to 0xD800.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// Characters for bytes 0x80 to 0x9F, indexed by byte minus 0x80. The five bytes without a
// character in Windows-1252 give U+FFFD.
constexpr std::array<char16_t, 32> Cp1252High {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

}

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate counts only with a low one right after it. The index test stops a high
        // surrogate at the end of the text from reading past it.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form.
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string FromUtf8(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t c;
        size_t length = DecodeUtf8(bytes, i, c);
        if (length == 0) {
            AppendUtf16(out, 0xFFFD);
            // Steps over one byte only, so that valid text right after a bad lead byte survives:
            // E2 28 A1 becomes U+FFFD, "(" and U+FFFD.
            ++i;
        } else {
            AppendUtf16(out, c);
            i += length;
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        char32_t c;
        size_t length = DecodeUtf8(bytes, i, c);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::u16string FromCp1252(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        // Outside 0x80 to 0x9F the byte value is also the Unicode value, so 0xE9 stays U+00E9
        // while 0x80 becomes U+20AC.
        out.push_back(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : static_cast<char16_t>(b));
    }
    return out;
}

std::u16string FromEightBit(std::string_view bytes)
{
    // One pass: decoded as UTF-8 until a sequence is malformed, which makes
    // the whole text Windows-1252 after all. A text has no more units than bytes.
    std::u16string out(bytes.size(), u'\0');
    size_t units = 0;
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out[units++] = b;
            ++i;
            continue;
        }
        char32_t c;
        const size_t length = DecodeUtf8(bytes, i, c);
        if (length == 0)
            return FromCp1252(bytes);
        if (c < 0x10000) {
            out[units++] = static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            out[units++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[units++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        i += length;
    }
    // Multi-byte sequences leave unused units at the end, which are cut off here.
    out.resize(units);
    return out;
}

}
