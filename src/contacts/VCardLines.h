#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace nimbrel::vcard {

// The lines of a vCard file as the reader meets them: physical lines, the
// name and parameters of a content line, and the encodings of its value.

struct PhysicalLine {
    std::string_view text;
    // 1-based, as an editor counts them.
    int number { 0 };
    // Where the line begins in the text it was read from.
    size_t start { 0 };
};

// Walks a text line by line (CR LF, LF or CR ends a line) without copying it.
class LineCursor {
public:
    explicit LineCursor(std::string_view text, int firstNumber = 1)
        : m_text(text), m_number(firstNumber) { }

    // The next line, left to be read again; false at the end.
    bool Peek(PhysicalLine& line) const;
    bool Next(PhysicalLine& line);
    // Where the next line begins.
    size_t Offset() const { return m_at; }

private:
    std::string_view m_text;
    size_t m_at { 0 };
    int m_number { 1 };
};

// ASCII comparisons without regard to case; `upper` is written in capitals.
bool EqualsIgnoringCase(std::string_view text, std::string_view upper);
bool StartsIgnoringCase(std::string_view text, std::string_view upper);
std::string_view TrimBlanks(std::string_view text);

// A line, such as BEGIN:VCARD, standing alone on its line (blanks around it allowed).
bool IsMarker(std::string_view line, std::string_view upperMarker);

// Where the value begins: one past the first colon outside double quotes;
// npos when there is none. The search starts at `from`, inside quotes when
// `quoted` says so, and leaves in it the quoting at the end, so that a line
// that grows is searched only in what it gained.
size_t ValueStart(std::string_view line, size_t from, bool& quoted);
inline size_t ValueStart(std::string_view line)
{
    bool quoted = false;
    return ValueStart(line, 0, quoted);
}

// The name and parameters before the colon of a content line.
struct ContentHead {
    std::string name;            // upper case, without group
    std::set<std::string> types; // upper case
    bool quotedPrintable { false };
    bool base64 { false };
    std::string charset;         // as written
    std::string valueType;       // VALUE=, upper case
    std::string omitYear;        // the year a date carries only as a placeholder
};
ContentHead ParseContentHead(std::string_view head);

// Quoted-printable ("=C3=BC") to bytes; an "=" not followed by two hex digits stays.
std::string DecodeQuotedPrintable(std::string_view text);

// True when the text holds nothing but base64 characters and blanks.
bool IsBase64Text(std::string_view text);

// Decodes base64 given in pieces (blanks between them ignored), keeping at
// most `limit` bytes: past it the bytes are dropped and TooLarge answers true.
class Base64Decoder {
public:
    explicit Base64Decoder(size_t limit)
        : m_limit(limit) { }

    void Add(std::string_view text);
    // The bytes once every piece is given; empty after a fault.
    std::string Finish();
    bool TooLarge() const { return m_tooLarge; }
    bool Invalid() const { return m_invalid; }

private:
    void Emit(char byte);

    std::string m_bytes;
    size_t m_limit;
    uint32_t m_bits { 0 };
    int m_pending { 0 };
    bool m_ended { false };
    bool m_tooLarge { false };
    bool m_invalid { false };
};

}
