/*
 * Checks named shared memory blocks and the record layout stored in them. The block tests create,
 * open and remove blocks under a name that carries the process id, and look at the same blocks
 * through POSIX calls where size or permissions matter. A block outlives the objects that map it,
 * and which block a name means depends on the current program folder, so cleanup has to run under
 * the folder that was current at creation. The record tests need no shared memory: they write and
 * read plain byte buffers of the same size.
 */
#include "platform/ipc/SharedMemory.h"
#include "platform/ipc/SmsBufferRecord.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {
namespace {

// A block name of this test process, removed again when the test ends.
class SharedMemoryTest : public ::testing::Test {
protected:
    // Removing first as well as last clears a block left by an earlier process that had the same
    // id and did not finish.
    SharedMemoryTest() : m_name("SmsBuffer-test-" + std::to_string(getpid())) { SharedMemory::Remove(m_name); }
    ~SharedMemoryTest() override { SharedMemory::Remove(m_name); }

    // Where Linux shows POSIX shared memory as files; SystemName supplies the leading slash.
    std::string SystemPath() const { return "/dev/shm" + SharedMemory::SystemName(m_name); }

    std::string m_name;
};

TEST_F(SharedMemoryTest, ACreatedBlockIsZeroedPrivateToTheUserAndSharedWithItsOpeners)
{
    auto created = SharedMemory::Create(m_name, SmsBufferSize);
    ASSERT_TRUE(created);
    ASSERT_EQ(created->Size(), SmsBufferSize);
    // ASSERT stops at the first wrong byte instead of reporting every one.
    for (size_t i = 0; i < created->Size(); ++i)
        ASSERT_EQ(created->Data()[i], 0) << i;
    struct stat info;
    ASSERT_EQ(stat(SystemPath().c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto opened = SharedMemory::Open(m_name, SmsBufferSize);
    ASSERT_TRUE(opened);
    opened->Data()[700] = 42;
    EXPECT_EQ(created->Data()[700], 42);

    // Creating again opens the same block, as the phone's named mappings do.
    auto again = SharedMemory::Create(m_name, SmsBufferSize);
    ASSERT_TRUE(again);
    // The 42 is still there, so Create on an existing name does not zero the block again.
    EXPECT_EQ(again->Data()[700], 42);
}

TEST_F(SharedMemoryTest, OpeningNeedsAnExistingBlockOfAtLeastTheSize)
{
    EXPECT_FALSE(SharedMemory::Open(m_name, 16));
    // The returned object is gone at the end of this statement, yet the Open of 16 bytes below
    // succeeds: the block stays until Remove.
    ASSERT_TRUE(SharedMemory::Create(m_name, 16));
    EXPECT_FALSE(SharedMemory::Open(m_name, 4096)) << "mapping past the end would fault on use";
    EXPECT_TRUE(SharedMemory::Open(m_name, 16));
    EXPECT_TRUE(SharedMemory::Remove(m_name));
    EXPECT_FALSE(SharedMemory::Open(m_name, 16));
}

TEST_F(SharedMemoryTest, ABlockOthersCanReachIsNeverUsed)
{
    // O_EXCL makes the call fail if the name exists, so the block is certainly the one made here.
    int descriptor = shm_open(SharedMemory::SystemName(m_name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(descriptor, 0);
    // Given its full size, so that a refusal below can only come from the permissions.
    ASSERT_EQ(ftruncate(descriptor, SmsBufferSize), 0);
    // The mode passed to shm_open is cut by the umask (0666 with 022 gives 0644); fchmod sets it
    // exactly.
    ASSERT_EQ(fchmod(descriptor, 0666), 0);
    close(descriptor);
    EXPECT_FALSE(SharedMemory::Open(m_name, SmsBufferSize));
    EXPECT_FALSE(SharedMemory::Create(m_name, SmsBufferSize));
}

TEST_F(SharedMemoryTest, EachProgramFolderHasItsOwnBlockHoweverTheFolderIsReached)
{
    test::TempFolder first, second;
    std::filesystem::create_directory_symlink(first.Path(), second.Path() + "/link");
    // The block names are system-wide: each one made here is removed before its folder goes.
    struct RemovedInFolder {
        // Declared after the folders and before firstBlock, so destruction runs the other way
        // round: the mapping goes, then the names, then the folders.
        std::string folder, name;
        ~RemovedInFolder()
        {
            test::ScopedProgramFolder home(folder);
            SharedMemory::Remove(name);
        }
    } removeFirst { first.Path(), m_name }, removeSecond { second.Path(), m_name };

    // Lives outside the scopes below, so the mapping stays in use while the program folder
    // changes.
    std::unique_ptr<SharedMemory> firstBlock;
    {
        test::ScopedProgramFolder home(first.Path());
        firstBlock = SharedMemory::Create(m_name, SmsBufferSize);
        ASSERT_TRUE(firstBlock);
        std::memset(firstBlock->Data(), 0xAA, SmsBufferSize);
    }
    {
        test::ScopedProgramFolder home(second.Path());
        EXPECT_FALSE(SharedMemory::Open(m_name, SmsBufferSize)) << "the first folder's block is not the second's";
        auto secondBlock = SharedMemory::Create(m_name, SmsBufferSize);
        ASSERT_TRUE(secondBlock);
        for (size_t i = 0; i < SmsBufferSize; ++i)
            ASSERT_EQ(secondBlock->Data()[i], 0) << i;
        std::memset(secondBlock->Data(), 0x55, SmsBufferSize);
    }
    // The second block was filled with 0x55, so 0xAA at both ends shows that its writes did not
    // reach this one.
    EXPECT_EQ(firstBlock->Data()[0], 0xAA);
    EXPECT_EQ(firstBlock->Data()[SmsBufferSize - 1], 0xAA);
    {
        // The first folder, reached through a link: the same block.
        test::ScopedProgramFolder home(second.Path() + "/link");
        auto again = SharedMemory::Open(m_name, SmsBufferSize);
        ASSERT_TRUE(again);
        // The second folder has a block of the same name holding 0x55; 0xAA proves that the link
        // was resolved to the first folder.
        EXPECT_EQ(again->Data()[0], 0xAA);
    }
}

TEST_F(SharedMemoryTest, NamesMustBePlainWords)
{
    for (std::string name : std::vector<std::string> { "", "../etc", "a/b", "sms buffer", std::string(SharedMemory::MaxNameLength + 1, 'n') }) {
        EXPECT_FALSE(SharedMemory::Create(name, 16)) << name;
        EXPECT_FALSE(SharedMemory::Open(name, 16)) << name;
    }
    // The name is valid here, so the zero size alone causes the refusal.
    EXPECT_FALSE(SharedMemory::Create(m_name, 0));
}

std::vector<uint8_t> EmptyBuffer()
{
    return std::vector<uint8_t>(SmsBufferSize, 0);
}

TEST(SmsBufferRecord, ARecordReadsBackAsItWasWritten)
{
    auto buffer = EmptyBuffer();
    SmsBufferRecord record { { 1, 2, 3, 0, 255 }, u"+49 170 \u00e9123" };
    ASSERT_TRUE(WriteSmsBufferRecord(buffer.data(), buffer.size(), record));
    EXPECT_EQ(buffer[0], 5);
    // The sender follows 4 size bytes and 536 id bytes: 4 + 536 = 540.
    EXPECT_EQ(buffer[540], '+');
    EXPECT_EQ(ReadSmsBufferRecord(buffer.data(), buffer.size()), record);

    SmsBufferRecord longest { std::vector<uint8_t>(SmsBufferMaxEntryId, 7), std::u16string(150, u'9') };
    ASSERT_TRUE(WriteSmsBufferRecord(buffer.data(), buffer.size(), longest));
    auto read = ReadSmsBufferRecord(buffer.data(), buffer.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->entryId, longest.entryId);
    EXPECT_EQ(read->sender, std::u16string(SmsBufferMaxSender, u'9')) << "the sender is cut to its limit";
    // An id one byte too long is refused, unlike a long sender, which is cut.
    EXPECT_FALSE(WriteSmsBufferRecord(buffer.data(), buffer.size(), { std::vector<uint8_t>(SmsBufferMaxEntryId + 1), u"" }));
}

TEST(SmsBufferRecord, AnEntryIdSizeBeyondItsFieldIsRejected)
{
    auto buffer = EmptyBuffer();
    for (uint32_t size : { 537u, 1024u, 0xFFFFFFFFu }) {
        // Stores the size low byte first: 537 is 0x219, so the bytes are 0x19, 0x02, 0, 0. The
        // largest value also catches 32-bit sums, where 4 + 0xFFFFFFFF would wrap to 3.
        for (int i = 0; i < 4; ++i)
            buffer[i] = static_cast<uint8_t>(size >> (8 * i));
        EXPECT_FALSE(ReadSmsBufferRecord(buffer.data(), buffer.size())) << size;
    }
}

TEST(SmsBufferRecord, ASenderWithoutItsNulStopsAtTheFieldsEnd)
{
    auto buffer = EmptyBuffer();
    // Each even and odd byte pair forms one u'5', so no terminator exists and only the field's
    // limit can stop the reader.
    for (size_t i = SmsBufferSenderOffset; i < SmsBufferSize; ++i)
        buffer[i] = (i % 2) ? 0 : '5';
    auto record = ReadSmsBufferRecord(buffer.data(), buffer.size());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sender.size(), (SmsBufferUsedBytes - SmsBufferSenderOffset) / 2);
    EXPECT_TRUE(record->entryId.empty());
}

TEST(SmsBufferRecord, AShortBufferIsRejected)
{
    auto buffer = EmptyBuffer();
    // The buffer is really full size; the length passed in decides, and one byte under the used
    // part is too short.
    EXPECT_FALSE(ReadSmsBufferRecord(buffer.data(), SmsBufferUsedBytes - 1));
    EXPECT_FALSE(ReadSmsBufferRecord(nullptr, SmsBufferSize));
    EXPECT_FALSE(WriteSmsBufferRecord(buffer.data(), SmsBufferUsedBytes - 1, {}));
}

}
}
