/*
 * Checks the file functions that take paths in system form, with backslashes and UTF-16, and work
 * on the host's own files, and the conversions between text encodings. Each test builds a small
 * tree in a temporary folder through host paths, then asks for it in system form, so the path
 * mapping takes part in nearly every call. The trees rely on a host file system that tells upper
 * from lower case.
 */
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nimbrel {
namespace {

TEST(FileSystem, ProgramFolderComesFromTheEnvironmentInSystemForm)
{
    test::TempFolder folder;
    test::ScopedProgramFolder home(folder.Path());
    EXPECT_EQ(ProgramFolder(), folder.SystemPath());
    EXPECT_EQ(StorageCardFolder(), folder.SystemPath() + u"\\Storage Card");
}

TEST(FileSystem, NamesDifferingOnlyInCaseFallBackToTheUniqueMatch)
{
    test::TempFolder folder;
    folder.Write("Themes/Dream.ZIP", "x");
    // Both the folder and the file differ in case, so the fallback has to work at every level of
    // the path.
    std::u16string wanted = folder.SystemPath() + u"\\themes\\dream.zip";
    EXPECT_TRUE(FileExists(wanted));
    EXPECT_EQ(MapPath(wanted), folder.Path() + "/Themes/Dream.ZIP");
}

TEST(FileSystem, AMissingNameMapsToTheSamePathWhereverItsFolderStands)
{
    test::TempFolder folder;
    folder.Write("Themes/Dream.ZIP", "x");
    folder.Write("Plain/file.ini", "x");
    const std::string root = folder.Path();
    struct Case {
        std::string wanted;
        std::string mapped;
    };
    // A path that is found comes back rebuilt with the real names, which also drops the doubled
    // slash. One that is not found comes back exactly as given, doubled slash included, so a new
    // file can be created under the name asked for. A file standing where a folder is needed
    // counts as not found.
    const Case cases[] = {
        { root + "/Themes/dream.zip", root + "/Themes/Dream.ZIP" },
        { root + "//Themes/./dream.zip", root + "/Themes/./Dream.ZIP" },
        { root + "/themes/dream.zip", root + "/Themes/Dream.ZIP" },
        { root + "/Themes/new.zip", root + "/Themes/new.zip" },
        { root + "//Themes/new.zip", root + "//Themes/new.zip" },
        { root + "/Plain/file.ini/x", root + "/Plain/file.ini/x" },
        { root + "/Missing/dream.zip", root + "/Missing/dream.zip" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(MapPath(FromUtf8(test.wanted)), test.mapped) << test.wanted;
}

TEST(FileSystem, AnAmbiguousCaseMatchIsNotGuessed)
{
    test::TempFolder folder;
    // These are two separate files, and "A.ini" matches both without regard to case but neither
    // exactly, so it counts as missing.
    folder.Write("a.ini", "1");
    folder.Write("A.INI", "2");
    EXPECT_FALSE(FileExists(folder.SystemPath() + u"\\A.ini"));
}

TEST(FileSystem, AtomicWriteReplacesTheFileAndFailureKeepsTheOldOne)
{
    test::TempFolder folder;
    folder.Write("user.ini", "old");
    EXPECT_TRUE(WriteFileAtomically(folder.SystemPath() + u"\\user.ini", "new"));
    EXPECT_EQ(folder.Read("user.ini"), "new");
    // The target folder does not exist, so the write reports failure and the file next to it keeps
    // its content.
    EXPECT_FALSE(WriteFileAtomically(folder.SystemPath() + u"\\missing\\user.ini", "x"));
    EXPECT_EQ(folder.Read("user.ini"), "new");
}

TEST(FileSystem, ListingGivesRegularFilesByTheirEndingWithoutRegardToCaseSkippingNamesThatAreNoUtf8)
{
    test::TempFolder folder;
    // "zip" lacks the dot and so does not end in ".zip", and the bytes FF FE cannot occur in
    // UTF-8.
    for (const char* name : { "b.zip", "A.ZIP", "a2.zip", "c.Zip", "notes.txt", "zip", "\xC3\xA9t\xC3\xA9.zip", "\xFF\xFE.zip" })
        folder.Write(name, "");
    // A folder with the right ending must stay out of the list.
    std::filesystem::create_directory(folder.Path() + "/folder.zip");
    const std::vector<std::u16string> expected { u"A.ZIP", u"a2.zip", u"b.zip", u"c.Zip", u"\u00E9t\u00E9.zip" };
    // Sorted as the names' code units: upper case before lower case.
    EXPECT_EQ(ListFiles(folder.SystemPath(), u".zip"), expected);
    EXPECT_EQ(ListFiles(folder.SystemPath(), u".txt"), std::vector<std::u16string> { u"notes.txt" });
    EXPECT_TRUE(ListFiles(folder.SystemPath() + u"\\missing", u".zip").empty());
}

TEST(TextEncoding, EightBitTextIsUtf8WhenValidOtherwiseWindows1252)
{
    // Byte 80 cannot start a UTF-8 sequence and is the euro sign in Windows-1252. E4 B8 is a
    // three-byte sequence cut short, so it is read as two single characters.
    struct Case { std::string bytes; std::u16string text; } cases[] = {
        { "plain", u"plain" },
        { "caf\xC3\xA9", u"caf\u00E9" },
        { "caf\xE9", u"caf\u00E9" },
        { "\x80uro", u"\u20ACuro" },
        { "", u"" },
        // One malformed sequence anywhere makes the whole text Windows-1252.
        { "\xC3\xA9t\xE9", u"\u00C3\u00A9t\u00E9" },
        { "\xF0\x9F\x98\x80 \xE4\xB8\xAD", u"\U0001F600 \u4E2D" },
        { "\xE4\xB8", u"\u00E4\u00B8" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromEightBit(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(ToUtf8(u"\U0001F600x"), "\xF0\x9F\x98\x80x");
    // An unpaired surrogate has no UTF-8 form, so the replacement character U+FFFD is written in
    // its place.
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}
}
