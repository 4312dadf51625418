#pragma once

#include "contacts/PhoneEntry.h"
#include "platform/files/AtomicFileWriter.h"
#include "theme/FileReader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The contact cache: the display records of the last run, so the contact list
// shows at once at start-up. A file of text lines: the version line "v0.15",
// then 14 lines per contact, each "#" and an escaped value.
//
// The file is written as a text-mode stream writes it (UTF-8, every line feed
// as CR LF) and read back through FileReader, which reads 8-bit files as a
// text-mode stream does, so each line comes back exactly as it was written,
// its CR LF included.
inline constexpr std::u16string_view ContactCacheFileName = u"contact.cache.txt";
inline constexpr std::u16string_view ContactCacheVersionLine = u"v0.15\r\n";
// No line of a cache is longer (in UTF-16 units, its break included).
inline constexpr size_t MaxCacheLineLength = 64 * 1024;
// A larger file is not read.
inline constexpr int64_t MaxCacheFileBytes = 256 << 20;
inline constexpr size_t CacheRecordLines = 14;

// "#" and the text with each CR LF pair, then each lone LF, written as backslash-n.
std::u16string EscapeCacheLine(std::u16string_view text);
// A line read back: every CR LF pair removed, each backslash-n made CR LF, the "#" dropped.
std::u16string UnescapeCacheLine(std::u16string_view line);
void UnescapeCacheLineInPlace(std::u16string& line);
// Whether two texts escape to the same line (a CR LF pair and a lone LF look alike there).
bool SameCacheLine(std::u16string_view a, std::u16string_view b);
// The phones as "id" "µ" "number" "µ" per entry, in vector order.
std::u16string FormatCachePhones(std::span<const PhoneEntry> phones);
// Pairs of pieces between "µ" signs (empty pieces dropped, an odd last one ignored).
std::vector<PhoneEntry> ParseCachePhones(std::u16string_view value);
// The bytes of one line as a text-mode stream writes them.
void AppendCacheFileLine(std::string& bytes, std::u16string_view line);

// Writes a cache file: the version line, then records, into a temporary file
// that replaces the old cache only when Commit succeeds.
class ContactCacheWriter {
public:
    // The file of the program folder; by default the cache.
    explicit ContactCacheWriter(std::u16string_view fileName = ContactCacheFileName);

    // False when the temporary file could not be made or a write failed.
    bool IsGood() const { return m_file.IsOpen() && !m_failed; }
    // Appends one record: each value escaped on a line of its own. False,
    // with nothing appended, when a line would be longer than a reader takes.
    bool AddRecord(std::span<const std::u16string_view> values);
    size_t RecordCount() const { return m_records; }
    // Writes what is left, syncs and puts the file in place of the old one
    // (readable by the user alone); false leaves the old file.
    bool Commit();

private:
    bool Flush();

    AtomicFileWriter m_file;
    // Records are collected in pieces of about this size between writes.
    static constexpr size_t BufferBytes = 64 * 1024;
    // Bytes written to the buffer and not yet to the file; the buffer's size is its room.
    std::string m_buffer;
    size_t m_used { 0 };
    size_t m_records { 0 };
    bool m_failed { false };
};

// Reads a cache file line by line. The records are to be read only when the
// first line was the version line exactly; a line longer than the cap marks
// the file damaged, and nothing more is read from it.
class ContactCacheReader {
public:
    explicit ContactCacheReader(std::u16string_view fileName = ContactCacheFileName);

    bool IsCurrentVersion() const { return m_current; }
    bool IsDamaged() const { return m_damaged; }
    // True while a line is left and the file is not damaged.
    bool HasMore();
    // The next line with its break; "" at the end or once damaged.
    std::u16string ReadLine();

private:
    FileReader m_reader;
    bool m_current { false };
    bool m_damaged { false };
};

}
