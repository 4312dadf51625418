/*
 * Finds the user's pictures folder and reads whole files with a size limit. The folder search goes
 * from the environment through the user-dirs file to a default, and the first non-empty answer
 * wins. Reading opens the file without blocking, checks what was opened and then collects it in
 * chunks, reporting a reason for any refusal.
 */
#include "platform/files/UserFiles.h"

#include "platform/files/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// An unset variable and an empty one look the same to callers.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The value of XDG_PICTURES_DIR in a user-dirs file: a quoted path in which
// "$HOME" stands for the home folder; empty when the file has no usable line.
std::string PicturesFromUserDirs(const std::string& file, const std::string& home)
{
    std::ifstream in(file);
    std::string line;
    constexpr std::string_view Key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        if (!line.starts_with(Key))
            continue;
        std::string value = line.substr(Key.size());
        // The size test matters because a lone quote is both the first and the last character, and
        // cutting two characters from it would underflow.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        if (value.starts_with("$HOME"))
            value = home + value.substr(5);
        // Only an absolute path is accepted; after any other value the search goes on with the
        // next line. With home "/home/me", "$HOME/Photos" becomes "/home/me/Photos".
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return {};
}

}

std::string UserPicturesFolder()
{
    if (std::string folder = Environment("XDG_PICTURES_DIR"); !folder.empty())
        return folder;
    const std::string home = Environment("HOME");
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty())
        config = home + "/.config";
    if (!config.empty()) {
        if (std::string folder = PicturesFromUserDirs(config + "/user-dirs.dirs", home); !folder.empty())
            return folder;
    }
    // Without HOME the result is "./Pictures", relative to the working directory.
    return (home.empty() ? std::string(".") : home) + "/Pictures";
}

std::optional<std::string> ReadRegularFile(std::u16string_view systemPath, size_t limit, ReadFileResult* result)
{
    auto fail = [&](ReadFileResult reason) -> std::optional<std::string> {
        if (result)
            *result = reason;
        return std::nullopt;
    };
    const std::string path = MapPath(systemPath);
    // Opening a pipe without O_NONBLOCK would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(ReadFileResult::Unreadable);
    // Closes the descriptor on every return below, including the refusals.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    struct stat info;
    // Asks about the open descriptor, not the path, so the file checked is the file read even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0)
        return fail(ReadFileResult::Unreadable);
    if (!S_ISREG(info.st_mode))
        return fail(ReadFileResult::NotRegular);
    // A file of exactly the limit is accepted.
    if (static_cast<uint64_t>(info.st_size) > limit)
        return fail(ReadFileResult::TooLarge);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is tried again rather than reported as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(ReadFileResult::Unreadable);
        if (n == 0)
            break;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<size_t>(n) > limit)
            return fail(ReadFileResult::TooLarge);
        // Appended only after the limit check, so the result never exceeds the limit.
        bytes.append(buffer, static_cast<size_t>(n));
    }
    if (result)
        *result = ReadFileResult::Read;
    return bytes;
}

}
