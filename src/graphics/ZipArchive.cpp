/*
 * Reads zip archives through minizip on top of a ZipSource, with libdeflate as a faster way for
 * members fetched in one call. Opening walks the central directory once into a list of entries,
 * and later calls address a member by its index in that list. Extraction either takes a whole
 * member in one pass or keeps it open in minizip and continues on the next call with the same
 * index. That open member is state shared by all calls on a handle: listing, counting or
 * extracting another member abandons it. The free functions at the end check the handle before
 * they touch the archive.
 */
#include "graphics/ZipArchive.h"

#include "graphics/ZipSource.h"
#include "platform/files/TextEncoding.h"

#include <libdeflate.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace nimbrel {

namespace {

constexpr int32_t HandleKindRead = 1;
// Deflate cannot expand data by more than about 1032 to 1; a member that
// claims more is damaged or hostile and is refused before anything is allocated.
constexpr uint64_t MaxDeflateRatio = 1032;
constexpr int MethodStored = 0;
constexpr int MethodDeflated = 8;
// A buffer for compressed data larger than this is given back after use.
constexpr size_t KeptRawBufferSize = 1 << 20;

// The zip library's file callbacks, forwarding to the ZipSource that stands in for the file name.
voidpf OpenCallback(voidpf, const void* source, int)
{
    // The "file name" given to unzOpen2_64 is really the ZipSource pointer, and it is handed back
    // as the stream that the other callbacks receive.
    return const_cast<void*>(source);
}

uLong ReadCallback(voidpf, voidpf stream, void* buffer, uLong size)
{
    // With an item size of 1 the item count returned is a byte count, and a short read shows up as
    // a smaller number.
    return static_cast<uLong>(static_cast<ZipSource*>(stream)->Read(buffer, 1, size));
}

uLong WriteCallback(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T TellCallback(voidpf, voidpf stream)
{
    return static_cast<ZPOS64_T>(static_cast<ZipSource*>(stream)->Tell());
}

long SeekCallback(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    // The offset arrives unsigned; the cast restores the sign of a backward seek.
    return static_cast<ZipSource*>(stream)->Seek(static_cast<int64_t>(offset), origin);
}

int CloseCallback(voidpf, voidpf stream)
{
    if (!stream)
        return -1;
    delete static_cast<ZipSource*>(stream);
    return 0;
}

int ErrorCallback(voidpf, voidpf stream)
{
    return static_cast<ZipSource*>(stream)->HasError() ? 1 : 0;
}

// Drops drive letters, leading separators and everything up to a "..", so no
// member name can point outside the place it is extracted to.
std::u16string CleanName(std::u16string name)
{
    static constexpr std::u16string_view parents[] = { u"\\..\\", u"\\../", u"/../", u"/..\\" };
    // Each pass removes something and starts over, because one removal can expose another prefix.
    // "C:\a\..\b.png" loses "C:", then the leading "\", then "a\..\", which leaves "b.png". The
    // loop ends because the name gets shorter on every pass that does not return.
    while (true) {
        if (name.size() >= 2 && name[1] == u':') {
            name.erase(0, 2);
            continue;
        }
        if (!name.empty() && (name[0] == u'\\' || name[0] == u'/')) {
            name.erase(0, 1);
            continue;
        }
        bool dropped = false;
        for (auto parent : parents) {
            size_t at = name.find(parent);
            if (at != std::u16string::npos) {
                name.erase(0, at + parent.size());
                dropped = true;
                break;
            }
        }
        if (!dropped)
            return name;
    }
}

uint32_t AttributesOf(const unz_file_info64& info)
{
    // The high byte of the version names the system that wrote the entry, and it decides how the
    // external attributes are read. The listed hosts use DOS bits in the low byte; for others the
    // high 16 bits are taken as a Unix mode.
    uint32_t host = (info.version >> 8) & 0xFF;
    uint32_t external = static_cast<uint32_t>(info.external_fa);
    uint32_t attributes = 0;
    if (host == 0 || host == 7 || host == 11 || host == 14) {
        uint32_t dos = external & 0xFF;
        if (dos & 0x01)
            attributes |= ZipAttributeReadOnly;
        if (dos & 0x02)
            attributes |= ZipAttributeHidden;
        if (dos & 0x04)
            attributes |= ZipAttributeSystem;
        if (dos & 0x10)
            attributes |= ZipAttributeDirectory;
        if (dos & 0x20)
            attributes |= ZipAttributeArchive;
    } else {
        // Bit 30 is the directory bit of the Unix mode and bit 23 is the owner's write permission.
        // A file with mode 0444 has 0x8124 in the high half, so bit 23 is clear and it is reported
        // as read-only.
        if (external & (1u << 30))
            attributes |= ZipAttributeDirectory;
        if (!(external & (1u << 23)))
            attributes |= ZipAttributeReadOnly;
        attributes |= ZipAttributeArchive;
    }
    return attributes;
}

}

// Owns the open minizip file, the entry list and the buffers reused between extractions. At most
// one member is open at a time.
class ZipArchive {
public:
    struct Entry {
        unz64_file_pos position {};
        ZipEntryInfo info;
        uint32_t crc { 0 };
        int method { -1 };
        // Stays false when the entry's header cannot be read or its sizes are implausible. The
        // entry still keeps its place in the list, so the indexes of later entries do not shift.
        bool usable { false };
        bool encrypted { false };
    };

