#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The system names files as the phone does: "\" separates folders and a name
// that begins with "\" is absolute. These routines map such names to the
// Linux file system ("\" becomes "/"). A name that does not exist exactly
// falls back to the one existing name that differs from it only in case.

// The program folder in the system's own form ("\home\me\nimbrel", no trailing "\"):
// NIMBREL_HOME when set, otherwise the folder of the running executable.
// Measured on first use and kept.
const std::u16string& ProgramFolder();

// The storage card folder in the system's form: NIMBREL_CARD when set,
// otherwise "Storage Card" inside the program folder.
const std::u16string& StorageCardFolder();

// Forgets the measured folders, so the next call reads the environment again. Tests only.
void ResetFoldersForTests();

// The one name of a folder or file however it was reached: every ".", ".."
// and symbolic link resolved (realpath), in the system's form. The name as
// given when it cannot be resolved (it does not exist).
std::u16string CanonicalPath(std::u16string_view systemPath);

// Why the program folder cannot be used: empty when it is a folder this user
// may enter, read and write; else the reason ("it is not a folder", "its name
// is too long", "it does not exist", ...).
std::string ProgramFolderProblem();

// A word that stands for the canonical program folder (a hash of it): the same
// folder however it was reached gives the same word. Names of objects every
// process of the user can see (the instance channel, shared memory) carry it,
// so that programs run from two folders never meet.
std::string ProgramFolderKey();

// The Linux path (UTF-8) of a system file name, with the case-insensitive fallback.
std::string MapPath(std::u16string_view systemPath);

// The system form of a Linux path ("/a/b" becomes "\a\b").
std::u16string FromLinuxPath(std::string_view linuxPath);

// Opens a file by system name; mode as for fopen. Null when it cannot be opened.
std::FILE* OpenFile(std::u16string_view systemPath, const char* mode);

// Makes a new file for writing, which only the user may read and write (mode
// 0600), never through a symbolic link; null when something is already there
// or it cannot be made.
std::FILE* CreatePrivateFile(std::u16string_view systemPath);

bool FileExists(std::u16string_view systemPath);
bool FolderExists(std::u16string_view systemPath);
// Seconds since the epoch of the last change, or nothing when the file is missing.
std::optional<int64_t> FileModificationTime(std::u16string_view systemPath);
std::optional<int64_t> FileSize(std::u16string_view systemPath);
bool RemoveFile(std::u16string_view systemPath);
bool RenameFile(std::u16string_view from, std::u16string_view to);
// Creates the folder and any missing parents.
bool CreateFolder(std::u16string_view systemPath);
// The names (not paths) of the regular files of a folder whose name ends
// with the given suffix, compared without regard to case; sorted. Names that
// are not valid UTF-8 are left out. An empty suffix lists all files.
std::vector<std::u16string> ListFiles(std::u16string_view systemFolder, std::u16string_view suffix = {});

// Reads a whole file; nothing when it cannot be read or is larger than the limit.
std::optional<std::string> ReadWholeFile(std::u16string_view systemPath, size_t limit = 64u << 20);

// Writes a file safely through an AtomicFileWriter: a temporary file of its own
// beside it, synced, then renamed over the old one. On any failure the old file
// stays as it was, the temporary file is removed and the result is false.
bool WriteFileAtomically(std::u16string_view systemPath, std::string_view bytes);

}
