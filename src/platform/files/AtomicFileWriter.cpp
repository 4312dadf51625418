/*
 * Writes a file under a temporary name beside its target and renames it into place. The
 * constructor creates the temporary file, Write appends to it, and Commit syncs, closes and
 * renames; failures in Commit end in Abandon, which the destructor also calls. m_fd and
 * m_temporary record what is still to be cleaned up. The name carries the process id, which
 * RemoveStaleTemporaryFiles reads back to tell leftovers from writes in progress.
 */
#include "platform/files/AtomicFileWriter.h"

#include "platform/files/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// Marker, letter count and alphabet serve both to build names and to recognise them; after a
// change here, leftovers with the old form are no longer found.
constexpr std::string_view TemporaryMarker = ".nbltmp-";
constexpr size_t RandomLetters = 10;
constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// No write lasts this long: a temporary file this old is left over whatever its process id says.
constexpr int64_t StaleAfterSeconds = 24 * 60 * 60;

// Letters nobody can guess; the kernel's random source, or (should it fail) time, counter and address mixed.
std::string RandomName()
{
    unsigned char bytes[RandomLetters];
    // GRND_NONBLOCK makes the call fail rather than wait when the kernel's source is not ready
    // yet. A short read counts as failure too.
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Makes two calls within the same clock tick start from different values.
        static std::atomic<uint64_t> counter { 0 };
        uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
            ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ reinterpret_cast<uintptr_t>(&bytes);
        for (unsigned char& b : bytes) {
            x ^= x >> 33;
            x *= 0xFF51AFD7ED558CCDull;
            x ^= x >> 29;
            b = static_cast<unsigned char>(x);
        }
    }
    std::string name;
    // Each byte picks one of 62 characters by remainder: 200 % 62 = 14 gives 'O'.
    for (unsigned char b : bytes)
        name.push_back(Letters[b % Letters.size()]);
    return name;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/a" lies in "/", where cutting at the slash would leave an empty name; "/a/b" gives "/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in the folder survive a power loss; filesystems that cannot sync folders are no failure.
void SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The process id in a temporary file's name, or 0 when the name is not ours.
pid_t WriterOf(std::string_view name)
{
    // The last marker counts, since the target's own name may contain one. At position 0 there
    // would be no target name before it.
    size_t marker = name.rfind(TemporaryMarker);
    if (marker == std::string_view::npos || marker == 0)
        return 0;
    std::string_view rest = name.substr(marker + TemporaryMarker.size());
    // "a.png.nbltmp-412-" followed by ten letters yields 412. A further dash is refused, as
    // Letters has none.
    size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || rest.size() - dash - 1 != RandomLetters)
        return 0;
    for (char c : rest.substr(dash + 1))
        if (Letters.find(c) == std::string_view::npos)
            return 0;
    pid_t pid = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    // The number must fill the whole space up to the dash, so "41x" is refused, as is a value too
    // large for pid_t.
    if (error != std::errc() || end != rest.data() + dash || pid <= 0)
        return 0;
    return pid;
}

bool ProcessHasEnded(pid_t pid)
{
    // Signal 0 sends nothing and only checks. A process of another user fails with EPERM instead,
    // and so counts as running.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}

AtomicFileWriter::AtomicFileWriter(std::u16string_view systemPath, Replacement replacement)
    : m_target(MapPath(systemPath))
    , m_replacement(replacement)
{
    // The writer then stays closed: Write and Commit return false.
    if (m_target.empty() || m_target.back() == '/')
        return;
    // The full target path is the prefix, which puts both files in one folder, as rename cannot
    // cross file systems.
    const std::string prefix = m_target + std::string(TemporaryMarker) + std::to_string(::getpid()) + "-";
    // A name taken by anything at all (a planted link included) is never opened: another name is drawn.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix + RandomName();
        // The rename carries these permissions along, so the target ends up with them whatever the
        // old file had.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_fd = fd;
            m_temporary = std::move(candidate);
            return;
        }
        // Only a taken name or an interrupted call is worth another try; a missing folder would
        // fail the same way each time.
        if (errno != EEXIST && errno != EINTR)
            return;
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    Abandon();
}

bool AtomicFileWriter::Write(const void* data, size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // May accept fewer bytes than asked; the loop goes on with the rest.
        ssize_t n = ::write(m_fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Stays set, so that Commit cannot publish a file with a gap in it.
            m_failed = true;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool AtomicFileWriter::Commit()
{
    if (m_fd < 0 || m_failed) {
        Abandon();
        return false;
    }
    // Must come before the rename, or a power loss could leave the new name on data that never
    // reached the disk.
    bool synced = ::fsync(m_fd) == 0;
    bool closed = ::close(m_fd) == 0;
    // Reset even when close failed, so that Abandon does not close a number that may already
    // belong to another file.
    m_fd = -1;
    if (!synced || !closed || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        Abandon();
        return false;
    }
    // The name is gone after the rename; clearing it leaves the destructor nothing to unlink.
    m_temporary.clear();
    if (m_replacement == Replacement::Durable)
        SyncFolder(FolderOf(m_target));
    return true;
}

// May run repeatedly: each part is cleared once it has been dealt with.
void AtomicFileWriter::Abandon()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

bool IsTemporaryFileName(std::string_view name)
{
    return WriterOf(name) != 0;
}

int RemoveStaleTemporaryFiles(std::u16string_view systemFolder)
{
    std::string folder = MapPath(systemFolder);
    int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    // On success dir takes over dirFd, which the loop still uses and closedir closes; on failure
    // it has to be closed here.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        pid_t writer = WriterOf(entry->d_name);
        if (writer == 0)
            continue;
        struct stat info;
        // Looked at, never followed: only plain files of ours go.
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Files of this process are left to the age limit, which also catches leftovers whose
        // process id now belongs to another running process.
        bool stale = writer != ::getpid() && ProcessHasEnded(writer);
        if (!stale && now - static_cast<int64_t>(info.st_mtime) < StaleAfterSeconds)
            continue;
        // Counts only files this call removed; one that has vanished meanwhile is passed over.
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

}
