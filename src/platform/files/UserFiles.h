#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel {

// Files the user chooses from folders of their own, which may hold anything:
// pipes, devices, huge files. Nothing here ever waits on such a file.

// The user's pictures folder (a Linux path): XDG_PICTURES_DIR, else the
// XDG user-dirs file's entry for it, else "Pictures" in the home folder.
std::string UserPicturesFolder();

enum class ReadFileResult { Read, Unreadable, NotRegular, TooLarge };

// Reads a whole regular file by system name: a pipe, a device or a folder is
// refused without being waited on, and a file larger than the limit is
// refused without being read. The reason goes to `result` when given.
std::optional<std::string> ReadRegularFile(std::u16string_view systemPath, size_t limit, ReadFileResult* result = nullptr);

}
