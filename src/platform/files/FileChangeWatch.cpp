/*
 * Waits on two descriptors at once: an inotify watch on the database's folder and an eventfd for
 * interrupts. The constructor splits the resolved path into folder and name and leaves the watch
 * unset when a step fails. Wait polls both descriptors and lets ReadNotices filter the notices by
 * name. Ending the watch sets its descriptor to -1, which poll ignores, so later waits still serve
 * Interrupt and the timeout.
 */
#include "platform/files/FileChangeWatch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <linux/magic.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// File systems whose notices tell only what this machine wrote, not what other machines did.
bool IsNetworkFileSystem(const std::string& folder)
{
    struct statfs info {};
    // A folder that cannot be examined counts as a network one, so no watch is begun on it.
    if (statfs(folder.c_str(), &info) != 0)
        return true;
    switch (static_cast<unsigned long>(info.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case V9FS_MAGIC:
    case FUSE_SUPER_MAGIC:
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
    case CODA_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// SQLite names its companion files after the path it opened with links resolved.
std::string ResolvedPath(const std::string& path)
{
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        std::string result = resolved;
        std::free(resolved);
        return result;
    }
    return path;
}

}

FileChangeWatch::FileChangeWatch(const std::string& linuxPath)
{
    const std::string path = ResolvedPath(linuxPath);
    const size_t slash = path.rfind('/');
    // "/a/b.db" gives the folder "/a" and the name "b.db"; "/b.db" gives "/", and a bare "b.db"
    // gives ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    m_name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Made before the checks below, so that Interrupt can end a wait even when nothing is watched.
    m_interrupt = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_name.empty() || m_interrupt < 0 || IsNetworkFileSystem(folder))
        return;
    m_notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_notify < 0)
        return;
    m_watch = inotify_add_watch(m_notify, folder.c_str(),
        IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR);
    if (m_watch < 0)
        EndWatch();
}

FileChangeWatch::~FileChangeWatch()
{
    EndWatch();
    if (m_interrupt >= 0)
        close(m_interrupt);
}

void FileChangeWatch::EndWatch()
{
    // Closing the inotify descriptor also removes its watch in the kernel, so m_watch needs no
    // call of its own.
    if (m_notify >= 0)
        close(m_notify);
    m_notify = -1;
    m_watch = -1;
}

FileChangeWatch::Wake FileChangeWatch::Wait(uint32_t milliseconds)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once, so notices about other files do not lengthen the wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Rounded up, so that 0.4 ms left polls for 1 ms instead of spinning with 0. The clamp
        // below turns a passed deadline into 0, since a negative timeout would make poll wait
        // without end.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entries[2] = { { m_interrupt, POLLIN, 0 }, { m_notify, POLLIN, 0 } };
        const int ready = poll(entries, 2, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
        if (ready < 0 && errno != EINTR)
            return Wake::TimedOut;
        if (ready == 0)
            return Wake::TimedOut;
        if (ready < 0)
            continue;
        // The interrupt is looked at first; notices that are ready at the same time stay queued
        // for the next Wait.
        if (entries[0].revents) {
            uint64_t count = 0;
            // Reading sets the eventfd's counter back to 0, so several Interrupts made before this
            // read end one wait, not several.
            while (read(m_interrupt, &count, sizeof count) < 0 && errno == EINTR) { }
            return Wake::Interrupted;
        }
        if (entries[1].revents && ReadNotices())
            return Wake::Changed;
    }
}

void FileChangeWatch::Interrupt()
{
    if (m_interrupt < 0)
        return;
    const uint64_t one = 1;
    while (write(m_interrupt, &one, sizeof one) < 0 && errno == EINTR) { }
}

bool FileChangeWatch::ReadNotices()
{
    bool concerned = false;
    // Large enough for at least one notice with the longest name: 16 bytes of header and 256 of
    // name. A smaller buffer could make read fail.
    alignas(inotify_event) char buffer[4096];
    while (m_notify >= 0) {
        const ssize_t length = read(m_notify, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0 && errno == EAGAIN)
            break;
        if (length <= 0) {
            EndWatch();
            return true;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* notice = reinterpret_cast<const inotify_event*>(buffer + offset);
            // The name's length includes its padding, so header plus len lands on the next notice.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
            if (notice->mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
                EndWatch();
                return true;
            }
            // An overflow notice carries no name, so it counts as a change by itself. The loop
            // goes on to empty the queue, or old notices would wake the next wait.
            if ((notice->mask & IN_Q_OVERFLOW) || (notice->len > 0 && ConcernsTheFile(notice->name)))
                concerned = true;
        }
    }
    return concerned;
}

bool FileChangeWatch::ConcernsTheFile(const char* name) const
{
    const std::string_view text(name);
    if (!text.starts_with(m_name))
        return false;
    const std::string_view rest = text.substr(m_name.size());
    // For "a.db" this accepts "a.db", "a.db-wal" and "a.db-journal", but not "a.db-shm" or
    // "a.db2".
    return rest.empty() || rest == "-wal" || rest == "-journal";
}

}
