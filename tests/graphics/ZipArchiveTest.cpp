/*
 * Checks how zip archives are opened, listed and extracted through a handle, and how ZipSource
 * seeks and reads, using real files in a temporary folder. An archive test writes its input with
 * WriteZip or a ZipWriter, opens it, then compares the listed entries and extracted bytes with
 * what was put in. Where a test needs bytes the writer is not asked for, it reads the finished
 * archive back, changes it and writes it again. A handle remembers how far the current member has
 * been read, so the order of Extract calls on one handle matters. The ZipSource tests work on the
 * stream directly, with an ordinary file and with a pipe.
 */
#include "graphics/ZipArchive.h"
#include "graphics/ZipSource.h"
#include "platform/files/FileSystem.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace nimbrel {
namespace {

class ZipArchiveTest : public ::testing::Test {
protected:
    // The folder is known by two spellings: this one, joined with a backslash for ZipOpenArchive,
    // and folder.Path() with a slash for the writers. Both must name the same file, or a test
    // opens something other than what it wrote.
    std::u16string Path(const std::string& name) const { return folder.SystemPath() + u"\\" + FromLinuxPath(name); }

    // Checks with EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    // A failure is therefore recorded but the handle still comes back, possibly null. Two archives
    // in one test need different names, since the name picks the file.
    std::unique_ptr<ZipHandle> Make(const std::vector<std::pair<std::string, std::string>>& members, const std::string& name = "t.zip")
    {
        EXPECT_TRUE(test::WriteZip(folder.Path() + "/" + name, members));
        auto handle = ZipOpenArchive(Path(name));
        EXPECT_TRUE(handle);
        return handle;
    }

    // Works in two calls: the first returns the number of entries in the index field of a single
    // ZipEntryInfo, the second fills a vector of exactly that size.
    std::vector<ZipEntryInfo> List(ZipHandle* handle)
    {
        ZipEntryInfo count;
        EXPECT_EQ(ZipGetEntryCount(handle, count), ZipResult::Ok);
        std::vector<ZipEntryInfo> entries(static_cast<size_t>(count.index));
        // An empty vector may give a null data pointer, so an archive without entries skips the
        // second call.
        if (!entries.empty()) {
            EXPECT_EQ(ZipGetAllEntries(handle, entries.data(), count.index), ZipResult::Ok);
        }
        return entries;
    }

    // Extracts a member with a buffer of its listed size.
    std::pair<ZipResult, std::string> Extract(ZipHandle* handle, int index, size_t size)
    {
        // The returned string keeps the full buffer size even when fewer bytes were extracted, so
        // a caller expecting a short read must compare just the front of it.
        std::string buffer(size, '\0');
        ZipResult result = ZipExtractEntry(handle, index, buffer.data(), buffer.size());
        return { result, buffer };
    }

    // Being a fixture member, it outlives the handles that are local to a test body.
    test::TempFolder folder;
};

TEST_F(ZipArchiveTest, ListsEveryEntryWithItsSizesInArchiveOrder)
{
    // One repeated character compresses extremely well, which is what makes the bound of 1000
    // compressed bytes hold for 100000 bytes of content.
    std::string big(100000, 'z');
    auto handle = Make({ { "settings.ini", "a=1\r\n" }, { "img/bg.png", big }, { "empty.txt", "" } });
    auto entries = List(handle.get());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].index, 0);
    EXPECT_EQ(entries[0].name, u"settings.ini");
    EXPECT_EQ(entries[0].uncompressedSize, 5);
    EXPECT_EQ(entries[1].name, u"img/bg.png");
    EXPECT_EQ(entries[1].uncompressedSize, 100000);
    EXPECT_LT(entries[1].compressedSize, 1000);
    EXPECT_EQ(entries[2].index, 2);
    EXPECT_EQ(entries[2].uncompressedSize, 0);
    // Closing takes the handle over, so it has to be moved in and is not usable afterwards.
    EXPECT_EQ(ZipCloseArchive(std::move(handle)), ZipResult::Ok);
}

