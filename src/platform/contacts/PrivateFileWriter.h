#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

// Replaces a file of personal data crash-safely: the bytes go to a new
// temporary file beside it (a unique name, created exclusively, readable by
// the user alone), every write is checked, the file is synced and then renamed
// over the old one. Until Commit succeeds the old file stays as it was; a
// writer that fails or is dropped removes its temporary file.
class PrivateFileWriter {
public:
    explicit PrivateFileWriter(std::u16string_view systemPath);
    ~PrivateFileWriter();
    PrivateFileWriter(const PrivateFileWriter&) = delete;
    PrivateFileWriter& operator=(const PrivateFileWriter&) = delete;

    // False when the temporary file could not be made, or once a write failed.
    bool IsGood() const { return m_fd >= 0 && !m_failed; }
    bool Write(std::string_view bytes);
    // Syncs, closes and renames; false (and the old file kept) on any failure.
    bool Commit();

private:
    void Discard();

    std::string m_target;
    std::string m_temporary;
    int m_fd { -1 };
    bool m_failed { false };
};

// The whole file at once.
bool ReplaceFilePrivately(std::u16string_view systemPath, std::string_view bytes);

}
