#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

namespace nimbrel {

// Reads the program's text files line by line. A file that begins with a
// byte-order prefix (FF FE or FE FF) is UTF-16 of that order; any other file
// is 8-bit text, read as UTF-8 when the line is valid UTF-8 and as
// Windows-1252 otherwise; a UTF-8 byte-order mark before it is skipped.
//
// A path without any "\" names a file in the program folder.
//
// UTF-16 lines end at CR, LF or any pair of them (CR LF, LF CR, CR CR, LF LF
// are one break each) and come back without the break. 8-bit lines end at LF
// and keep it (a CR before it is dropped, as a text-mode read does), however
// long they are. Callers trim each line and skip empty ones.
class FileReader {
public:
    explicit FileReader(std::u16string_view path);
    virtual ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // True while something is left to read.
    bool HasMore();
    // The next line; "" when nothing is left.
    std::u16string ReadLine();

private:
    // Reads the next block of the file; false when nothing more came.
    bool ReadBlock(std::string& bytes);
    void RefillWide();
    bool RefillBytes();
    std::u16string ReadWideLine();
    std::u16string ReadEightBitLine();

    std::FILE* m_file { nullptr };
    // UTF-16 files: characters read ahead, in file order.
    std::deque<char16_t> m_buffer;
    bool m_wide { false };
    bool m_swap { false };
    bool m_atEnd { false };
    // UTF-16 files: the odd byte of a block, waiting for its partner.
    int m_pendingByte { -1 };
    // 8-bit files: bytes read ahead and the position of the next one.
    std::string m_bytes;
    size_t m_bytePosition { 0 };
};

}