TEST_F(ZipArchiveTest, ExtractingAWholeMemberGivesOkAgainAndAgain)
{
    auto handle = Make({ { "a.ini", "alpha" }, { "b.ini", std::string(70000, 'b') }, { "empty", "" } });
    // From the second round on, extraction has to go back from the last member to the first on the
    // same handle.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Extract(handle.get(), 0, 5), std::make_pair(ZipResult::Ok, std::string("alpha"))) << round;
        EXPECT_EQ(Extract(handle.get(), 1, 70000), std::make_pair(ZipResult::Ok, std::string(70000, 'b'))) << round;
        EXPECT_EQ(Extract(handle.get(), 2, 0).first, ZipResult::Ok) << round;
    }
}

TEST_F(ZipArchiveTest, ASmallBufferGivesMoreDataAndTheNextCallContinues)
{
    // Ten bytes read four at a time come as 4, 4 and 2. The first two calls leave data behind and
    // give MoreData; the third reaches the end and gives Ok.
    auto handle = Make({ { "a.ini", "0123456789" }, { "b.ini", "other" } });
    EXPECT_EQ(Extract(handle.get(), 0, 4), std::make_pair(ZipResult::MoreData, std::string("0123")));
    EXPECT_EQ(Extract(handle.get(), 0, 4), std::make_pair(ZipResult::MoreData, std::string("4567")));
    auto last = Extract(handle.get(), 0, 4);
    EXPECT_EQ(last.first, ZipResult::Ok);
    // Two bytes were left for a buffer of four, so the rest of the buffer is not compared.
    EXPECT_EQ(last.second.substr(0, 2), "89");
    // Another index in between starts the first one afresh.
    EXPECT_EQ(Extract(handle.get(), 0, 4).first, ZipResult::MoreData);
    EXPECT_EQ(Extract(handle.get(), 1, 5), std::make_pair(ZipResult::Ok, std::string("other")));
    // Had the earlier four-byte read been continued, this would begin at "4" instead of "0".
    EXPECT_EQ(Extract(handle.get(), 0, 10), std::make_pair(ZipResult::Ok, std::string("0123456789")));
}

TEST_F(ZipArchiveTest, ReverseAndRandomOrderExtractionFindsTheRightMembers)
{
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 0; i < 40; ++i)
        members.push_back({ "m" + std::to_string(i), "content " + std::to_string(i) });
    auto handle = Make(members);
    // Each member holds its own number, so landing on a wrong one shows in the text. Sizes vary
    // too: 9 bytes up to member 9, 10 bytes from there on.
    for (int i = 39; i >= 0; --i) {
        auto expected = "content " + std::to_string(i);
        EXPECT_EQ(Extract(handle.get(), i, expected.size()), std::make_pair(ZipResult::Ok, expected));
    }
}

TEST_F(ZipArchiveTest, BadHandlesAndIndicesAreRefused)
{
    // With a single member, index 0 is the one valid index and 1 is the first past the end.
    auto handle = Make({ { "a", "x" } });
    char byte = 0;
    EXPECT_EQ(ZipExtractEntry(handle.get(), 1, &byte, 1), ZipResult::BadArgument);
    EXPECT_EQ(ZipExtractEntry(handle.get(), -1, &byte, 1), ZipResult::BadArgument);
    EXPECT_EQ(ZipExtractEntry(handle.get(), INT32_MIN, &byte, 1), ZipResult::BadArgument);
    EXPECT_EQ(ZipExtractEntry(handle.get(), 0, nullptr, 1), ZipResult::BadArgument);
    EXPECT_EQ(ZipExtractEntry(nullptr, 0, &byte, 1), ZipResult::BadArgument);
    ZipEntryInfo info;
    // Preset to a value the call would not give, so the zero checked below proves that a refused
    // call still resets the count.
    info.index = 77;
    EXPECT_EQ(ZipGetEntryCount(nullptr, info), ZipResult::BadArgument);
    EXPECT_EQ(info.index, 0);
    EXPECT_EQ(ZipCloseArchive(nullptr), ZipResult::BadArgument);
    // Changing the kind makes the same live handle count as a foreign one, which is told apart
    // from a null handle by its own result code.
    handle->kind = 2;
    EXPECT_EQ(ZipExtractEntry(handle.get(), 0, &byte, 1), ZipResult::WrongHandle);
    EXPECT_EQ(ZipGetEntryCount(handle.get(), info), ZipResult::WrongHandle);
    EXPECT_EQ(ZipGetAllEntries(handle.get(), &info, 1), ZipResult::WrongHandle);
    // With the kind put back, extraction works again, so the refusals did not disturb the handle.
    handle->kind = 1;
    EXPECT_EQ(ZipExtractEntry(handle.get(), 0, &byte, 1), ZipResult::Ok);
}

