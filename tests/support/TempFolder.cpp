/*
 * Gives tests a private folder on disk and can make it the program folder for a while. Both
 * classes undo their work in the destructor, so scopes that redirect NIMBREL_HOME must end in the
 * reverse order of their creation.
 */
#include "support/TempFolder.h"

#include "platform/files/FileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace nimbrel::test {

TempFolder::TempFolder()
{
    // A writable array, because mkdtemp puts the real name over the X's.
    char pattern[] = "/tmp/nimbrel-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::u16string TempFolder::SystemPath() const
{
    return FromLinuxPath(m_path);
}

void TempFolder::Write(const std::string& relativePath, const std::string& bytes) const
{
    // An absolute relativePath would replace m_path here and land outside the folder.
    std::filesystem::path path = std::filesystem::path(m_path) / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string.
std::string TempFolder::Read(const std::string& relativePath) const
{
    std::ifstream in(std::filesystem::path(m_path) / relativePath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool TempFolder::Exists(const std::string& relativePath) const
{
    return std::filesystem::exists(std::filesystem::path(m_path) / relativePath);
}

ScopedProgramFolder::ScopedProgramFolder(const std::string& linuxPath)
{
    // The flag tells a variable set to nothing from one that was not set.
    if (const char* previous = std::getenv("NIMBREL_HOME")) {
        m_previous = previous;
        m_hadPrevious = true;
    }
    setenv("NIMBREL_HOME", linuxPath.c_str(), 1);
    ResetFoldersForTests();
}

ScopedProgramFolder::~ScopedProgramFolder()
{
    if (m_hadPrevious)
        setenv("NIMBREL_HOME", m_previous.c_str(), 1);
    else
        unsetenv("NIMBREL_HOME");
    ResetFoldersForTests();
}

}
