/*
 * Puts new contents in place of a file by way of a temporary one. The constructor opens the
 * temporary file, Write appends to it, and Commit syncs, closes and renames it, then syncs the
 * folder. While m_fd is zero or more the object owns the temporary file, and Discard, run by the
 * destructor too, closes and unlinks it.
 */
#include "platform/contacts/PrivateFileWriter.h"

#include "platform/files/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// Makes the rename itself durable.
void SyncFolder(const std::string& path)
{
    auto slash = path.rfind('/');
    // "/d/a" gives "/d", "/a" gives "/", and a bare "a" gives ".".
    std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}

PrivateFileWriter::PrivateFileWriter(std::u16string_view systemPath) : m_target(MapPath(systemPath))
{
    if (m_target.empty())
        return;
    // The X's are overwritten in place, so m_temporary then holds the real name. Staying in the
    // target's folder matters because rename works only within one file system.
    m_temporary = m_target + ".XXXXXX";
    // mkostemp creates the file exclusively with mode 0600 under a name nobody could guess.
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
}

PrivateFileWriter::~PrivateFileWriter()
{
    Discard();
}

void PrivateFileWriter::Discard()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    ::unlink(m_temporary.c_str());
    m_fd = -1;
}

bool PrivateFileWriter::Write(std::string_view bytes)
{
    if (!IsGood())
        return false;
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(m_fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

bool PrivateFileWriter::Commit()
{
    if (!IsGood() || ::fsync(m_fd) != 0) {
        Discard();
        return false;
    }
    // Ownership ends before close, so the destructor's Discard cannot close the number again.
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        ::unlink(m_temporary.c_str());
        return false;
    }
    SyncFolder(m_target);
    return true;
}

bool ReplaceFilePrivately(std::u16string_view systemPath, std::string_view bytes)
{
    PrivateFileWriter writer(systemPath);
    return writer.Write(bytes) && writer.Commit();
}

}
