/*
 * Maps names in the phone's form to Linux paths and does the file work on them. Most routines pass
 * their name through MapPath before the system call, so the fallback on case applies alike to
 * opening, listing, renaming and removing. The program and card folders are found on first use and
 * kept in two globals under one mutex, where an empty string means not yet found. Failures are
 * told through the result: null, false, no value or an empty list.
 */
#include "platform/files/FileSystem.h"

#include "platform/files/AtomicFileWriter.h"
#include "platform/files/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

std::mutex g_foldersMutex;
std::u16string g_programFolder;
std::u16string g_storageCardFolder;

std::u16string StripTrailingSeparators(std::u16string path)
{
    // Stops at one character, so that the root "\" stays a path.
    while (path.size() > 1 && path.back() == u'\\')
        path.pop_back();
    return path;
}

std::u16string ExecutableFolder()
{
    char buffer[PATH_MAX];
    // readlink writes no closing null, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return FromLinuxPath(".");
    std::string path(buffer, static_cast<size_t>(n));
    auto slash = path.rfind('/');
    return FromLinuxPath(slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash));
}

std::u16string AbsoluteFromEnvironment(const char* value)
{
    std::string path(value);
    // A relative value is joined to the current folder, so a later change of that folder does not
    // move it: "data" set while in "/home/me" gives "\home\me\data".
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd))
            path = std::string(cwd) + "/" + path;
    }
    return StripTrailingSeparators(FromLinuxPath(path));
}

bool Exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Finds the one entry of a folder whose name equals the wanted one without regard to ASCII case.
std::optional<std::string> UniqueCaseInsensitiveMatch(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    bool ambiguous = false;
    while (dirent* entry = readdir(dir)) {
        // The scan goes on after a first match to learn whether there is a second. With both
        // "Data" and "DATA" present, "data" matches neither, as nothing tells which is meant.
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            if (found)
                ambiguous = true;
            found = entry->d_name;
        }
    }
    closedir(dir);
    if (ambiguous)
        return std::nullopt;
    return found;
}

}

std::u16string FromLinuxPath(std::string_view linuxPath)
{
    std::u16string path = FromUtf8(linuxPath);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return path;
}

// The reference is to the global itself and is used after the lock is released, so it holds only
// as long as ResetFoldersForTests is not called.
const std::u16string& ProgramFolder()
{
    std::lock_guard lock(g_foldersMutex);
    if (g_programFolder.empty()) {
        const char* home = std::getenv("NIMBREL_HOME");
        g_programFolder = home && *home ? AbsoluteFromEnvironment(home) : ExecutableFolder();
    }
    return g_programFolder;
}

const std::u16string& StorageCardFolder()
{
    // Must come before the lock: ProgramFolder takes the same mutex, which is not recursive, and
    // would deadlock if called while it is held.
    const std::u16string& program = ProgramFolder();
    std::lock_guard lock(g_foldersMutex);
    if (g_storageCardFolder.empty()) {
        const char* card = std::getenv("NIMBREL_CARD");
        g_storageCardFolder = card && *card ? AbsoluteFromEnvironment(card) : program + u"\\Storage Card";
    }
    return g_storageCardFolder;
}

void ResetFoldersForTests()
{
    std::lock_guard lock(g_foldersMutex);
    g_programFolder.clear();
    g_storageCardFolder.clear();
}

std::u16string CanonicalPath(std::u16string_view systemPath)
{
    const std::string path = MapPath(systemPath);
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::u16string(systemPath);
    std::u16string canonical = FromLinuxPath(resolved);
    std::free(resolved);
    return canonical;
}

std::string ProgramFolderProblem()
{
    const std::string path = MapPath(ProgramFolder());
    struct stat info;
    // PATH_MAX counts the closing null, so a name of exactly that length is already too long.
    if (path.size() >= PATH_MAX)
        return "its name is too long";
    if (::stat(path.c_str(), &info) != 0) {
        switch (errno) {
        case ENOENT:
            return "it does not exist";
        case ENOTDIR:
            return "a part of its name is not a folder";
        case ENAMETOOLONG:
            return "its name is too long";
        case EACCES:
            return "permission denied";
        default:
            return std::strerror(errno);
        }
    }
    if (!S_ISDIR(info.st_mode))
        return "it is not a folder";
    // On a folder, X_OK asks for the right to enter it; R_OK and W_OK alone would not let files in
    // it be reached.
    if (::access(path.c_str(), R_OK | W_OK | X_OK) != 0)
        return "permission denied: this user may not read and write in it";
    return {};
}

std::string ProgramFolderKey()
{
    // The path is made canonical before hashing, so a folder reached through a symbolic link gives
    // the same key as its direct name.
    return std::to_string(std::hash<std::string>()(ToUtf8(CanonicalPath(ProgramFolder()))));
}

