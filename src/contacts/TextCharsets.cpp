/*
 * Turns bytes of exported files into Unicode by two separate routes: one decodes a single value in
 * the charset its label names, the other rewrites a whole UTF-16 file as UTF-8 so that it can be
 * read like an eight-bit one. ICU does the converting, except for the UTF-8, ASCII and Western
 * labels, and failure is an empty optional, distinct from an empty text.
 */
#include "contacts/TextCharsets.h"

#include "platform/files/TextEncoding.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace nimbrel {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Charset names are short words; the converters would also take options
// after a comma, which a file has no business choosing.
bool IsCharsetName(std::string_view name)
{
    // An empty name must not reach ucnv_open, which would open the default converter for it.
    if (name.empty() || name.size() > 40)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'
            || c == ':' || c == '+' || c == '(' || c == ')';
    });
}

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

}

std::optional<std::u16string> DecodeCharset(std::string_view bytes, std::string_view charset)
{
    const std::string name = Upper(charset);
    if (name == "UTF-8" || name == "UTF8" || name == "US-ASCII" || name == "ASCII")
        return FromEightBit(bytes);
    // Caught before ICU, whose ISO-8859-1 would turn bytes 0x80 to 0x9F into control characters;
    // in Windows-1252, 0x80 is the euro sign.
    if (name == "ISO-8859-1" || name == "ISO8859-1" || name == "LATIN1" || name == "WINDOWS-1252" || name == "CP1252")
        return FromCp1252(bytes);
    if (!IsCharsetName(name))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !converter)
        return std::nullopt;
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        bytes = bytes.substr(0, INT32_MAX);
    icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter.get(), status);
    if (U_FAILURE(status))
        return std::nullopt;
    return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
}

std::optional<std::string> Utf16FileAsUtf8(std::string_view bytes)
{
    const char* from = nullptr;
    if (bytes.starts_with("\xFF\xFE")) {
        from = "UTF-16LE";
        bytes.remove_prefix(2);
    } else if (bytes.starts_with("\xFE\xFF")) {
        from = "UTF-16BE";
        bytes.remove_prefix(2);
    } else if (bytes.size() >= 4 && bytes[0] != 0 && bytes[1] == 0 && bytes[2] != 0 && bytes[3] == 0) {
        // Without a mark, the zero bytes tell the order: 42 00 45 00 is "BE" in little-endian, 00
        // 42 00 45 in big-endian.
        from = "UTF-16LE";
    } else if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] != 0 && bytes[2] == 0 && bytes[3] != 0) {
        from = "UTF-16BE";
    } else {
        return std::nullopt;
    }
    // Keeps the output buffer's size within the int32_t that ICU takes: at most (536870911 + 1) *
    // 3 = 1610612736 bytes.
    if (bytes.size() > static_cast<size_t>(INT32_MAX) / 2)
        bytes = bytes.substr(0, INT32_MAX / 2);
    const int32_t length = static_cast<int32_t>(bytes.size());
    // Every UTF-16 unit gives at most three bytes of UTF-8 (a pair, four for two units).
    std::string text(static_cast<size_t>(length / 2 + 1) * 3, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written
        = ucnv_convert("UTF-8", from, text.data(), static_cast<int32_t>(text.size()), bytes.data(), length, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.resize(static_cast<size_t>(written));
    return text;
}

}