TEST_F(ZipArchiveTest, MissingDamagedAndForeignFilesDoNotOpen)
{
    EXPECT_FALSE(ZipOpenArchive(Path("missing.zip")));
    folder.Write("text.zip", "this is no zip archive at all");
    EXPECT_FALSE(ZipOpenArchive(Path("text.zip")));
    folder.Write("empty.zip", "");
    EXPECT_FALSE(ZipOpenArchive(Path("empty.zip")));
    // The path of a folder must fail to open just like an unsuitable file.
    EXPECT_FALSE(ZipOpenArchive(folder.SystemPath()));

    ASSERT_TRUE(test::WriteZip(folder.Path() + "/whole.zip", { { "a.ini", std::string(5000, 'a') } }));
    std::string whole = folder.Read("whole.zip");
    // The zip format keeps its directory of members at the end of the file, so losing even the
    // last 10 bytes must stop the archive from opening, although the member data is still there.
    for (size_t cut : { size_t(10), whole.size() / 2, whole.size() - 10 }) {
        folder.Write("cut.zip", whole.substr(0, cut));
        EXPECT_FALSE(ZipOpenArchive(Path("cut.zip"))) << cut;
    }
}

TEST_F(ZipArchiveTest, AnEmptyArchiveCountsNoEntries)
{
    auto handle = Make({});
    ZipEntryInfo info;
    EXPECT_EQ(ZipGetEntryCount(handle.get(), info), ZipResult::Ok);
    EXPECT_EQ(info.index, 0);
    EXPECT_EQ(ZipExtractEntry(handle.get(), 0, nullptr, 0), ZipResult::BadArgument);
}

TEST_F(ZipArchiveTest, ElementsWithoutAnEntryAreMarkedUnfilled)
{
    auto handle = Make({ { "a", "x" } });
    std::vector<ZipEntryInfo> entries(3);
    // Old contents in an element past the last entry must be cleared, the name as well as the
    // index, so a reused array cannot show entries from an earlier listing.
    entries[2].name = u"stale";
    entries[2].index = 9;
    EXPECT_EQ(ZipGetAllEntries(handle.get(), entries.data(), 3), ZipResult::Ok);
    EXPECT_EQ(entries[0].index, 0);
    EXPECT_EQ(entries[1].index, -1);
    EXPECT_EQ(entries[2].index, -1);
    EXPECT_TRUE(entries[2].name.empty());
}

TEST_F(ZipArchiveTest, NamesLoseDrivesLeadingSeparatorsAndParentParts)
{
    // In the first case the drive goes, then the part up to and including the parent step, leaving
    // img\a.png. The separators that remain keep their kind. A valid two-byte UTF-8 sequence
    // becomes one character, and a byte that is not valid UTF-8 becomes U+FFFD.
    struct Case {
        std::string stored;
        std::u16string listed;
    } cases[] = {
        { "C:\\themes\\..\\img\\a.png", u"img\\a.png" },
        { "/x/../y.ini", u"y.ini" },
        { "\\\\b.png", u"b.png" },
        { "x/../../y.ini", u"../y.ini" },
        { "a/b/c.ini", u"a/b/c.ini" },
        { "caf\xC3\xA9.png", u"caf\u00e9.png" },
        { "bad\xFF.png", u"bad\uFFFD.png" },
    };
    std::vector<std::pair<std::string, std::string>> members;
    for (const auto& c : cases)
        members.push_back({ c.stored, "x" });
    auto handle = Make(members);
    auto entries = List(handle.get());
    // Fatal on purpose: the loop below uses one index for both lists and relies on archive order
    // and equal lengths.
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].name, cases[i].listed) << cases[i].stored;
}

TEST_F(ZipArchiveTest, LongNamesAreCutAtTheNameLimit)
{
    auto handle = Make({ { std::string(300, 'n'), "x" } });
    auto entries = List(handle.get());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, std::u16string(ZipMaxNameLength, u'n'));
}