    ~ZipArchive()
    {
        if (m_zip) {
            CloseEntry();
            // This also deletes the ZipSource, through CloseCallback, so m_source must not be used
            // afterwards.
            unzClose(m_zip);
        }
        if (m_decompressor)
            libdeflate_free_decompressor(m_decompressor);
    }

    bool Open(std::u16string_view path)
    {
        ZipSource* source = ZipSource::Open(path);
        if (!source)
            return false;
        // The size has to be taken before unzOpen2_64, which may already have deleted the source
        // when it returns. BuildIndex needs it to judge entry sizes.
        m_archiveSize = source->Size();
        zlib_filefunc64_def functions {};
        functions.zopen64_file = OpenCallback;
        functions.zread_file = ReadCallback;
        functions.zwrite_file = WriteCallback;
        functions.ztell64_file = TellCallback;
        functions.zseek64_file = SeekCallback;
        functions.zclose_file = CloseCallback;
        functions.zerror_file = ErrorCallback;
        functions.opaque = nullptr;
        // From here the library owns the source and closes it, also when it refuses the file.
        m_zip = unzOpen2_64(source, &functions);
        // The refused source is gone by now, so the check opens the path again. For an empty
        // archive Open succeeds with m_zip still null; that works because the entry list is empty,
        // so Extract rejects every index before using m_zip, and CloseEntry tests it.
        if (!m_zip)
            return IsEmptyArchive(path);
        m_source = source;
        if (!BuildIndex()) {
            unzClose(m_zip);
            // Cleared so that the destructor does not close the archive a second time.
            m_zip = nullptr;
            return false;
        }
        return true;
    }

    // Ignores the result of the close, so a member dropped halfway reports no check sum error.
    // Calling it with nothing open does nothing.
    void CloseEntry()
    {
        if (m_zip && m_currentEntry >= 0) {
            unzCloseCurrentFile(m_zip);
            m_currentEntry = -1;
        }
    }

    int EntryCount() const { return static_cast<int>(m_entries.size()); }
    const std::vector<Entry>& Entries() const { return m_entries; }

