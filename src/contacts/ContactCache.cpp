#include "contacts/ContactCache.h"

#include "platform/contacts/PrivateFileWriter.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"
#include "theme/TextFormat.h"
#include "theme/TextRoutines.h"
#include "theme/ValueGrammar.h"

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

std::u16string UnescapeCacheLine(std::u16string_view line)
{
    std::u16string value(line);
    ReplaceAll(value, u"\r\n", u"");
    ReplaceAll(value, u"\\n", u"\r\n");
    if (!value.empty())
        value.erase(0, 1);
    return value;
}

std::u16string FormatCachePhones(std::span<const PhoneEntry> phones)
{
    std::u16string value;
    for (const PhoneEntry& entry : phones) {
        value += FormatText(u"%i", { static_cast<int32_t>(entry.propertyId) });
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

ContactCacheWriter::ContactCacheWriter()
{
    AppendCacheFileLine(m_bytes, ContactCacheVersionLine);
}

bool ContactCacheWriter::AddRecord(std::span<const std::u16string> lines)
{
    for (const std::u16string& line : lines)
        if (line.size() + 2 > MaxCacheLineLength)
            return false;
    for (const std::u16string& line : lines) {
        AppendCacheFileLine(m_bytes, line);
        AppendCacheFileLine(m_bytes, u"\r\n");
    }
    ++m_records;
    return true;
}

bool ContactCacheWriter::Write(std::u16string_view fileName) const
{
    return ReplaceFilePrivately(MakeAbsolutePath(fileName), m_bytes);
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
