#include "platform/ipc/PrivateFolder.h"

#include "platform/files/FileSystem.h"
#include "platform/files/SystemInfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace nimbrel {

namespace {

constexpr const char* RuntimeSubfolder = "nimbrel";
constexpr const char* ProgramSubfolder = ".instance";

// Names a refused folder once per process, so a user learns why the instance lock moved elsewhere.
void ReportRefused(const std::string& path, const std::string& problem)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(path).second)
        DebugOutput(std::string_view("nimbrel: the folder " + path + " is not used for the instance lock: " + problem));
}

// $XDG_RUNTIME_DIR itself must be this user's and closed to others, or what is made in it could be swapped.
bool RuntimeFolderIsPrivate(const char* path, std::string& problem)
{
    struct stat info;
    if (path[0] != '/') {
        problem = "it is not an absolute path";
        return false;
    }
    if (::lstat(path, &info) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        problem = "it is not a folder";
        return false;
    }
    if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        problem = "it is not this user's alone";
        return false;
    }
    return true;
}

}

std::optional<PrivateFolder> PrivateFolder::Open(const std::string& path, bool create, std::string* problem)
{
    auto refuse = [&](std::string reason) -> std::optional<PrivateFolder> {
        if (problem)
            *problem = std::move(reason);
        return std::nullopt;
    };
    if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(std::string("it cannot be made: ") + std::strerror(errno));
    int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return refuse(errno == ELOOP || errno == ENOTDIR ? "it is a link or not a folder" : std::strerror(errno));
    // Checked through the descriptor every later use goes through, so nothing can be swapped in between.
    struct stat info;
    if (::fstat(descriptor, &info) != 0 || !S_ISDIR(info.st_mode)) {
        ::close(descriptor);
        return refuse("it is not a folder");
    }
    if (info.st_uid != geteuid()) {
        ::close(descriptor);
        return refuse("it belongs to another user");
    }
    if ((info.st_mode & 07777) != 0700) {
        ::close(descriptor);
        return refuse("its mode is not 0700");
    }
    return PrivateFolder(path, descriptor);
}

std::vector<PrivateFolder> PrivateFolder::Candidates(bool create)
{
    std::vector<PrivateFolder> folders;
    std::string problem;
    // Only the first usable folder is made; the others count only when they exist.
    auto add = [&](const std::string& path) {
        const bool make = create && folders.empty();
        if (auto folder = Open(path, make, &problem))
            folders.push_back(std::move(*folder));
        else if (make)
            ReportRefused(path, problem);
    };
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        if (RuntimeFolderIsPrivate(runtime, problem))
            add(std::string(runtime) + "/" + RuntimeSubfolder);
        else if (create)
            ReportRefused(runtime, problem);
    }
    std::string program = MapPath(CanonicalPath(ProgramFolder()));
    if (!program.empty() && program.back() == '/')
        program.pop_back();
    add(program + "/" + ProgramSubfolder);
    return folders;
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept : m_path(std::move(other.m_path)), m_descriptor(other.m_descriptor)
{
    other.m_descriptor = -1;
}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_path = std::move(other.m_path);
        m_descriptor = other.m_descriptor;
        other.m_descriptor = -1;
    }
    return *this;
}

PrivateFolder::~PrivateFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool PrivateFolder::SocketAddress(std::string_view fileName, sockaddr_un& address, unsigned& length) const
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // Through the descriptor the path reaches the very folder that was checked; the
    // plain path serves where /proc is missing, when it fits the address.
    std::string path = "/proc/self/fd/" + std::to_string(m_descriptor) + "/" + std::string(fileName);
    if (::access("/proc/self/fd", X_OK) != 0)
        path = m_path + "/" + std::string(fileName);
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    length = static_cast<unsigned>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

}
