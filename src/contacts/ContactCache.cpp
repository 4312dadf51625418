#include "contacts/ContactCache.h"

#include "core/TextRoutines.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"
#include "theme/ValueGrammar.h"

#include <algorithm>
#include <charconv>

namespace nimbrel {

namespace {

constexpr char16_t Micro = u'\u00b5';

void ReplaceAll(std::u16string& text, std::u16string_view find, std::u16string_view replacement)
{
    size_t at = 0;
    while ((at = text.find(find, at)) != std::u16string::npos) {
        text.replace(at, find.size(), replacement);
        at += replacement.size();
    }
}

}

std::u16string EscapeCacheLine(std::u16string_view text)
{
    std::u16string line = u"#";
    line += text;
    ReplaceAll(line, u"\r\n", u"\\n");
    ReplaceAll(line, u"\n", u"\\n");
    return line;
}

void UnescapeCacheLineInPlace(std::u16string& line)
{
    // Every CR LF pair goes; a line read back holds one, as its break.
    size_t pair = line.find(u"\r\n");
    if (pair != std::u16string::npos && pair + 2 == line.size())
        line.resize(pair);
    else if (pair != std::u16string::npos)
        ReplaceAll(line, u"\r\n", u"");
    // Then backslash-n becomes CR LF (as long as itself, so the text moves only
    // for the first character, which goes).
    size_t out = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        bool escape = line[i] == u'\\' && i + 1 < line.size() && line[i + 1] == u'n';
        if (i == 0) {
            if (escape) {
                line[out++] = u'\n';
                ++i;
            }
        } else if (escape) {
            line[out++] = u'\r';
            line[out++] = u'\n';
            ++i;
        } else {
            line[out++] = line[i];
        }
    }
    line.resize(out);
}

std::u16string UnescapeCacheLine(std::u16string_view line)
{
    std::u16string value(line);
    UnescapeCacheLineInPlace(value);
    return value;
}

std::u16string FormatCachePhones(std::span<const PhoneEntry> phones)
{
    std::u16string value;
    size_t most = 0;
    for (const PhoneEntry& entry : phones)
        most += 11 + 1 + entry.number.size() + 1;
    value.reserve(most);
    for (const PhoneEntry& entry : phones) {
        // The id as a signed decimal, as "%i" writes it; every start writes each contact's phones.
        char digits[16];
        const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(entry.propertyId));
        value.append(digits, written.ptr);
        value += Micro;
        value += entry.number;
        value += Micro;
    }
    return value;
}

std::vector<PhoneEntry> ParseCachePhones(std::u16string_view value)
{
    std::vector<std::u16string> pieces;
    SplitString(value, std::u16string_view(&Micro, 1), pieces);
    std::vector<PhoneEntry> phones;
    phones.reserve(pieces.size() / 2);
    for (size_t i = 0; i + 1 < pieces.size(); i += 2)
        phones.push_back({ pieces[i + 1], static_cast<uint32_t>(ReadLeadingInteger(pieces[i])) });
    return phones;
}

void AppendCacheFileLine(std::string& bytes, std::u16string_view line)
{
    std::string utf8 = ToUtf8(line);
    for (char c : utf8) {
        if (c == '\n')
            bytes.push_back('\r');
        bytes.push_back(c);
    }
}

namespace {

// The UTF-8 of one character, as ToUtf8 writes it.
char* WriteUtf8(char* out, char32_t c)
{
    if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

// The most bytes a value's line takes: "#", three bytes a unit, CR CR LF.
size_t MostBytes(std::u16string_view value)
{
    return 1 + 3 * value.size() + 3;
}

// Writes "#", the escaped value and CR LF as AppendCacheFileLine of
// EscapeCacheLine would, in one pass (the cache of every contact is written
// at each start); null when the line would come back longer than the cap.
char* WriteRecordLine(char* out, std::u16string_view value)
{
    size_t units = 3; // "#" and the line's CR LF as the reader returns them
    *out++ = '#';
    for (size_t i = 0; i < value.size(); ++i) {
        char32_t c = value[i];
        if (c < 0x80) {
            if (c == u'\n' || (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n')) {
                *out++ = '\\';
                *out++ = 'n';
                i += c == u'\r';
                units += 2;
            } else {
                *out++ = static_cast<char>(c);
                ++units;
            }
            continue;
        }
        ++units;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (value[i + 1] - 0xDC00);
            ++i;
            ++units;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        out = WriteUtf8(out, c);
    }
    if (units > MaxCacheLineLength)
        return nullptr;
    *out++ = '\r';
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

}

ContactCacheWriter::ContactCacheWriter(std::u16string_view fileName)
    : m_file(MakeAbsolutePath(fileName))
{
    AppendCacheFileLine(m_buffer, ContactCacheVersionLine);
    m_used = m_buffer.size();
    m_buffer.resize(BufferBytes + 4096);
}

bool ContactCacheWriter::AddRecord(std::span<const std::u16string_view> values)
{
    size_t most = 0;
    for (std::u16string_view value : values)
        most += MostBytes(value);
    // The buffer keeps its size between records, so its room is cleared only when it grows.
    if (m_buffer.size() < m_used + most)
        m_buffer.resize(m_used + most);
    char* out = m_buffer.data() + m_used;
    for (std::u16string_view value : values) {
        out = WriteRecordLine(out, value);
        if (!out)
            return false;
    }
    m_used = static_cast<size_t>(out - m_buffer.data());
    ++m_records;
    if (m_used >= BufferBytes)
        Flush();
    return true;
}

bool ContactCacheWriter::Flush()
{
    m_failed |= !m_file.Write(m_buffer.data(), m_used);
    m_used = 0;
    return !m_failed;
}

bool ContactCacheWriter::Commit()
{
    return Flush() && m_file.Commit();
}

namespace {

std::u16string CachePath(std::u16string_view fileName)
{
    return MakeAbsolutePath(fileName);
}

}

ContactCacheReader::ContactCacheReader(std::u16string_view fileName)
    : m_reader(CachePath(fileName))
{
    std::optional<int64_t> size = FileSize(CachePath(fileName));
    if (!size || *size > MaxCacheFileBytes) {
        m_damaged = true;
        return;
    }
    m_current = m_reader.HasMore() && ReadLine() == ContactCacheVersionLine;
}

bool ContactCacheReader::HasMore()
{
    return !m_damaged && m_reader.HasMore();
}

std::u16string ContactCacheReader::ReadLine()
{
    if (m_damaged)
        return {};
    std::u16string line = m_reader.ReadLine();
    if (line.size() > MaxCacheLineLength) {
        m_damaged = true;
        return {};
    }
    return line;
}

}
