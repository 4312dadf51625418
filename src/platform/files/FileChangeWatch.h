#pragma once

#include <cstdint>
#include <string>

namespace nimbrel {

// Tells a waiting thread when any process of this machine changes a SQLite
// database file: writes to the file or to its "-wal" and "-journal"
// companions, and files created, removed or renamed under those names. It
// watches the folder, so a file that a tool replaces stays watched.
//
// A file may be impossible to watch: no file-system notifications (none in the
// system, or the user's limit of watches reached), a missing folder, or a
// network file system, whose notifications miss other machines' writes. A
// watch also ends when its folder goes. The owner then looks on its own.
class FileChangeWatch {
public:
    explicit FileChangeWatch(const std::string& linuxPath);
    ~FileChangeWatch();
    FileChangeWatch(const FileChangeWatch&) = delete;
    FileChangeWatch& operator=(const FileChangeWatch&) = delete;

    // Whether changes are still told; false once the watch could not begin or has ended.
    bool IsWatching() const { return m_watch >= 0; }

    enum class Wake { Changed, Interrupted, TimedOut };
    // Waits up to `milliseconds` for a change of the file or an Interrupt.
    // Changes of other files in the folder do not end the wait. When the watch
    // ends, or the system dropped notices, it answers Changed, since a change
    // may have gone untold. Not watching, it only waits for an Interrupt.
    // One thread waits at a time.
    Wake Wait(uint32_t milliseconds);
    // Ends a wait under way, or the next one; any thread may call it.
    void Interrupt();

private:
    // Reads the pending notices; true when one concerns the file or the watch ended.
    bool ReadNotices();
    bool ConcernsTheFile(const char* name) const;
    void EndWatch();

    std::string m_name;
    int m_notify { -1 };
    int m_watch { -1 };
    int m_interrupt { -1 };
};

}
