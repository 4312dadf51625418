#include "graphics/ZipSource.h"

#include "platform/files/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace nimbrel {

namespace {

constexpr int CannotSeek = 29;   // ESPIPE
constexpr int BadOrigin = 19;
constexpr int SeekFailed = 22;   // EINVAL
constexpr size_t WindowBytes = 64 * 1024;
// Reading backwards (an archive's members in reverse order), the window is
// placed to end a little after the wanted position, so the earlier members
// that come next are in it too.
constexpr size_t BackwardLookAhead = 2048;

}

ZipSource* ZipSource::Open(std::u16string_view path)
{
    std::FILE* file = OpenFile(path, "rb");
    if (!file)
        return nullptr;
    // The source keeps its own window of the file; a second buffer would only add reads.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // A file that fits in the window is read whole at once and closed: every
    // read of the archive is then served from memory.
    auto window = std::make_unique_for_overwrite<char[]>(WindowBytes);
    size_t size = std::fread(window.get(), 1, WindowBytes, file);
    if (size < WindowBytes && !std::ferror(file)) {
        std::fclose(file);
        auto* source = new ZipSource(nullptr, false);
        source->m_window = std::move(window);
        source->m_windowLength = size;
        source->m_fileSize = static_cast<int64_t>(size);
        source->m_canSeek = true;
        source->m_inMemory = true;
        return source;
    }
    if (fseeko(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return new ZipSource(file, true);
}

ZipSource::ZipSource(std::FILE* file, bool ownsFile)
    : m_file(file)
    , m_ownsFile(ownsFile)
{
    auto position = m_file ? ftello(m_file) : -1;
    if (position >= 0 && fseeko(m_file, 0, SEEK_END) == 0) {
        auto end = ftello(m_file);
        m_canSeek = end >= position && fseeko(m_file, position, SEEK_SET) == 0;
        m_fileSize = end;
    }
    m_initialOffset = m_canSeek ? static_cast<int64_t>(position) : 0;
    m_position = m_initialOffset;
}

ZipSource::~ZipSource()
{
    if (m_file && m_ownsFile)
        std::fclose(m_file);
}

size_t ZipSource::ReadBuffered(char* destination, size_t bytes)
{
    size_t copied = 0;
    while (copied < bytes) {
        int64_t windowEnd = m_windowStart + static_cast<int64_t>(m_windowLength);
        if (m_position >= m_windowStart && m_position < windowEnd) {
            size_t offset = static_cast<size_t>(m_position - m_windowStart);
            size_t n = std::min(bytes - copied, m_windowLength - offset);
            std::memcpy(destination + copied, m_window.get() + offset, n);
            copied += n;
            m_position += static_cast<int64_t>(n);
            continue;
        }
        if (m_position >= m_fileSize || m_inMemory)
            break;
        size_t remaining = bytes - copied;
        if (remaining >= WindowBytes) {
            // Large reads go straight to the caller's buffer.
            if (fseeko(m_file, static_cast<decltype(ftello(m_file))>(m_position), SEEK_SET) != 0) {
                m_readError = true;
                break;
            }
            size_t n = std::fread(destination + copied, 1, remaining, m_file);
            copied += n;
            m_position += static_cast<int64_t>(n);
            if (n < remaining) {
                if (std::ferror(m_file))
                    m_readError = true;
                break;
            }
            continue;
        }
        int64_t start = m_position;
        if (m_position >= m_fileSize - int64_t(WindowBytes)) {
            // The end of the file holds the archive's directory, which the
            // library reads first and in many small pieces: the window takes
            // all of the end (the whole of a small archive) in one read.
            start = std::max<int64_t>(0, m_fileSize - int64_t(WindowBytes));
        } else if (m_position < m_windowStart) {
            start = std::max<int64_t>(0, m_position + int64_t(BackwardLookAhead) - int64_t(WindowBytes));
        }
        if (fseeko(m_file, static_cast<decltype(ftello(m_file))>(start), SEEK_SET) != 0) {
            m_readError = true;
            break;
        }
        if (!m_window)
            m_window = std::make_unique_for_overwrite<char[]>(WindowBytes);
        size_t wanted = static_cast<size_t>(std::min<int64_t>(int64_t(WindowBytes), m_fileSize - start));
        size_t n = std::fread(m_window.get(), 1, wanted, m_file);
        m_windowLength = n;
        m_windowStart = start;
        if (n <= static_cast<size_t>(m_position - start)) {
            if (std::ferror(m_file))
                m_readError = true;
            break;
        }
    }
    return copied;
}

size_t ZipSource::Read(void* buffer, size_t itemSize, size_t itemCount)
{
    if ((!m_file && !m_inMemory) || itemSize == 0 || itemCount > SIZE_MAX / itemSize)
        return 0;
    size_t wanted = itemSize * itemCount;
    size_t bytes;
    if (m_canSeek) {
        bytes = ReadBuffered(static_cast<char*>(buffer), wanted);
    } else {
        bytes = std::fread(buffer, 1, wanted, m_file);
        if (bytes < wanted && std::ferror(m_file))
            m_readError = true;
    }
    return bytes / itemSize;
}

int ZipSource::Seek(int64_t offset, int origin)
{
    if (!m_canSeek)
        return CannotSeek;
    int64_t base;
    switch (origin) {
    case int(Origin::Begin):
        base = m_initialOffset;
        break;
    case int(Origin::Current):
        base = m_position;
        break;
    case int(Origin::End):
        base = m_fileSize;
        break;
    default:
        return BadOrigin;
    }
    // A position before the start of the file cannot be reached; one past its end reads nothing.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
        return SeekFailed;
    m_position = base + offset;
    return 0;
}

int64_t ZipSource::Tell()
{
    if (!m_canSeek)
        return 0;
    return m_position - m_initialOffset;
}

int64_t ZipSource::Size()
{
    if (!m_canSeek)
        return -1;
    return m_fileSize - m_initialOffset;
}

}