    ZipResult Extract(int index, void* destination, size_t length)
    {
        // Has to come before the comparisons with m_currentEntry, where -1 means that no member is
        // open and would look like a member to continue.
        if (index < 0)
            return ZipResult::BadArgument;
        // A member already open is never taken by this path, since its first part has been
        // delivered and it must go on from there.
        if (index != m_currentEntry && index < EntryCount() && CanExtractWhole(m_entries[static_cast<size_t>(index)], destination, length))
            return ExtractWhole(index, static_cast<char*>(destination));
        if (index != m_currentEntry) {
            CloseEntry();
            if (index >= EntryCount())
                return ZipResult::BadArgument;
            const Entry& entry = m_entries[static_cast<size_t>(index)];
            if (!entry.usable)
                return ZipResult::InflateError;
            // Entries are read without a password; decrypting one would only inflate noise.
            if (entry.encrypted)
                return ZipResult::BadPassword;
            if (unzGoToFilePos64(m_zip, &entry.position) != UNZ_OK || unzOpenCurrentFile(m_zip) != UNZ_OK)
                return ZipResult::InflateError;
            m_currentEntry = index;
        }
        if (!destination && length > 0) {
            CloseEntry();
            return ZipResult::BadArgument;
        }
        // The library takes an unsigned length but returns an int, so the cap keeps a large count
        // from looking like an error.
        unsigned chunk = static_cast<unsigned>(std::min<size_t>(length, INT_MAX));
        int n = unzReadCurrentFile(m_zip, destination, chunk);
        if (n < 0) {
            CloseEntry();
            return ZipResult::InflateError;
        }
        // A 100-byte member read with a 60-byte buffer gives MoreData after 60 bytes and Ok after
        // the remaining 40. The number of bytes delivered is not returned, so a caller works out
        // the last piece from uncompressedSize.
        if (unzeof(m_zip)) {
            // The whole member is out: closing checks its CRC.
            int closed = unzCloseCurrentFile(m_zip);
            m_currentEntry = -1;
            return closed == UNZ_OK ? ZipResult::Ok : ZipResult::InflateError;
        }
        if (n > 0)
            return ZipResult::MoreData;
        // Nothing was read and the member is not finished. Answering MoreData here could keep a
        // caller looping without progress.
        CloseEntry();
        return ZipResult::InflateError;
    }

private:
    // A whole member asked for in one call, stored or deflated, is read as it
    // lies in the archive and inflated in one pass; other reads go through the
    // zip library piece by piece.
    static bool CanExtractWhole(const Entry& entry, const void* destination, size_t length)
    {
        // usable is tested first because an unusable entry keeps sizes of 0, which would fit any
        // buffer.
        if (!entry.usable || entry.encrypted || length < static_cast<size_t>(entry.info.uncompressedSize))
            return false;
        if (!destination && entry.info.uncompressedSize > 0)
            return false;
        // ExtractWhole reads compressedSize bytes of a stored member straight into the
        // destination, while only uncompressedSize bytes of room have been checked. A stored entry
        // of 120 compressed and 100 uncompressed bytes passes SizesArePlausible, so without the
        // equality test it would overrun a 100-byte buffer.
        return entry.method == MethodDeflated || (entry.method == MethodStored && entry.info.compressedSize == entry.info.uncompressedSize);
    }

    ZipResult ExtractWhole(int index, char* destination)
    {
        CloseEntry();
        const Entry& entry = m_entries[static_cast<size_t>(index)];
        int method = 0;
        int level = 0;
        // The final 1 opens the member raw: the library finds where its data starts but sets up no
        // inflating. The method and level it reports are not used; the indexed entry decides.
        if (unzGoToFilePos64(m_zip, &entry.position) != UNZ_OK || unzOpenCurrentFile2(m_zip, &method, &level, 1) != UNZ_OK)
            return ZipResult::InflateError;
        m_currentEntry = index;
        size_t size = static_cast<size_t>(entry.info.uncompressedSize);
        size_t compressed = static_cast<size_t>(entry.info.compressedSize);
        bool complete;
        if (entry.method == MethodStored) {
            complete = ReadRaw(destination, compressed);
        } else {
            if (m_rawCapacity < compressed) {
                m_raw = std::make_unique_for_overwrite<char[]>(compressed);
                m_rawCapacity = compressed;
            }
            // Created at the first deflated member and kept until the archive is destroyed. If the
            // allocation fails, the extraction ends as InflateError.
            if (!m_decompressor)
                m_decompressor = libdeflate_alloc_decompressor();
            // With no pointer for the actual output size, libdeflate succeeds only if the data
            // inflates to exactly size bytes, so a member shorter than its entry claims fails
            // here.
            complete = m_decompressor && ReadRaw(m_raw.get(), compressed)
                && libdeflate_deflate_decompress(m_decompressor, m_raw.get(), compressed, destination, size, nullptr) == LIBDEFLATE_SUCCESS;
            if (m_rawCapacity > KeptRawBufferSize) {
                m_raw.reset();
                m_rawCapacity = 0;
            }
        }
        CloseEntry();
        // The check sum is checked here: the library checks none on a read of the data as it lies.
        if (!complete || libdeflate_crc32(0, destination, size) != entry.crc)
            return ZipResult::InflateError;
        return ZipResult::Ok;
    }

    // Reads `size` bytes of the open entry's data as it lies in the archive,
    // straight from the file (the library would copy them a byte at a time).
    bool ReadRaw(char* destination, size_t size)
    {
        // The position is 0 when no member is open, which counts as failure. The seek moves the
        // source that the library also reads from; ExtractWhole therefore closes the member right
        // afterwards, and the next extraction positions the library anew.
        auto start = static_cast<int64_t>(unzGetCurrentFileZStreamPos64(m_zip));
        if (start <= 0 || m_source->Seek(start, int(ZipSource::Origin::Begin)) != 0)
            return false;
        return m_source->Read(destination, 1, size) == size;
    }