TEST_F(ZipArchiveTest, AttributesFollowTheHostThatMadeTheArchive)
{
    test::ZipWriter writer(folder.Path() + "/attr.zip");
    test::ZipMemberOptions dosReadOnlyHidden;
    // These are the DOS attribute bits for read-only, hidden and archive, and they come through
    // unchanged.
    dosReadOnlyHidden.externalAttributes = 0x01 | 0x02 | 0x20;
    test::ZipMemberOptions unixReadOnly;
    unixReadOnly.hostSystem = 3;
    // For a Unix host, which the zip format numbers 3, the file mode sits in the upper 16 bits.
    // Mode 0444 has no write permission and so lists as read-only; 0755 below lets the owner write
    // and does not.
    unixReadOnly.externalAttributes = 0100444u << 16;
    test::ZipMemberOptions unixWritableFolder;
    unixWritableFolder.hostSystem = 3;
    unixWritableFolder.externalAttributes = (040755u << 16) | (1u << 30);
    writer.Add("dos", "x", dosReadOnlyHidden).Add("ro", "x", unixReadOnly).Add("dir/", "", unixWritableFolder);
    ASSERT_TRUE(writer.Close());
    auto handle = ZipOpenArchive(Path("attr.zip"));
    ASSERT_TRUE(handle);
    auto entries = List(handle.get());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].attributes, uint32_t(ZipAttributeReadOnly | ZipAttributeHidden | ZipAttributeArchive));
    EXPECT_EQ(entries[1].attributes, uint32_t(ZipAttributeReadOnly | ZipAttributeArchive));
    EXPECT_EQ(entries[2].attributes, uint32_t(ZipAttributeDirectory | ZipAttributeArchive));
}

