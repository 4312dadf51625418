#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

namespace nimbrel {

// The file under an open archive: the zip library reads the archive only
// through these operations. Positions are relative to the file position at
// open time. The library seeks before nearly every small read, so the source
// keeps a window of the file in memory and a seek only moves a position.
class ZipSource {
public:
    enum class Origin { Begin = 0, Current = 1, End = 2 };

    // Opens a file by system path; null when it cannot be opened. A small
    // file is read whole and closed at once.
    static ZipSource* Open(std::u16string_view path);
    // Takes an open stream (owned or not).
    ZipSource(std::FILE* file, bool ownsFile);
    ~ZipSource();
    ZipSource(const ZipSource&) = delete;
    ZipSource& operator=(const ZipSource&) = delete;

    // Whole items read; a failed read sets the error flag.
    size_t Read(void* buffer, size_t itemSize, size_t itemCount);
    // 0 on success; 29 when the file cannot seek, 19 for an unknown origin,
    // 22 when the seek itself failed.
    int Seek(int64_t offset, int origin);
    // The position, or -1 when the file cannot seek or the position is unknown.
    int64_t Tell();
    bool HasError() const { return m_readError; }
    // The size of the file in bytes, -1 when unknown.
    int64_t Size();

private:
    // Copies from the window, refilling it from the file as needed; returns the bytes copied.
    size_t ReadBuffered(char* destination, size_t bytes);

    std::FILE* m_file { nullptr };
    bool m_canSeek { false };
    bool m_readError { false };
    int64_t m_initialOffset { 0 };
    bool m_ownsFile { true };
    // The whole file is in the window; there is no open file.
    bool m_inMemory { false };
    // Absolute positions in the file.
    int64_t m_position { 0 };
    int64_t m_fileSize { 0 };
    std::unique_ptr<char[]> m_window; // made by the first read; m_windowLength bytes of it hold the file from m_windowStart
    size_t m_windowLength { 0 };
    int64_t m_windowStart { 0 };
};

}
