#include "theme/FileReader.h"

#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"

#include <algorithm>

namespace nimbrel {

namespace {

constexpr size_t BlockBytes = 8192;

}

FileReader::FileReader(std::u16string_view path)
{
    std::u16string fullPath;
    if (path.find(u'\\') == std::u16string_view::npos) {
        fullPath = ProgramFolder();
        fullPath += u'\\';
    }
    fullPath += path;
    m_file = OpenFile(fullPath, "rb");
    if (!m_file)
        return;
    unsigned char prefix[2] = { 0, 0 };
    size_t n = std::fread(prefix, 1, 2, m_file);
    if (n == 2 && prefix[0] == 0xFF && prefix[1] == 0xFE) {
        m_wide = true;
    } else if (n == 2 && prefix[0] == 0xFE && prefix[1] == 0xFF) {
        m_wide = true;
        m_swap = true;
    } else {
        // Not a prefix: those bytes are the start of the text, unless they
        // begin the UTF-8 byte-order mark, which is no text of the file.
        m_bytes.assign(reinterpret_cast<const char*>(prefix), n);
        if (n < 2)
            m_atEnd = true;
        else if (prefix[0] == 0xEF && prefix[1] == 0xBB) {
            int third = std::fgetc(m_file);
            if (third == 0xBF)
                m_bytes.clear();
            else if (third != EOF)
                m_bytes.push_back(static_cast<char>(third));
        }
    }
}

FileReader::~FileReader()
{
    if (m_file)
        std::fclose(m_file);
}

bool FileReader::ReadBlock(std::string& bytes)
{
    if (!m_file || m_atEnd)
        return false;
    char block[BlockBytes];
    size_t n = std::fread(block, 1, sizeof block, m_file);
    if (n < sizeof block)
        m_atEnd = true; // end of file or a read error: nothing more will come
    bytes.append(block, n);
    return n > 0;
}

void FileReader::RefillWide()
{
    std::string bytes;
    if (m_pendingByte >= 0)
        bytes.push_back(static_cast<char>(m_pendingByte));
    m_pendingByte = -1;
    ReadBlock(bytes);
    size_t whole = bytes.size() & ~size_t(1);
    for (size_t i = 0; i < whole; i += 2) {
        auto first = static_cast<unsigned char>(bytes[i]);
        auto second = static_cast<unsigned char>(bytes[i + 1]);
        m_buffer.push_back(static_cast<char16_t>(m_swap ? (first << 8 | second) : (second << 8 | first)));
    }
    // A trailing odd byte waits for the next block and is dropped at the end of the file.
    if (whole < bytes.size() && !m_atEnd)
        m_pendingByte = static_cast<unsigned char>(bytes.back());
}

bool FileReader::RefillBytes()
{
    if (m_bytePosition > 0) {
        m_bytes.erase(0, m_bytePosition);
        m_bytePosition = 0;
    }
    return ReadBlock(m_bytes);
}

bool FileReader::HasMore()
{
    if (!m_file)
        return false;
    if (m_wide) {
        while (m_buffer.empty() && !m_atEnd)
            RefillWide();
        return !m_buffer.empty();
    }
    if (m_bytePosition < m_bytes.size())
        return true;
    return RefillBytes();
}

std::u16string FileReader::ReadLine()
{
    if (!m_file)
        return {};
    return m_wide ? ReadWideLine() : ReadEightBitLine();
}

std::u16string FileReader::ReadWideLine()
{
    std::u16string line;
    while (true) {
        while (m_buffer.empty() && !m_atEnd)
            RefillWide();
        if (m_buffer.empty())
            return line;
        char16_t c = m_buffer.front();
        m_buffer.pop_front();
        if (c == u'\r' || c == u'\n') {
            // Look at the next character even across a block boundary, so a
            // CR LF pair split between two reads stays one break.
            while (m_buffer.empty() && !m_atEnd)
                RefillWide();
            if (!m_buffer.empty() && (m_buffer.front() == u'\r' || m_buffer.front() == u'\n'))
                m_buffer.pop_front();
            return line;
        }
        line.push_back(c);
    }
}

std::u16string FileReader::ReadEightBitLine()
{
    size_t searchFrom = m_bytePosition;
    size_t end;
    while ((end = m_bytes.find('\n', searchFrom)) == std::string::npos) {
        searchFrom = m_bytes.size() - m_bytePosition;
        if (!RefillBytes()) {
            end = m_bytes.size();
            break;
        }
    }
    std::string_view line(m_bytes.data() + m_bytePosition, end - m_bytePosition);
    bool hasBreak = end < m_bytes.size();
    m_bytePosition = hasBreak ? end + 1 : end;
    // A text-mode read turns CR LF into LF.
    if (hasBreak && !line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // Plain ASCII, most lines of the settings and the contact cache, is widened as it stands.
    std::u16string text;
    if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        text.reserve(line.size() + 1);
        text.assign(line.begin(), line.end());
    } else {
        text = FromEightBit(line);
    }
    if (hasBreak)
        text.push_back(u'\n');
    return text;
}

}