TEST_F(ZipArchiveTest, TimesAreTheLocalDosTimeTakenToUtc)
{
    const char* previous = std::getenv("TZ");
    // Copied before setenv, because changing the variable may invalidate the pointer getenv
    // returned. The pointer itself is later tested only for null, to tell an unset variable from
    // an empty one.
    std::string saved = previous ? previous : "";
    // A complete POSIX rule: five hours behind UTC, with daylight time from the second Sunday in
    // March to the first Sunday in November. January is thus in winter time, and 12:30 local is
    // 17:30 UTC.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    // Makes the C library take up the changed variable.
    tzset();
    auto handle = Make({ { "a", "x" } });
    auto entries = List(handle.get());
    ASSERT_EQ(entries.size(), 1u);
    // The writer's default: 2 January 2026, 12:30:10 local, which is 17:30:10 UTC in winter.
    auto expected = SystemTimeToFileTime({ 2026, 1, 2, 17, 30, 10, 0 });
    // One stored DOS time serves for all three fields. It counts in steps of two seconds, so the
    // even 10 seconds survive exactly.
    EXPECT_EQ(entries[0].writeTime, expected);
    EXPECT_EQ(entries[0].accessTime, expected);
    EXPECT_EQ(entries[0].creationTime, expected);
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(ZipArchiveTest, AChecksumErrorGivesInflateErrorEveryTime)
{
    test::ZipWriter writer(folder.Path() + "/crc.zip");
    test::ZipMemberOptions wrongCrc;
    wrongCrc.claimedCrc = 0x12345678;
    writer.Add("good", "fine").Add("bad", "damaged content", wrongCrc);
    ASSERT_TRUE(writer.Close());
    auto handle = ZipOpenArchive(Path("crc.zip"));
    ASSERT_TRUE(handle);
    for (int round = 0; round < 2; ++round) {
        // 15 is the full length of the content, so the read reaches the end of the member, where
        // the checksum can be judged.
        EXPECT_EQ(Extract(handle.get(), 1, 15).first, ZipResult::InflateError) << round;
        // A good member read between the two failures shows that the error belongs to the member
        // and does not stick to the handle.
        EXPECT_EQ(Extract(handle.get(), 0, 4), std::make_pair(ZipResult::Ok, std::string("fine"))) << round;
    }
}

TEST_F(ZipArchiveTest, ImplausibleSizesAreRefusedBeforeAnythingIsAllocated)
{
    test::ZipWriter writer(folder.Path() + "/sizes.zip");
    test::ZipMemberOptions bomb;
    // Still positive as a signed 32-bit number, but far beyond what a few compressed bytes can
    // expand to. The next size, 0x90000000, would be negative when signed, and the third claims
    // 100 bytes for a stored member of 4.
    bomb.claimedUncompressedSize = 0x7FFFFFF0u;
    test::ZipMemberOptions negative;
    negative.claimedUncompressedSize = 0x90000000u;
    test::ZipMemberOptions storedTooLong;
    storedTooLong.compress = false;
    storedTooLong.claimedUncompressedSize = 100;
    writer.Add("bomb", "tiny", bomb).Add("negative", "tiny", negative).Add("stored", "tiny", storedTooLong).Add("fine", "ok");
    ASSERT_TRUE(writer.Close());
    auto handle = ZipOpenArchive(Path("sizes.zip"));
    ASSERT_TRUE(handle);
    auto entries = List(handle.get());
    ASSERT_EQ(entries.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        // A refused entry keeps its slot with index -1, so the members after it are not renumbered
        // and "fine" stays at index 3.
        EXPECT_EQ(entries[static_cast<size_t>(i)].index, -1) << i;
        EXPECT_EQ(Extract(handle.get(), i, 4).first, ZipResult::InflateError) << i;
    }
    EXPECT_EQ(entries[3].index, 3);
    EXPECT_EQ(Extract(handle.get(), 3, 2), std::make_pair(ZipResult::Ok, std::string("ok")));
}

TEST_F(ZipArchiveTest, AnEncryptedMemberGivesBadPassword)
{
    test::ZipWriter writer(folder.Path() + "/secret.zip");
    test::ZipMemberOptions encrypted;
    encrypted.password = "secret";
    writer.Add("locked", "hidden text", encrypted).Add("open", "plain");
    ASSERT_TRUE(writer.Close());
    auto handle = ZipOpenArchive(Path("secret.zip"));
    ASSERT_TRUE(handle);
    EXPECT_EQ(Extract(handle.get(), 0, 11).first, ZipResult::BadPassword);
    // One locked member does not keep the others in the same archive from being read.
    EXPECT_EQ(Extract(handle.get(), 1, 5), std::make_pair(ZipResult::Ok, std::string("plain")));
}

TEST_F(ZipArchiveTest, DamagedMemberDataGivesInflateErrorNotACrash)
{
    ASSERT_TRUE(test::WriteZip(folder.Path() + "/d.zip", { { "a.ini", std::string(20000, 'q') + "tail" }, { "b.ini", "bee" } }));
    std::string bytes = folder.Read("d.zip");
    // Overwrite the middle of the first member's compressed data.
    size_t dataStart = 30 + 5;
    // The data starts after a 30-byte local header and the 5-byte name "a.ini", at offset 35. The
    // first four data bytes stay, and at most 36 bytes from offset 39 are changed, fewer if the
    // file ends sooner.
    for (size_t i = dataStart + 4; i < dataStart + 40 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5 ^ i);
    folder.Write("d.zip", bytes);
    auto handle = ZipOpenArchive(Path("d.zip"));
    ASSERT_TRUE(handle);
    EXPECT_EQ(Extract(handle.get(), 0, 20004).first, ZipResult::InflateError);
    EXPECT_EQ(Extract(handle.get(), 1, 3), std::make_pair(ZipResult::Ok, std::string("bee")));
}

TEST_F(ZipArchiveTest, NamesAreDecodedByTheirStoredLength)
{
    ASSERT_TRUE(test::WriteZip(folder.Path() + "/nul.zip", { { "a#b.ini", "x" } }));
    std::string bytes = folder.Read("nul.zip");
    // The zip format stores a name twice, beside the data and in the directory at the end, so the
    // loop replaces the "#" in each copy. The length stays the same, which keeps the offsets in
    // the archive valid.
    for (size_t at = bytes.find("a#b"); at != std::string::npos; at = bytes.find("a#b", at + 1))
        bytes[at + 1] = '\0';
    folder.Write("nul.zip", bytes);
    auto handle = ZipOpenArchive(Path("nul.zip"));
    ASSERT_TRUE(handle);
    auto entries = List(handle.get());
    ASSERT_EQ(entries.size(), 1u);
    // The length 7 is given explicitly because a string built from the bare literal would stop at
    // the embedded null.
    EXPECT_EQ(entries[0].name, std::u16string(u"a\0b.ini", 7));
}

TEST_F(ZipArchiveTest, EntriesPastTheCountLimitAreIgnored)
{
    test::ZipWriter writer(folder.Path() + "/many.zip");
    test::ZipMemberOptions stored;
    stored.compress = false;
    for (int i = 0; i < ZipMaxEntries + 2; ++i)
        writer.Add(std::to_string(i), "", stored);
    ASSERT_TRUE(writer.Close());
    auto handle = ZipOpenArchive(Path("many.zip"));
    ASSERT_TRUE(handle);
    ZipEntryInfo count;
    ASSERT_EQ(ZipGetEntryCount(handle.get(), count), ZipResult::Ok);
    EXPECT_EQ(count.index, ZipMaxEntries);
    char byte;
    // The last index within the limit works, while the next is refused although the file does hold
    // that member. The members are empty, so a buffer size of zero is enough for Ok.
    EXPECT_EQ(ZipExtractEntry(handle.get(), ZipMaxEntries - 1, &byte, 0), ZipResult::Ok);
    EXPECT_EQ(ZipExtractEntry(handle.get(), ZipMaxEntries, &byte, 0), ZipResult::BadArgument);
}

TEST(ZipSource, SeekFailuresAndUnseekableFilesAreReported)
{
    test::TempFolder folder;
    folder.Write("f.bin", "0123456789");
    std::unique_ptr<ZipSource> source(ZipSource::Open(folder.SystemPath() + u"\\f.bin"));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Size(), 10);
    // The second argument is the starting point: 0 for the beginning, 1 for the current position,
    // 2 for the end. A successful seek returns 0 and a failed one a nonzero code.
    EXPECT_EQ(source->Seek(4, 0), 0);
    EXPECT_EQ(source->Tell(), 4);
    char two[2];
    // Read takes an item size and a count and returns whole items, so two bytes read as one item
    // give 1.
    EXPECT_EQ(source->Read(two, 2, 1), 1u);
    EXPECT_EQ(std::string(two, 2), "45");
    EXPECT_EQ(source->Seek(-2, 1), 0);
    EXPECT_EQ(source->Tell(), 4);
    // Three back from the end of ten bytes is position 7, which the two failing seeks below must
    // leave alone.
    EXPECT_EQ(source->Seek(-3, 2), 0);
    EXPECT_EQ(source->Tell(), 7);
    EXPECT_EQ(source->Seek(-100, 0), 22);
    EXPECT_EQ(source->Seek(0, 3), 19);
    EXPECT_EQ(source->Tell(), 7) << "a failed seek leaves the position";
    char four[4];
    EXPECT_EQ(source->Read(four, 4, 1), 0u) << "only whole items count: three bytes are left";
    EXPECT_FALSE(source->HasError());

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    // With the writing end closed, the reader meets the end of the data after three bytes instead
    // of waiting for more.
    close(fds[1]);
    ZipSource piped(fdopen(fds[0], "rb"), true);
    EXPECT_EQ(piped.Seek(0, 0), 29);
    EXPECT_EQ(piped.Tell(), 0);
    EXPECT_EQ(piped.Size(), -1);
    char three[3];
    // A pipe that can neither seek nor tell its size can still be read from front to back.
    EXPECT_EQ(piped.Read(three, 1, 3), 3u);
}

TEST(ZipSource, APositionAtOpenTimeIsTheOrigin)
{
    test::TempFolder folder;
    folder.Write("f.bin", "headerPK-data");
    std::FILE* file = std::fopen((folder.Path() + "/f.bin").c_str(), "rb");
    ASSERT_TRUE(file);
    // Skips the six bytes of "header", so position 0 is the "P", position 2 is the "-", and the
    // size counts the remaining 7 of 13 bytes.
    std::fseek(file, 6, SEEK_SET);
    ZipSource source(file, true);
    EXPECT_EQ(source.Tell(), 0);
    EXPECT_EQ(source.Seek(2, 0), 0);
    char c;
    EXPECT_EQ(source.Read(&c, 1, 1), 1u);
    EXPECT_EQ(c, '-');
    EXPECT_EQ(source.Size(), 7);
}

}
}
