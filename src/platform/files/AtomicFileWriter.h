#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbrel {

// Replaces a file so that no reader, crash or second writer ever sees it half
// written: the bytes go to a temporary file of its own beside the target
// (a fresh, unguessable name, created exclusively, never through a symbolic
// link, readable by the user alone), every write is checked, the file is
// synced and then renamed over the target. Until Commit succeeds the target
// keeps its old content; a writer destroyed without Commit removes its
// temporary file. A write killed before Commit leaves only its temporary
// file, which RemoveStaleTemporaryFiles recognises by name at the next start.
class AtomicFileWriter {
public:
    // Whether Commit also syncs the folder, so that the replacement itself survives a
    // power loss right after it. Without, such a loss may leave the old file (never a
    // torn one): enough for what can be made again, such as the image cache.
    enum class Replacement { Durable, MayBeLostInACrash };

    // Creates the temporary file for a system file name; IsOpen tells whether that worked.
    explicit AtomicFileWriter(std::u16string_view systemPath, Replacement replacement = Replacement::Durable);
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Appends bytes; false once any write has failed (later writes then do nothing).
    bool Write(const void* data, size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Syncs the temporary file and renames it over the target. True when the
    // target now holds exactly the bytes written; on false it is unchanged.
    bool Commit();
    // Gives the write up: the temporary file goes, the target stays as it was.
    void Abandon();

    // The Linux paths, for tests and messages.
    const std::string& TargetPath() const { return m_target; }
    const std::string& TemporaryPath() const { return m_temporary; }

private:
    std::string m_target;
    std::string m_temporary;
    int m_fd { -1 };
    bool m_failed { false };
    Replacement m_replacement { Replacement::Durable };
};

// Whether a file name (without folder) is one of our temporary files:
// "<target name>.nbltmp-<process id>-<10 letters or digits>".
bool IsTemporaryFileName(std::string_view name);

// Removes the temporary files that writes killed in an earlier run left in a
// folder: ours by their name, whose writing process has ended (or which are a
// day old); a write still running in another process keeps its file. Returns
// how many were removed.
int RemoveStaleTemporaryFiles(std::u16string_view systemFolder);

}
