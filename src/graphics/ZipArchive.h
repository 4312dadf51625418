#pragma once

#include "platform/files/FileTime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nimbrel {

// Read-only access to a zip archive (a theme): list its entries and extract
// one entry into a caller's buffer. Every operation returns a ZipResult.

enum class ZipResult : uint32_t {
    Ok = 0,
    CannotOpen = 0x200,
    MoreData = 0x600,
    BadPassword = 0x1000,
    BadArgument = 0x10000,
    WrongHandle = 0x80000,
    InflateError = 0x5000000,
};

// Windows file-attribute bits, as the listing reports them.
enum ZipAttribute : uint32_t {
    ZipAttributeReadOnly = 0x1,
    ZipAttributeHidden = 0x2,
    ZipAttributeSystem = 0x4,
    ZipAttributeDirectory = 0x10,
    ZipAttributeArchive = 0x20,
};

// The longest member name kept, in characters.
constexpr size_t ZipMaxNameLength = 260;
// Entries past this many are ignored.
constexpr int ZipMaxEntries = 65535;

struct ZipEntryInfo {
    // The entry's position in the archive (0 first); -1 for an element that
    // ZipGetAllEntries did not fill. ZipGetEntryCount puts the count here.
    int32_t index { -1 };
    // The member name without drive, leading separator or "..\" parts.
    std::u16string name;
    uint32_t attributes { 0 };
    FileTime accessTime;
    FileTime creationTime;
    FileTime writeTime;
    int32_t compressedSize { 0 };
    int32_t uncompressedSize { 0 };
};

class ZipArchive;

struct ZipHandle {
    // 1 for an archive opened for reading, the only kind there is.
    int32_t kind { 1 };
    std::unique_ptr<ZipArchive> archive;

    ZipHandle();
    ~ZipHandle();
};

// Opens an archive by system path; null when the file cannot be opened or is no zip archive.
std::unique_ptr<ZipHandle> ZipOpenArchive(std::u16string_view path);
// Closes the archive and destroys the handle.
ZipResult ZipCloseArchive(std::unique_ptr<ZipHandle> handle);
// The number of listed entries, in info.index.
ZipResult ZipGetEntryCount(ZipHandle* handle, ZipEntryInfo& info);
// Fills entries[0..count-1]: element i describes entry i. Elements with no
// such entry, or whose entry is unusable (sizes negative or larger than the
// archive allows), get index -1 and an empty name; callers key only the others.
ZipResult ZipGetAllEntries(ZipHandle* handle, ZipEntryInfo* entries, int count);
// Extracts up to `length` bytes of an entry's content. Ok: the entry is
// complete (and its check sum verified). MoreData: the buffer is full and the
// next call with the same index goes on where this one stopped.
ZipResult ZipExtractEntry(ZipHandle* handle, int index, void* destination, size_t length);
// Why an extraction that did not give the whole entry failed, for a message
// that names the member ("it is encrypted", "it is damaged").
std::string ZipFailureReason(ZipResult result);

}
