/*
 * Checks how FileReader splits a file into lines, working from raw bytes written to a temporary
 * folder. The bytes go through Read, which writes the file, and ReadAll, which drains a reader
 * over it with HasMore and ReadLine. Two kinds of file behave differently: UTF-16 lines come back
 * without their breaks, while eight-bit lines keep a line feed. The tests cover both, along with
 * byte order marks, encodings and paths.
 */
#include "platform/files/FileSystem.h"
#include "support/TempFolder.h"
#include "theme/FileReader.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

std::string Utf16(std::u16string_view text, bool bigEndian)
{
    // The mark comes first because it is what tells the reader the byte order; a file without one
    // is read as eight-bit.
    std::string bytes = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (char16_t c : text) {
        char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        // The initializer list keeps zero bytes, which make up half of each ASCII character here;
        // a C string would end at them.
        bytes += bigEndian ? std::string { high, low } : std::string { low, high };
    }
    return bytes;
}

std::vector<std::u16string> ReadAll(const std::u16string& path)
{
    FileReader reader(path);
    std::vector<std::u16string> lines;
    while (reader.HasMore())
        lines.push_back(reader.ReadLine());
    // Reading past the end must give an empty line, and this is checked for each file, including
    // missing ones.
    EXPECT_EQ(reader.ReadLine(), u"");
    return lines;
}

class FileReaderTest : public ::testing::Test {
protected:
    std::vector<std::u16string> Read(const std::string& bytes)
    {
        // The same name is reused on each call; ReadAll has destroyed its reader by the time the
        // next write comes.
        folder.Write("f.ini", bytes);
        return ReadAll(folder.SystemPath() + u"\\f.ini");
    }
    test::TempFolder folder;
};

using Lines = std::vector<std::u16string>;

TEST_F(FileReaderTest, Utf16FilesOfEitherOrderGiveTheSameLinesWithoutBreaks)
{
    for (bool bigEndian : { false, true }) {
        EXPECT_EQ(Read(Utf16(u"a\r\nb", bigEndian)), (Lines { u"a", u"b" })) << bigEndian;
        EXPECT_EQ(Read(Utf16(u"\u00e9t\u00e9=\u20ac\r\n", bigEndian)), (Lines { u"\u00e9t\u00e9=\u20ac" })) << bigEndian;
    }
}

TEST_F(FileReaderTest, Utf16BreakPairsCountAsOneBreak)
{
    // Any two break characters in a row form one break, even two equal ones, so "a\n\nb" has no
    // empty line between. Only a second pair gives one, as in "a\r\n\r\nb".
    struct Case {
        std::u16string text;
        Lines lines;
    } cases[] = {
        { u"a\n\nb", { u"a", u"b" } },
        { u"a\r\rb", { u"a", u"b" } },
        { u"a\n\rb", { u"a", u"b" } },
        { u"a\r\n\r\nb", { u"a", u"", u"b" } },
        { u"a\rb\nc", { u"a", u"b", u"c" } },
        { u"", {} },
        { u"last", { u"last" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Utf16(c.text, false)), c.lines);
}

TEST_F(FileReaderTest, Utf16BreakPairSplitAcrossTwoReadsStaysOneBreak)
{
    // With the two-byte mark taken off, 4095 letters and the \r fill 4096 units, or 8192 bytes. A
    // reader taking blocks of that size finds the \r at the end of one and the \n at the start of
    // the next.
    std::u16string text(4095, u'x');
    text += u"\r\nnext";
    Lines lines = Read(Utf16(text, false));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 4095u);
    EXPECT_EQ(lines[1], u"next");
}

TEST_F(FileReaderTest, Utf16OddTrailingByteIsDropped)
{
    EXPECT_EQ(Read(Utf16(u"ab", false) + "\x41"), (Lines { u"ab" }));
}

TEST_F(FileReaderTest, EightBitLinesKeepTheirLineFeedAndComeBackWhole)
{
    std::string longLine(10000, 'k');
    // The "\r\n" shrinks to "\n", and the last line has no line feed because the file has none
    // there.
    EXPECT_EQ(Read("a=1\r\nb=2\nc=3"), (Lines { u"a=1\n", u"b=2\n", u"c=3" }));
    Lines lines = Read(std::string(400, 'x') + "\n" + longLine + "\nend");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::u16string(400, u'x') + u"\n");
    EXPECT_EQ(lines[1], std::u16string(10000, u'k') + u"\n");
    EXPECT_EQ(lines[2], u"end");
}

TEST_F(FileReaderTest, EightBitLinesAreUtf8WhenValidElseWindows1252)
{
    EXPECT_EQ(Read("caf\xC3\xA9\n"), (Lines { u"caf\u00e9\n" }));
    // 0xE9 followed by a space is not valid UTF-8, so the line is read as Windows-1252, where 0x80
    // is the euro sign.
    EXPECT_EQ(Read("caf\xE9 \x80\n"), (Lines { u"caf\u00e9 \u20ac\n" }));
}

TEST_F(FileReaderTest, AUtf8ByteOrderMarkIsSkipped)
{
    EXPECT_EQ(Read("\xEF\xBB\xBFk=v\n"), (Lines { u"k=v\n" }));
    // The literal is split because "c", "a" and "f" are hex digits and would otherwise join the
    // \xBF escape.
    EXPECT_EQ(Read("\xEF\xBB\xBF" "caf\xC3\xA9\n"), (Lines { u"caf\u00e9\n" }));
    EXPECT_EQ(Read("\xEF\xBB\xBF"), Lines {});
    // Only a whole mark at the very start is one.
    EXPECT_EQ(Read("\xEF\xBBx\n"), (Lines { u"\u00ef\u00bbx\n" }));
    // Two bytes of the mark are neither a mark nor valid UTF-8, so both come back as Windows-1252
    // letters.
    EXPECT_EQ(Read("\xEF\xBB"), (Lines { u"\u00ef\u00bb" }));
    EXPECT_EQ(Read("k=v\n\xEF\xBB\xBFx\n"), (Lines { u"k=v\n", u"\ufeffx\n" }));
}

TEST_F(FileReaderTest, NulBytesAndALoneCarriageReturnStayInTheLine)
{
    // The explicit length of 6 carries the text past its NUL on both sides of the comparison.
    EXPECT_EQ(Read(std::string("a\0b\rc\n", 6)), (Lines { std::u16string(u"a\0b\rc\n", 6) }));
}

TEST_F(FileReaderTest, ShortFilesWithoutPrefixAreEightBit)
{
    EXPECT_EQ(Read("x"), (Lines { u"x" }));
    // Half of a UTF-16 mark is no mark, so the byte is an ordinary Windows-1252 letter.
    EXPECT_EQ(Read("\xFF"), (Lines { u"\u00ff" }));
    EXPECT_EQ(Read(""), Lines {});
}

TEST_F(FileReaderTest, AMissingFileOrAFolderHasNoLines)
{
    EXPECT_EQ(ReadAll(folder.SystemPath() + u"\\missing.ini"), Lines {});
    EXPECT_EQ(ReadAll(folder.SystemPath()), Lines {});
}

TEST_F(FileReaderTest, ANameWithoutBackslashIsReadFromTheProgramFolder)
{
    test::ScopedProgramFolder home(folder.Path());
    folder.Write("plain.ini", "k=v\n");
    folder.Write("sub/x.ini", "inside\n");
    EXPECT_EQ(ReadAll(u"plain.ini"), (Lines { u"k=v\n" }));
    // A name with a backslash anywhere is used as it stands, not placed in the program folder.
    EXPECT_EQ(ReadAll(u"sub\\x.ini"), Lines {});
}

}
}
