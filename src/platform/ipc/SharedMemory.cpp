/*
 * Creates, opens and unlinks blocks of POSIX shared memory. Create and Open take the same path:
 * check the word, build the system name, get a descriptor, check the block's owner and mode
 * through it, then pass it to Map, which turns it into an object. Because the checks use the open
 * descriptor and not the name, the block that was checked is the one that gets mapped. Destroying
 * the object only unmaps; the name stays until Remove or RemoveName unlinks it.
 */
#include "platform/ipc/SharedMemory.h"

#include "platform/files/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// Refusing '/' keeps the result a single name under shm_open's leading slash. The length limit
// leaves part of the 255 bytes Linux allows a file name for the prefix that SystemName adds.
bool PlainWord(std::string_view name)
{
    if (name.empty() || name.size() > SharedMemory::MaxNameLength)
        return false;
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

// A block someone else made, or one others may read or write, is never used.
bool Trustworthy(int descriptor, struct stat& info, const std::string& systemName, std::string* problem)
{
    const char* reason = nullptr;
    // When fstat fails, the later branches are skipped, so info is not read unfilled. On success
    // the callers go on to use its st_size.
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        reason = "is not a shared memory block";
    else if (info.st_uid != geteuid())
        reason = "belongs to another user";
    else if ((info.st_mode & 077) != 0)
        reason = "is open to other users";
    if (reason && problem)
        *problem = "the shared memory " + systemName + " " + reason;
    return !reason;
}

}

std::string SharedMemory::SystemName(std::string_view name)
{
    // For user 1000 and the name "SmsBuffer" this gives "/nimbrel-1000-KEY-SmsBuffer", with the
    // folder's key in place of KEY.
    return "/nimbrel-" + std::to_string(geteuid()) + "-" + ProgramFolderKey() + "-" + std::string(name);
}

std::unique_ptr<SharedMemory> SharedMemory::Map(int descriptor, size_t size, std::string systemName)
{
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    // The mapping holds the block by itself, so the descriptor is closed here whether mmap worked
    // or not; callers must not close it again.
    close(descriptor);
    if (data == MAP_FAILED)
        return nullptr;
    return std::unique_ptr<SharedMemory>(new SharedMemory(static_cast<uint8_t*>(data), size, std::move(systemName)));
}

std::unique_ptr<SharedMemory> SharedMemory::Create(std::string_view name, size_t size, std::string* problem)
{
    if (problem)
        problem->clear();
    if (!PlainWord(name) || size == 0)
        return nullptr;
    std::string systemName = SystemName(name);
    int descriptor = shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0 && errno == EEXIST)
        descriptor = shm_open(systemName.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (descriptor < 0) {
        // A block of another user that this one may not even open says no more than that.
        if (problem)
            *problem = "the shared memory " + systemName + (errno == EACCES ? " belongs to another user" : " cannot be made");
        return nullptr;
    }
    struct stat info;
    if (!Trustworthy(descriptor, info, systemName, problem)) {
        close(descriptor);
        return nullptr;
    }
    // A block just created has size 0, so this also gives it its size. A larger one is never
    // shrunk, since processes that mapped its tail would fault there.
    if (static_cast<size_t>(info.st_size) < size && ftruncate(descriptor, static_cast<off_t>(size)) != 0) {
        if (problem)
            *problem = "the shared memory " + systemName + " cannot be made";
        close(descriptor);
        return nullptr;
    }
    return Map(descriptor, size, std::move(systemName));
}

std::unique_ptr<SharedMemory> SharedMemory::Open(std::string_view name, size_t size, std::string* problem)
{
    if (problem)
        problem->clear();
    if (!PlainWord(name) || size == 0)
        return nullptr;
    std::string systemName = SystemName(name);
    int descriptor = shm_open(systemName.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (descriptor < 0) {
        if (errno != ENOENT && problem)
            *problem = "the shared memory " + systemName + (errno == EACCES ? " belongs to another user" : " cannot be opened");
        return nullptr;
    }
    struct stat info;
    // A block smaller than the mapping would fault on the first read past its end.
    if (!Trustworthy(descriptor, info, systemName, problem) || static_cast<size_t>(info.st_size) < size) {
        // An empty text here means the owner and mode checks passed and the size failed, which
        // holds because the text was cleared on entry.
        if (problem && problem->empty())
            *problem = "the shared memory " + systemName + " is too small";
        close(descriptor);
        return nullptr;
    }
    return Map(descriptor, size, std::move(systemName));
}

bool SharedMemory::Remove(std::string_view name)
{
    return PlainWord(name) && shm_unlink(SystemName(name).c_str()) == 0;
}

bool SharedMemory::RemoveName() const
{
    return shm_unlink(m_systemName.c_str()) == 0;
}

SharedMemory::~SharedMemory()
{
    munmap(m_data, m_size);
}

}
