#include "graphics/ZipSource.h"

#include "platform/FileSystem.h"

#include <cstdio>

namespace nimbrel {

namespace {

constexpr int CannotSeek = 29;   // ESPIPE
constexpr int BadOrigin = 19;
constexpr int SeekFailed = 22;   // EINVAL

}

ZipSource* ZipSource::Open(std::u16string_view path)
{
    std::FILE* file = OpenFile(path, "rb");
    if (!file)
        return nullptr;
    return new ZipSource(file, true);
}

ZipSource::ZipSource(std::FILE* file, bool ownsFile)
    : m_file(file)
    , m_ownsFile(ownsFile)
{
    auto position = m_file ? ftello(m_file) : -1;
    m_canSeek = position >= 0;
    m_initialOffset = m_canSeek ? static_cast<int64_t>(position) : 0;
}

ZipSource::~ZipSource()
{
    if (m_file && m_ownsFile)
        std::fclose(m_file);
}

size_t ZipSource::Read(void* buffer, size_t itemSize, size_t itemCount)
{
    if (!m_file || itemSize == 0 || itemCount > SIZE_MAX / itemSize)
        return 0;
    size_t bytes = std::fread(buffer, 1, itemSize * itemCount, m_file);
    if (bytes < itemSize * itemCount && std::ferror(m_file))
        m_readError = true;
    return bytes / itemSize;
}

int ZipSource::Seek(int64_t offset, int origin)
{
    if (!m_canSeek)
        return CannotSeek;
    int whence;
    switch (origin) {
    case int(Origin::Begin):
        offset += m_initialOffset;
        whence = SEEK_SET;
        break;
    case int(Origin::Current):
        whence = SEEK_CUR;
        break;
    case int(Origin::End):
        whence = SEEK_END;
        break;
    default:
        return BadOrigin;
    }
    if (fseeko(m_file, static_cast<decltype(ftello(m_file))>(offset), whence) != 0)
        return SeekFailed;
    return 0;
}

int64_t ZipSource::Tell()
{
    if (!m_canSeek)
        return 0;
    auto position = ftello(m_file);
    if (position < 0)
        return -1;
    return static_cast<int64_t>(position) - m_initialOffset;
}

int64_t ZipSource::Size()
{
    if (!m_canSeek)
        return -1;
    auto here = ftello(m_file);
    if (here < 0 || fseeko(m_file, 0, SEEK_END) != 0)
        return -1;
    auto end = ftello(m_file);
    if (fseeko(m_file, here, SEEK_SET) != 0 || end < 0)
        return -1;
    return static_cast<int64_t>(end) - m_initialOffset;
}

}