    // Walks the central directory once and keeps every entry's position, so
    // any entry can be reached directly, in any order. False when the
    // directory is damaged.
    bool BuildIndex()
    {
        unz_global_info64 global {};
        if (unzGetGlobalInfo64(m_zip, &global) != UNZ_OK)
            return false;
        if (global.number_entry == 0)
            return true;
        // The count comes from the archive itself, so it is capped before memory is reserved for
        // it.
        m_entries.reserve(static_cast<size_t>(std::min<ZPOS64_T>(global.number_entry, ZipMaxEntries)));
        int status = unzGoToFirstFile(m_zip);
        while (status == UNZ_OK && EntryCount() < ZipMaxEntries) {
            Entry entry;
            if (unzGetFilePos64(m_zip, &entry.position) != UNZ_OK)
                return false;
            // Set before the push, so the index equals the entry's place in the list.
            entry.info.index = EntryCount();
            Fill(entry);
            m_entries.push_back(std::move(entry));
            status = unzGoToNextFile(m_zip);
        }
        // UNZ_OK here means the walk stopped at ZipMaxEntries, which is accepted; any status other
        // than that or the end of the list means a damaged directory.
        return status == UNZ_OK || status == UNZ_END_OF_LIST_OF_FILE;
    }

    // The zip library refuses an archive without entries; such a file is
    // still a valid, empty archive: only an end record, with its comment.
    static bool IsEmptyArchive(std::u16string_view path)
    {
        std::unique_ptr<ZipSource> source(ZipSource::Open(path));
        if (!source)
            return false;
        unsigned char record[22];
        if (source->Read(record, 1, sizeof record) != sizeof record)
            return false;
        auto word = [&](size_t at) { return unsigned(record[at]) | unsigned(record[at + 1]) << 8; };
        bool signature = record[0] == 'P' && record[1] == 'K' && record[2] == 5 && record[3] == 6;
        bool noEntries = word(4) == 0 && word(6) == 0 && word(8) == 0 && word(10) == 0;
        // The 22 fixed bytes and the comment, whose length is at offset 20, must make up the
        // entire file: with a 5-byte comment it has to be exactly 27 bytes long.
        return signature && noEntries && source->Size() == int64_t(sizeof record + word(20));
    }

    void Fill(Entry& entry)
    {
        unz_file_info64 info {};
        char name[ZipMaxNameLength] = {};
        // On failure the entry keeps its defaults, with an empty name and usable false, and is
        // still listed.
        if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return;
        // The library writes no terminator when the name fills the buffer, so the length comes
        // from the header and is capped at the buffer size.
        size_t nameLength = std::min<size_t>(info.size_filename, sizeof name);
        std::u16string decoded = CleanName(FromUtf8(std::string_view(name, nameLength)));
        if (decoded.size() > ZipMaxNameLength)
            decoded.resize(ZipMaxNameLength);
        entry.info.name = std::move(decoded);
        entry.info.attributes = AttributesOf(info);
        // The date is in the high half and the time in the low half: 0x5A216000 splits into 0x5A21
        // and 0x6000. This is one local time, used for all three time fields; if a conversion
        // gives no value, they keep their defaults.
        uint16_t dosDate = static_cast<uint16_t>(info.dosDate >> 16);
        uint16_t dosTime = static_cast<uint16_t>(info.dosDate & 0xFFFF);
        if (auto local = DosDateTimeToFileTime(dosDate, dosTime)) {
            if (auto utc = LocalToUtcFileTime(*local))
                entry.info.accessTime = entry.info.creationTime = entry.info.writeTime = *utc;
        }
        entry.encrypted = (info.flag & 1) != 0;
        entry.method = static_cast<int>(info.compression_method);
        entry.crc = static_cast<uint32_t>(info.crc);
        entry.usable = SizesArePlausible(info);
        // The sizes are narrowed only after the check has shown that they fit in 32 signed bits.
        if (entry.usable) {
            entry.info.compressedSize = static_cast<int32_t>(info.compressed_size);
            entry.info.uncompressedSize = static_cast<int32_t>(info.uncompressed_size);
        }
    }

