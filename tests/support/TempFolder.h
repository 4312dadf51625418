#pragma once

#include <string>

namespace nimbrel::test {

// A fresh folder under /tmp, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The Linux path, without a trailing "/".
    const std::string& Path() const { return m_path; }
    // The same folder in the system's form ("\tmp\...").
    std::u16string SystemPath() const;
    // Writes a file (path relative to the folder, "/" separated), creating folders on the way.
    void Write(const std::string& relativePath, const std::string& bytes) const;
    std::string Read(const std::string& relativePath) const;
    bool Exists(const std::string& relativePath) const;

private:
    std::string m_path;
};

// Points NIMBREL_HOME (and the program folder) at a folder for the lifetime of the object.
class ScopedProgramFolder {
public:
    explicit ScopedProgramFolder(const std::string& linuxPath);
    ~ScopedProgramFolder();

private:
    std::string m_previous;
    bool m_hadPrevious { false };
};

}