std::string MapPath(std::u16string_view systemPath)
{
    std::string path = ToUtf8(systemPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    // A name that exists as written ends here, so folders are scanned only for missing ones.
    if (path.empty() || Exists(path))
        return path;

    // Mostly the folder exists as named and only the file is missing (not yet
    // made, or named in another case): every folder on the way then exists,
    // and only the last component is looked for.
    const size_t lastSlash = path.rfind('/');
    // The shortcut needs a folder part and a last name: "/a.txt" and "/a/b/" both go without it
    // and have each component tested.
    struct stat info;
    const bool folderExists = lastSlash != std::string::npos && lastSlash > 0 && lastSlash + 1 < path.size()
        && ::stat(path.substr(0, lastSlash).c_str(), &info) == 0 && S_ISDIR(info.st_mode);

    // Walk the components, replacing each missing one by its unique case-insensitive match.
    std::string resolved = path[0] == '/' ? "" : ".";
    // An absolute path starts from an empty prefix, so that joining gives "/a" and not "//a"; a
    // relative one starts from ".", which is taken off again at the end.
    size_t start = path[0] == '/' ? 1 : 0;
    // With only "/data/log.txt" on disk, "/Data/Log.txt" goes in two steps: "Data" is replaced to
    // give "/data", then "Log.txt" to give "/data/log.txt". Empty components from doubled or
    // trailing slashes are skipped.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(start, end - start);
        if (!component.empty()) {
            std::string candidate = resolved + "/" + component;
            const bool onTheWay = folderExists && end < path.size();
            if (!onTheWay && !Exists(candidate)) {
                auto match = UniqueCaseInsensitiveMatch(resolved.empty() ? "/" : resolved, component);
                // One component without a unique match gives up the whole fallback. The path comes
                // back as asked, so a new file is made under the name the caller wrote.
                if (!match)
                    return path;
                candidate = resolved + "/" + *match;
            }
            resolved = candidate;
        }
        start = end + 1;
    }
    if (path[0] != '/' && resolved.rfind("./", 0) == 0)
        resolved.erase(0, 2);
    return resolved;
}

std::FILE* OpenFile(std::u16string_view systemPath, const char* mode)
{
    return std::fopen(MapPath(systemPath).c_str(), mode);
}

std::FILE* CreatePrivateFile(std::u16string_view systemPath)
{
    // O_EXCL makes the call fail when the name is taken, even by a dangling link. The mode is
    // given at creation, so the file at no time has wider rights.
    int descriptor = ::open(MapPath(systemPath).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return nullptr;
    std::FILE* file = ::fdopen(descriptor, "wb");
    // The descriptor passes to the stream only when fdopen succeeds; until then it must be closed
    // here.
    if (!file)
        ::close(descriptor);
    return file;
}

bool FileExists(std::u16string_view systemPath)
{
    struct stat info;
    return ::stat(MapPath(systemPath).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FolderExists(std::u16string_view systemPath)
{
    struct stat info;
    return ::stat(MapPath(systemPath).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<int64_t> FileModificationTime(std::u16string_view systemPath)
{
    struct stat info;
    if (::stat(MapPath(systemPath).c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<int64_t>(info.st_mtime);
}

std::optional<int64_t> FileSize(std::u16string_view systemPath)
{
    struct stat info;
    if (::stat(MapPath(systemPath).c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<int64_t>(info.st_size);
}

bool RemoveFile(std::u16string_view systemPath)
{
    return ::unlink(MapPath(systemPath).c_str()) == 0;
}

bool RenameFile(std::u16string_view from, std::u16string_view to)
{
    // The target is mapped too: renaming to "New.txt" when only "new.txt" exists replaces that
    // file and adds no second one.
    return ::rename(MapPath(from).c_str(), MapPath(to).c_str()) == 0;
}

bool CreateFolder(std::u16string_view systemPath)
{
    std::string path = MapPath(systemPath);
    if (path.empty())
        return false;
    // Starts at 1 so that a leading slash makes no empty part: "/a/b" makes "/a", then "/a/b".
    // EEXIST is passed over because the upper folders are usually there already.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return Exists(path);
}

std::vector<std::u16string> ListFiles(std::u16string_view systemFolder, std::u16string_view suffix)
{
    std::vector<std::u16string> names;
    std::string folder = MapPath(systemFolder);
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    std::string wanted = ToUtf8(suffix);
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        struct stat info;
        // stat follows links, so a link to a regular file is listed, while ".", ".." and
        // subfolders drop out.
        if (::stat((folder + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // A name that is no UTF-8 has no system name that would reach the file again.
        if (!IsValidUtf8(name))
            continue;
        // "Song.WAV" with the suffix ".wav" is compared from position 8 - 4 = 4. The size test
        // keeps the start from falling before the name, and an empty suffix compares two empty
        // strings and matches.
        if (name.size() >= wanted.size() && strcasecmp(name.c_str() + name.size() - wanted.size(), wanted.c_str()) == 0)
            names.push_back(FromUtf8(name));
    }
    closedir(dir);
    // readdir promises no order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> ReadWholeFile(std::u16string_view systemPath, size_t limit)
{
    std::FILE* file = OpenFile(systemPath, "rb");
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Tested before appending, so the string never grows past the limit, and a file of exactly
        // that size is still accepted.
        if (bytes.size() + n > limit) {
            std::fclose(file);
            return std::nullopt;
        }
        bytes.append(buffer, n);
    }
    // fread returns 0 both at the end and on an error, and only ferror tells them apart. Without
    // it, a file cut short by an error would pass as whole.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return bytes;
}

bool WriteFileAtomically(std::u16string_view systemPath, std::string_view bytes)
{
    AtomicFileWriter writer(systemPath);
    // Commit is reached only when Write succeeded, so partial contents do not replace the old
    // file.
    return writer.Write(bytes) && writer.Commit();
}

}
