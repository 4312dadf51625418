/*
 * Finds two folders at run time and keeps each in a function-local static, so each search runs
 * once per process, on first use. BinaryDir climbs from the running executable until a folder
 * holds the CMake cache; SourceDir reads that cache, so it depends on BinaryDir. A failed search
 * aborts the process with a message.
 */
#include "BuildPaths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace nimbrel::test {
namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

std::string FindBinaryDir()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error)
        Fail("cannot tell where the running program lies: " + error.message());
    for (; !folder.empty(); folder = folder.parent_path()) {
        if (std::filesystem::exists(folder / "CMakeCache.txt"))
            return folder.string();
        // The root is its own parent, so without this stop the climb would never end.
        if (folder == folder.root_path())
            break;
    }
    Fail("no CMakeCache.txt at or above the running program's folder: it runs outside its build folder");
}

std::string FindSourceDir()
{
    const std::string cache = BinaryDir() + "/CMakeCache.txt";
    std::ifstream in(cache);
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key))
            return line.substr(key.size());
    Fail(cache + " names no source folder");
}

}

const std::string& BinaryDir()
{
    static const std::string folder = FindBinaryDir();
    return folder;
}

const std::string& SourceDir()
{
    static const std::string folder = FindSourceDir();
    return folder;
}

}
