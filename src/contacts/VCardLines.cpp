/*
 * Takes vCard text apart without knowing what a property means. LineCursor hands out physical
 * lines as views into the given text, ValueStart finds the colon between head and value,
 * ParseContentHead reads the head, and the quoted-printable and base64 routines turn a value into
 * bytes. Joining folded lines is left to the caller, so ValueStart and Base64Decoder carry their
 * state from one piece to the next. The views last no longer than the text they point into.
 */
#include "contacts/VCardLines.h"

#include <vector>

namespace nimbrel::vcard {

namespace {

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = UpperAscii(c);
    return upper;
}

// Splits at a separator outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest is added even when empty, so there is always at least one piece and
    // ParseContentHead can read parts[0] of an empty head.
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string Unquote(std::string_view text)
{
    text = TrimBlanks(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int Base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}

bool LineCursor::Peek(PhysicalLine& line) const
{
    if (m_at >= m_text.size())
        return false;
    size_t end = m_text.find_first_of("\r\n", m_at);
    if (end == std::string_view::npos)
        end = m_text.size();
    line = { m_text.substr(m_at, end - m_at), m_number, m_at };
    return true;
}

bool LineCursor::Next(PhysicalLine& line)
{
    if (!Peek(line))
        return false;
    m_at = line.start + line.text.size();
    // CR LF counts as one end: in "A" CR LF CR LF "B" the lines start at 0, 3 and 5, the middle
    // one empty.
    if (m_at < m_text.size() && m_text[m_at] == '\r') {
        ++m_at;
        if (m_at < m_text.size() && m_text[m_at] == '\n')
            ++m_at;
    } else if (m_at < m_text.size()) {
        ++m_at;
    }
    ++m_number;
    return true;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view upper)
{
    return text.size() == upper.size() && StartsIgnoringCase(text, upper);
}

bool StartsIgnoringCase(std::string_view text, std::string_view upper)
{
    if (text.size() < upper.size())
        return false;
    for (size_t i = 0; i < upper.size(); ++i)
        if (UpperAscii(text[i]) != upper[i])
            return false;
    return true;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool IsMarker(std::string_view line, std::string_view upperMarker)
{
    return EqualsIgnoringCase(TrimBlanks(line), upperMarker);
}

size_t ValueStart(std::string_view line, size_t from, bool& quoted)
{
    for (size_t i = from; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i + 1;
    }
    return std::string_view::npos;
}

ContentHead ParseContentHead(std::string_view head)
{
    // For example, item1.TEL;TYPE="work,voice";PREF gives the name TEL and the types PREF, VOICE
    // and WORK.
    ContentHead parsed;
    std::vector<std::string_view> parts = SplitOutsideQuotes(head, ';');
    std::string name = Upper(TrimBlanks(parts[0]));
    // A group ("item1.EMAIL") only ties properties together; the name follows its dot.
    if (size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(0, dot + 1);
    parsed.name = name;
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string_view parameter = TrimBlanks(parts[i]);
        size_t equals = parameter.find('=');
        std::string key = Upper(TrimBlanks(equals == std::string_view::npos ? parameter : parameter.substr(0, equals)));
        if (equals == std::string_view::npos) {
            // vCard 2.1 names types and encodings as bare words.
            if (key == "QUOTED-PRINTABLE")
                parsed.quotedPrintable = true;
            else if (key == "BASE64" || key == "B")
                parsed.base64 = true;
            else
                parsed.types.insert(key);
            continue;
        }
        std::string value = Unquote(parameter.substr(equals + 1));
        std::string upper = Upper(value);
        if (key == "ENCODING") {
            // Both flags are set anew, so this parameter overrides an encoding named earlier in
            // the head, and a value such as 8BIT clears both.
            parsed.quotedPrintable = upper == "QUOTED-PRINTABLE";
            parsed.base64 = upper == "B" || upper == "BASE64";
        } else if (key == "CHARSET") {
            parsed.charset = value;
        } else if (key == "VALUE") {
            parsed.valueType = upper;
        } else if (key == "X-APPLE-OMIT-YEAR") {
            parsed.omitYear = value;
        } else if (key == "TYPE") {
            for (std::string_view type : SplitOutsideQuotes(upper, ','))
                parsed.types.insert(Unquote(type));
        }
    }
    return parsed;
}

std::string DecodeQuotedPrintable(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape may end the text: for "=C3" i + 2 is 2 and the size 3, and the byte is 12 * 16
        // + 3 = 195. The charset can be applied only to the finished bytes, since one character
        // may span several escapes.
        if (text[i] == '=' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

bool IsBase64Text(std::string_view text)
{
    for (char c : text)
        if (Base64Digit(c) < 0 && c != '=' && c != ' ' && c != '\t')
            return false;
    // False for an empty line, so a blank line ends unindented base64; a content line ends it by
    // its colon, which is no base64 digit.
    return !text.empty();
}

void Base64Decoder::Emit(char byte)
{
    if (m_tooLarge)
        return;
    // Exactly m_limit bytes are still accepted; the next one sets the flag.
    if (m_bytes.size() >= m_limit) {
        // Past the limit the bytes are of no use: give their memory back at once.
        m_tooLarge = true;
        std::string().swap(m_bytes);
        return;
    }
    m_bytes.push_back(byte);
}

void Base64Decoder::Add(std::string_view text)
{
    for (char c : text) {
        // m_bits and m_pending outlive the call, so a group of four digits may be split between
        // pieces. What follows the padding is ignored.
        if (m_invalid || m_ended)
            return;
        if (IsBlank(c))
            continue;
        // Two pending digits hold 12 bits, a byte and 4 spare: "TQ==" is 19 * 64 + 16 = 1232, and
        // 1232 >> 4 is 77, "M". Three hold 18 bits, two bytes and 2 spare. One holds six bits, too
        // few for a byte, hence the fault.
        if (c == '=') {
            // Padding ends the data: what is pending makes its last bytes.
            if (m_pending == 1)
                m_invalid = true;
            else if (m_pending >= 2)
                Emit(static_cast<char>(m_bits >> (m_pending == 2 ? 4 : 10)));
            if (m_pending == 3)
                Emit(static_cast<char>(m_bits >> 2));
            m_ended = true;
            continue;
        }
        int digit = Base64Digit(c);
        if (digit < 0) {
            m_invalid = true;
            return;
        }
        m_bits = (m_bits << 6) | static_cast<uint32_t>(digit);
        if (++m_pending == 4) {
            // Four digits make 24 bits, and the casts keep the low byte of each shift: "TWFu"
            // gives 77, 97 and 110, "Man".
            Emit(static_cast<char>(m_bits >> 16));
            Emit(static_cast<char>(m_bits >> 8));
            Emit(static_cast<char>(m_bits));
            m_bits = 0;
            m_pending = 0;
        }
    }
}

std::string Base64Decoder::Finish()
{
    // Data without its padding still gives the bytes it holds.
    if (!m_ended && !m_invalid)
        Add("=");
    // Tested after the closing Add, which can itself meet a lone digit or pass the limit; Invalid
    // and TooLarge are therefore final only after Finish.
    if (m_invalid || m_tooLarge)
        return {};
    // Moves the bytes out, so they can be fetched only once.
    return std::move(m_bytes);
}

}