    bool SizesArePlausible(const unz_file_info64& info) const
    {
        if (info.compressed_size > INT32_MAX || info.uncompressed_size > INT32_MAX)
            return false;
        // A size of -1 means the source could not tell its length, and this test is skipped.
        if (m_archiveSize >= 0 && info.compressed_size > static_cast<uint64_t>(m_archiveSize))
            return false;
        if (info.compression_method == 0)
            return info.uncompressed_size <= info.compressed_size;
        // The compressed size is already known to fit in 31 bits, so the product cannot overflow.
        // The extra MaxDeflateRatio leaves slack for tiny members: 10 compressed bytes may claim
        // up to 11352.
        return info.uncompressed_size <= info.compressed_size * MaxDeflateRatio + MaxDeflateRatio;
    }

    unzFile m_zip { nullptr };
    // The file under the archive; the library owns it.
    ZipSource* m_source { nullptr };
    // The member open in m_zip, or -1. It stays set between Extract calls while a member is being
    // read in pieces.
    int m_currentEntry { -1 };
    int64_t m_archiveSize { -1 };
    std::vector<Entry> m_entries;
    libdeflate_decompressor* m_decompressor { nullptr };
    std::unique_ptr<char[]> m_raw;
    size_t m_rawCapacity { 0 };
};

// Defined here, where ZipArchive is complete: the header only declares it, and the unique_ptr
// needs the full type to delete it.
ZipHandle::ZipHandle() = default;
ZipHandle::~ZipHandle() = default;

namespace {

ZipResult CheckHandle(const ZipHandle* handle)
{
    if (!handle || !handle->archive)
        return ZipResult::BadArgument;
    if (handle->kind != HandleKindRead)
        return ZipResult::WrongHandle;
    return ZipResult::Ok;
}

void ClearInfo(ZipEntryInfo& info, int32_t index)
{
    info = ZipEntryInfo {};
    info.index = index;
}

}

std::unique_ptr<ZipHandle> ZipOpenArchive(std::u16string_view path)
{
    auto archive = std::make_unique<ZipArchive>();
    if (!archive->Open(path))
        return nullptr;
    auto handle = std::make_unique<ZipHandle>();
    handle->kind = HandleKindRead;
    handle->archive = std::move(archive);
    return handle;
}

// The handle is taken by value, so it is destroyed on return even when the check fails.
ZipResult ZipCloseArchive(std::unique_ptr<ZipHandle> handle)
{
    ZipResult checked = CheckHandle(handle.get());
    if (checked != ZipResult::Ok)
        return checked;
    handle.reset();
    return ZipResult::Ok;
}

ZipResult ZipGetEntryCount(ZipHandle* handle, ZipEntryInfo& info)
{
    // Cleared before the check, so a failed call leaves a count of 0.
    ClearInfo(info, 0);
    ZipResult checked = CheckHandle(handle);
    if (checked != ZipResult::Ok)
        return checked;
    handle->archive->CloseEntry();
    info.index = handle->archive->EntryCount();
    return ZipResult::Ok;
}

ZipResult ZipGetAllEntries(ZipHandle* handle, ZipEntryInfo* entries, int count)
{
    // Marks the first element before the handle is checked, so a caller that looks only at the
    // array sees -1 there after a failure.
    if (entries && count > 0)
        ClearInfo(entries[0], -1);
    ZipResult checked = CheckHandle(handle);
    if (checked != ZipResult::Ok)
        return checked;
    if (!entries || count < 0)
        return ZipResult::BadArgument;
    handle->archive->CloseEntry();
    const auto& all = handle->archive->Entries();
    for (int i = 0; i < count; ++i) {
        size_t k = static_cast<size_t>(i);
        if (k < all.size() && all[k].usable)
            entries[i] = all[k].info;
        else
            ClearInfo(entries[i], -1);
    }
    return ZipResult::Ok;
}

ZipResult ZipExtractEntry(ZipHandle* handle, int index, void* destination, size_t length)
{
    ZipResult checked = CheckHandle(handle);
    if (checked != ZipResult::Ok)
        return checked;
    return handle->archive->Extract(index, destination, length);
}

std::string ZipFailureReason(ZipResult result)
{
    // Every value but BadPassword gives "it is damaged", even Ok and MoreData, so ask only after a
    // real failure.
    return result == ZipResult::BadPassword ? "it is encrypted" : "it is damaged";
}

}
