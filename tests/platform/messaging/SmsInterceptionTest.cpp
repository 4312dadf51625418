#include "support/AnotherUser.h"
#include "support/MessagingFixtures.h"

#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"
#include "platform/ipc/InstanceChannel.h"
#include "platform/ipc/SharedMemory.h"
#include "platform/messaging/MessageDatabase.h"
#include "platform/messaging/SmsBufferExchange.h"
#include "platform/messaging/SmsReceiver.h"
#include "platform/system/Plugin.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace nimbrel {
namespace {

using test::Minute;

// A stand-in for the running program: its "SmsBuffer" (under a name of this
// test) and its instance channel, whose handler takes each record as the main
// window does when it handles "NimbrelNewSMS".
class FakeProgram {
public:
    // takeAfter sets how long a record stays in the buffer before it is taken. With takes false
    // the program still answers each announcement but leaves the record where it is.
    explicit FakeProgram(std::chrono::milliseconds takeAfter = std::chrono::milliseconds(0), bool takes = true)
        : m_takeAfter(takeAfter), m_takes(takes)
    {
        // The counter keeps several instances in one process apart, and the process id does the
        // same for separate processes.
        static std::atomic<int> next { 0 };
        std::string suffix = std::to_string(getpid()) + "-" + std::to_string(next++);
        m_options.bufferName = "SmsBuffer-test-" + suffix;
        m_options.instanceName = "sms-test-" + suffix;
        m_host = SmsBufferHost::Create(m_options.bufferName);
        m_channel = InstanceChannel::TryBecomeServer(m_options.instanceName);
        // The handler only notes the announcement, starts a worker and answers true, so the answer
        // says that the message arrived and not that the record was taken. Requests with another
        // name are turned down and not counted.
        m_channel->SetHandler([this](const InstanceRequest& request) {
            if (request.messageName != NewSmsMessageName)
                return false;
            // The window handles the message later, on its own thread.
            std::lock_guard lock(m_mutex);
            ++m_told;
            // The worker is kept so that the destructor can join it. The list is guarded by the
            // mutex because handlers add to it while the test may be using the object.
            m_workers.emplace_back([this] {
                std::this_thread::sleep_for(m_takeAfter);
                OnNewSms();
            });
            return true;
        });
    }

    ~FakeProgram()
    {
        // The channel goes first, so that no further request can add a worker to a list that is
        // already being joined. The buffer outlives the workers, which still read from it.
        m_channel.reset();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(m_mutex);
            // The threads are moved out under the lock and joined without it. OnNewSms needs the
            // same mutex, so joining while holding it would deadlock.
            workers.swap(m_workers);
        }
        for (auto& worker : workers)
            worker.join();
    }

    const AnnounceOptions& Options() const { return m_options; }
    SharedMemory& Buffer() { return m_host->Buffer(); }

    std::vector<SmsBufferRecord> Taken()
    {
        std::lock_guard lock(m_mutex);
        return m_taken;
    }
    int Told()
    {
        std::lock_guard lock(m_mutex);
        return m_told;
    }
    // What the registry's "Count" was while each record was handled.
    std::vector<std::optional<uint32_t>> CountsWhileHandling()
    {
        std::lock_guard lock(m_mutex);
        return m_counts;
    }
    // Has to be called before the first announcement, because the workers read the path without
    // taking the lock. Without a path each handled record notes an empty count.
    void WatchCountIn(std::string registryPath) { m_registryPath = std::move(registryPath); }

private:
    void OnNewSms()
    {
        if (!m_takes)
            return;
        // The count is read before the record is taken. The announcer waits until the buffer is
        // free, so reading it afterwards could already show the increase that the test wants to
        // see come later.
        std::optional<uint32_t> count;
        if (!m_registryPath.empty()) {
            RegistryStore registry(m_registryPath);
            using namespace messagingregistry;
            if (auto value = registry.GetValue(UnreadRoot, UnreadKey, UnreadCount))
                count = value->number;
        }
        // The lock covers both the taking and the storing. An announcer may see the buffer free at
        // once and the test may then call Taken(), which waits here until the record is in the
        // list.
        std::lock_guard lock(m_mutex);
        if (auto record = TakeSmsBufferRecord(m_host->Buffer()))
            m_taken.push_back(*record);
        m_counts.push_back(count);
    }

    AnnounceOptions m_options;
    std::chrono::milliseconds m_takeAfter;
    bool m_takes { true };
    std::unique_ptr<SmsBufferHost> m_host;
    std::unique_ptr<InstanceChannel> m_channel;
    std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::vector<SmsBufferRecord> m_taken;
    std::vector<std::optional<uint32_t>> m_counts;
    std::string m_registryPath;
    int m_told { 0 };
};

// All 36 bytes of the id equal the seed, so a single byte is enough to tell which record arrived.
SmsBufferRecord Record(uint8_t seed, std::u16string sender)
{
    return SmsBufferRecord { std::vector<uint8_t>(36, seed), std::move(sender) };
}

TEST(SmsHandOver, TheProgramTakesTheAnnouncedRecordAndTheBufferIsFreeAgain)
{
    FakeProgram program;
    // Handled means that the buffer was emptied, not merely that the message was delivered, so the
    // record can be checked right away without a sleep.
    EXPECT_EQ(AnnounceNewSms(Record(1, u"+49 151 1"), program.Options()), AnnounceResult::Handled);
    auto taken = program.Taken();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], Record(1, u"+49 151 1"));
    EXPECT_TRUE(IsSmsBufferFree(program.Buffer()));
}

TEST(SmsHandOver, SmsArrivingTogetherWaitForEachOtherSoNoneIsOverwritten)
{
    // Holding each record for 100 ms makes the four senders meet an occupied buffer. Without the
    // delay they might slip through one after another and prove nothing.
    FakeProgram program(std::chrono::milliseconds(100));
    std::vector<std::thread> senders;
    std::atomic<int> handled { 0 };
    for (uint8_t i = 1; i <= 4; ++i) {
        senders.emplace_back([&, i] {
            if (AnnounceNewSms(Record(i, u"sender " + std::u16string(1, static_cast<char16_t>(u'0' + i))), program.Options())
                == AnnounceResult::Handled)
                ++handled;
        });
    }
    for (auto& sender : senders)
        sender.join();
    EXPECT_EQ(handled.load(), 4);
    auto taken = program.Taken();
    ASSERT_EQ(taken.size(), 4u);
    // The senders may be served in any order, so the ids are collected in a set. Four distinct ids
    // among four records rule out both a loss and a duplicate.
    std::set<uint8_t> seen;
    for (const auto& record : taken) {
        seen.insert(record.entryId[0]);
        EXPECT_EQ(record.sender, u"sender " + std::u16string(1, static_cast<char16_t>(u'0' + record.entryId[0])))
            << "the id and the sender of one SMS stay together";
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(SmsHandOver, WithoutARunningProgramNothingIsLeftInTheBuffer)
{
    AnnounceOptions nobody;
    nobody.bufferName = "SmsBuffer-test-none-" + std::to_string(getpid());
    nobody.instanceName = "sms-test-none-" + std::to_string(getpid());
    // Clears away a block that an earlier process with the same id may have left, since the first
    // check depends on there being no buffer.
    SharedMemory::Remove(nobody.bufferName);
    EXPECT_EQ(AnnounceNewSms(Record(1, u"1"), nobody), AnnounceResult::NotRunning) << "never started: no buffer";
    // Plays the block of a program that ended without cleaning up: the buffer can be opened, but
    // nobody listens on the channel. The announcer must leave it free, or the record would wait
    // there for no one.
    auto leftOver = SharedMemory::Create(nobody.bufferName, SmsBufferSize);
    ASSERT_TRUE(leftOver);
    EXPECT_EQ(AnnounceNewSms(Record(1, u"1"), nobody), AnnounceResult::NotRunning) << "ended: no channel";
    EXPECT_TRUE(IsSmsBufferFree(*leftOver));
    SharedMemory::Remove(nobody.bufferName);
}

TEST(SmsHandOver, AProgramThatNeverTakesTheRecordIsGivenUpAfterTheWaitAndKeepsIt)
{
    FakeProgram program(std::chrono::milliseconds(0), false);
    AnnounceOptions options = program.Options();
    options.timeoutMs = 150;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(AnnounceNewSms(Record(1, u"1"), options), AnnounceResult::TimedOut);
    // The first record still fills the buffer, so the second cannot be written. The announcer only
    // tells the program again and then gives up after its own 150 ms.
    EXPECT_EQ(AnnounceNewSms(Record(2, u"2"), options), AnnounceResult::TimedOut);
    // Two waits of 150 ms plus a second of slack give a limit of 1300 ms, which a loaded machine
    // can still meet but an endless wait cannot.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2 * 150 + 1000));
    EXPECT_EQ(program.Told(), 2) << "the program is told again of the record that waits";
    EXPECT_EQ(TakeSmsBufferRecord(program.Buffer()), Record(1, u"1")) << "a record not yet taken is never overwritten";
}

// A program that has stopped (or hangs) answers nothing: its channel accepts
// connections but no request, and its buffer is never emptied.
class StoppedProgram {
public:
    StoppedProgram()
    {
        static std::atomic<int> next { 0 };
        std::string suffix = "stopped-" + std::to_string(getpid()) + "-" + std::to_string(next++);
        m_options.bufferName = "SmsBuffer-test-" + suffix;
        m_options.instanceName = "sms-test-" + suffix;
        m_host = SmsBufferHost::Create(m_options.bufferName);
        m_channel = InstanceChannel::TryBecomeServer(m_options.instanceName);
        m_channel->SetHandler([this](const InstanceRequest&) {
            std::unique_lock lock(m_mutex);
            // The predicate covers spurious wake-ups, and also a handler that arrives after the
            // resume, which then passes straight through.
            m_resume.wait(lock, [this] { return m_resumed; });
            return true;
        });
    }
    ~StoppedProgram()
    {
        {
            // Blocked handlers are released before the channel is torn down, since one still
            // waiting could hold that up. The explicit reset is needed because the mutex and the
            // condition variable are declared after the channel and would otherwise be destroyed
            // before it.
            std::lock_guard lock(m_mutex);
            m_resumed = true;
        }
        m_resume.notify_all();
        m_channel.reset();
    }
    const AnnounceOptions& Options() const { return m_options; }
    SharedMemory& Buffer() { return m_host->Buffer(); }

private:
    AnnounceOptions m_options;
    std::unique_ptr<SmsBufferHost> m_host;
    std::unique_ptr<InstanceChannel> m_channel;
    std::mutex m_mutex;
    std::condition_variable m_resume;
    bool m_resumed { false };
};

TEST(SmsHandOver, AProgramThatDoesNotAnswerHoldsNoAnnouncerPastTheWait)
{
    StoppedProgram program;
    AnnounceOptions options = program.Options();
    options.timeoutMs = 300;
    std::vector<std::thread> senders;
    // Each thread writes only its own slot, and the vectors have their full size before the first
    // thread starts, so no lock is needed. The joins make the values visible to the checks.
    std::vector<AnnounceResult> results(3);
    std::vector<std::chrono::steady_clock::duration> spent(3);
    for (size_t i = 0; i < results.size(); ++i) {
        senders.emplace_back([&, i] {
            auto started = std::chrono::steady_clock::now();
            results[i] = AnnounceNewSms(Record(static_cast<uint8_t>(i + 1), u"1"), options);
            spent[i] = std::chrono::steady_clock::now() - started;
        });
    }
    for (auto& sender : senders)
        sender.join();
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i], AnnounceResult::TimedOut) << i;
        // Well short of a stopped program's forever, with room for a loaded machine.
        EXPECT_LT(spent[i], std::chrono::milliseconds(300 + 1000)) << i;
    }
    EXPECT_FALSE(IsSmsBufferFree(program.Buffer())) << "the first record waits for the program";
}

TEST(SmsHandOver, TakingARecordRejectsSizesNoAnnouncerWritesAndBoundsTheSender)
{
    FakeProgram program;
    SharedMemory& buffer = program.Buffer();
    // The first four bytes of the buffer hold the size of the entry id. Writing them directly
    // allows sizes that the announcer itself would not produce.
    auto setSize = [&](uint32_t size) { std::memcpy(buffer.Data(), &size, 4); };
    struct Case {
        const char* name;
        uint32_t size;
        bool found;
    };
    // 536 is the largest size accepted and 537 the first one refused. 0xFFFFFFFF stands for a
    // length that would reach far beyond the block if it were believed.
    const Case cases[] = {
        { "size 0: nothing waits", 0, false },
        { "size 537", 537, false },
        { "size 0xFFFFFFFF", 0xFFFFFFFF, false },
        { "size 536", 536, true },
    };
    for (const Case& c : cases) {
        // Filling the block with 0x41 leaves no NUL anywhere, so only the bound of the sender
        // field can end the sender. The size is written afterwards because the fill covers it too.
        std::memset(buffer.Data(), 0x41, SmsBufferSize);
        setSize(c.size);
        auto record = TakeSmsBufferRecord(buffer);
        EXPECT_EQ(record.has_value(), c.found) << c.name;
        EXPECT_TRUE(IsSmsBufferFree(buffer)) << c.name << ": a bad record is dropped, not left to block the next";
        if (record) {
            EXPECT_EQ(record->entryId.size(), c.size);
            EXPECT_EQ(record->sender.size(), SmsBufferMaxSender + 1) << "a sender without its NUL ends at its field";
        }
    }
}

class SmsReceiveTest : public test::MessagingFixture {
protected:
    // Sets the registry value that makes ReceiveSms tell the program. A test that leaves this out
    // gets an SMS that is stored and counted but not announced.
    void RegisterRule()
    {
        using namespace messagingregistry;
        ASSERT_TRUE(RegistrySetDWORD(RulesRoot, RulesKey, InterceptionRule, 1));
    }
};

TEST_F(SmsReceiveTest, AReceivedSmsIsStoredAnnouncedAndOnlyThenCounted)
{
    ASSERT_TRUE(Logon());
    RegisterRule();
    FakeProgram program;
    program.WatchCountIn(m_folder.Path() + "/registry.db");
    IncomingSms sms { u"+49 151 1234567", u"Hello\r\nthere", std::nullopt, Minute(1), Minute(2) };
    ReceiveOutcome outcome = ReceiveSms(sms, program.Options());
    ASSERT_EQ(outcome.result, results::Ok);
    EXPECT_EQ(outcome.announced, AnnounceResult::Handled);
    ASSERT_EQ(program.Taken().size(), 1u);
    EXPECT_EQ(program.Taken()[0], (SmsBufferRecord { outcome.entryId, u"+49 151 1234567" }));
    // A count of 0 is expected and not an empty one, so the value already exists by the time the
    // program handles the record.
    EXPECT_EQ(program.CountsWhileHandling(), std::vector<std::optional<uint32_t>> { 0u }) << "Count rises after the program counted";
    EXPECT_EQ(RegistryCount(), 1u);

    auto session = Logon();
    std::unique_ptr<MessageItem> message;
    ASSERT_EQ(session->OpenEntry(outcome.entryId, message), results::Ok);
    // The answers come back in the order of this list, so values[i] belongs to asked[i].
    const PropTag asked[] = { tags::MessageClass, tags::Subject, tags::SenderEmailAddress, tags::SenderName, tags::MessageFlags,
        tags::CreationTime, tags::MessageDeliveryTime, tags::LastModificationTime };
    PropRow values;
    ASSERT_EQ(message->GetProps(asked, values), results::Ok);
    EXPECT_EQ(values[0].text, u"IPM.SMStext");
    EXPECT_EQ(values[1].text, u"Hello\r\nthere");
    EXPECT_EQ(values[2].text, u"+49 151 1234567");
    // The SMS came without a display name, so the number serves as the sender's name as well.
    EXPECT_EQ(values[3].text, u"+49 151 1234567");
    EXPECT_EQ(values[4].number, 0u);
    // The two times of the SMS stay apart: the first becomes the creation time and the second the
    // delivery time.
    EXPECT_EQ(values[5].time, Minute(1));
    EXPECT_EQ(values[6].time, Minute(2));
}

TEST_F(SmsReceiveTest, AnSmsTheProgramDoesNotTakeWaitsInTheQueueUntilItDoes)
{
    ASSERT_TRUE(Logon());
    RegisterRule();
    StoppedProgram program;
    AnnounceOptions options = program.Options();
    // Each ReceiveSms spends this wait before it falls back to the queue, so a short one keeps the
    // test quick.
    options.timeoutMs = 200;
    std::vector<std::vector<uint8_t>> ids;
    for (const char16_t* sender : { u"+49 151 1", u"+49 151 2" }) {
        ReceiveOutcome outcome = ReceiveSms({ sender, u"Hello", std::nullopt, Minute(1), Minute(2) }, options);
        ASSERT_EQ(outcome.result, results::Ok);
        EXPECT_EQ(outcome.announced, AnnounceResult::TimedOut);
        // A timeout is not an error for the SMS itself: the result is Ok, and the queue keeps the
        // entry id and the sender for the program to fetch later.
        EXPECT_TRUE(outcome.queued);
        ids.push_back(outcome.entryId);
    }
    EXPECT_EQ(RegistryCount(), 2u) << "the count rises as ever";
    auto queued = TakeQueuedSms();
    ASSERT_EQ(queued.size(), 2u);
    // The queue returns the records in the order of their arrival.
    EXPECT_EQ(queued[0], (SmsBufferRecord { ids[0], u"+49 151 1" }));
    EXPECT_EQ(queued[1], (SmsBufferRecord { ids[1], u"+49 151 2" }));
    EXPECT_TRUE(TakeQueuedSms().empty()) << "taking empties the queue";
}

TEST_F(SmsReceiveTest, AnSmsForAProgramThatIsNotFoundWaitsInTheQueueToo)
{
    // A program started where this process does not look for it (another runtime folder) still hears of it.
    ASSERT_TRUE(Logon());
    RegisterRule();
    AnnounceOptions options;
    options.bufferName = "SmsBuffer-test-unseen-" + std::to_string(getpid());
    options.instanceName = "sms-test-unseen-" + std::to_string(getpid());
    // No channel is found under these names, so the outcome is NotRunning rather than TimedOut,
    // yet the SMS is queued in the same way.
    ReceiveOutcome outcome = ReceiveSms({ u"+49 151 3", u"anyone?", std::nullopt, Minute(1), Minute(2) }, options);
    ASSERT_EQ(outcome.result, results::Ok);
    EXPECT_EQ(outcome.announced, AnnounceResult::NotRunning);
    EXPECT_TRUE(outcome.queued);
    EXPECT_EQ(TakeQueuedSms(), (std::vector<SmsBufferRecord> { { outcome.entryId, u"+49 151 3" } }));
}

TEST_F(SmsReceiveTest, TheQueueIsBoundedAndTakesOnlyWhatIsWellFormed)
{
    // Each record gets a different id, because the queue is a registry key with the ids in hex as
    // value names, where an equal id would replace an entry instead of adding one.
    for (size_t i = 0; i < MaxQueuedSms; ++i)
        ASSERT_TRUE(QueueUntakenSms({ std::vector<uint8_t>(36, static_cast<uint8_t>(i)), u"1" })) << i;
    // The id is 37 bytes long and so matches none of those queued. The refusal therefore comes
    // from the full queue and not from a duplicate.
    EXPECT_FALSE(QueueUntakenSms({ std::vector<uint8_t>(37, 1), u"1" })) << "one more than the queue holds";
    EXPECT_FALSE(QueueUntakenSms({ {}, u"1" }));
    EXPECT_FALSE(QueueUntakenSms({ std::vector<uint8_t>(SmsBufferMaxEntryId + 1, 1), u"1" }));
    EXPECT_EQ(TakeQueuedSms().size(), MaxQueuedSms);
    // What another program left there that names no entry id is dropped.
    ASSERT_TRUE(RegistrySetString(RegistryRoot::CurrentUser, u"Software\\Nimbrel\\Untaken SMS", u"not hex", u"1"));
    ASSERT_TRUE(RegistrySetDWORD(RegistryRoot::CurrentUser, u"Software\\Nimbrel\\Untaken SMS", u"0102", 5));
    EXPECT_TRUE(TakeQueuedSms().empty());
    EXPECT_TRUE(QueueUntakenSms({ std::vector<uint8_t>(36, 1), u"1" })) << "the queue takes new ones again";
}

TEST_F(SmsReceiveTest, NamesAnotherUserTookFirstAreNeverUsedAndTheSmsWaitsInTheQueue)
{
    // The test needs a process that runs as another user, and is skipped where the environment
    // does not allow that.
    if (!test::CanSwitchUser())
        GTEST_SKIP() << test::CannotSwitchUser;
    ASSERT_TRUE(Logon());
    RegisterRule();
    // The buffer and its lock are separate shared memory objects, so each name is taken in a round
    // of its own, with a fresh suffix to keep the rounds apart.
    for (bool lockTaken : { false, true }) {
        SCOPED_TRACE(lockTaken ? "the lock's name" : "the buffer's name");
        const std::string suffix = std::to_string(getpid()) + (lockTaken ? "-lock-taken" : "-buffer-taken");
        AnnounceOptions options;
        options.bufferName = "SmsBuffer-test-" + suffix;
        options.instanceName = "sms-test-" + suffix;
        options.timeoutMs = 500;
        const std::string taken = SharedMemory::SystemName(lockTaken ? SmsBufferLockName(options.bufferName) : options.bufferName);
        test::AnotherUserProcess squatter([&] {
            // O_EXCL makes the setup fail if the object already exists, so it surely belongs to
            // the other user. The mode is set again with fchmod because the umask may have cut it
            // down on creation.
            int descriptor = shm_open(taken.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
            return descriptor >= 0 && fchmod(descriptor, 0666) == 0 && ftruncate(descriptor, SmsBufferSize) == 0;
        });
        ASSERT_TRUE(squatter.SetUp());
        squatter.Finish();

        std::string problem;
        EXPECT_FALSE(SmsBufferHost::Create(options.bufferName, &problem));
        EXPECT_NE(problem.find(taken + " belongs to another user"), std::string::npos) << problem;
        // When only the lock's name is taken, the host may already have made the buffer. This
        // check requires that nothing usable remains under either name after the failed Create.
        EXPECT_FALSE(SharedMemory::Open(options.bufferName, SmsBufferSize)) << "nothing is used or left behind";
        EXPECT_FALSE(SharedMemory::Open(SmsBufferLockName(options.bufferName), 1));

        // The program runs without its names: the SMS waits in the queue for it, and nothing is sent to another user's block.
        auto channel = InstanceChannel::TryBecomeServer(options.instanceName);
        ASSERT_TRUE(channel);
        std::atomic<int> told { 0 };
        // Counts each request and answers true, so even a single announcement would show up in
        // told.
        channel->SetHandler([&](const InstanceRequest&) { return ++told > 0; });
        ReceiveOutcome outcome = ReceiveSms({ u"+49 151 9", u"still here", std::nullopt, Minute(1), Minute(2) }, options);
        ASSERT_EQ(outcome.result, results::Ok);
        // The channel is there but the shared memory cannot be used, which gives Failed and not
        // NotRunning. The queue takes the SMS in this case too.
        EXPECT_EQ(outcome.announced, AnnounceResult::Failed);
        EXPECT_TRUE(outcome.queued);
        EXPECT_EQ(told.load(), 0);
        EXPECT_EQ(TakeQueuedSms(), (std::vector<SmsBufferRecord> { { outcome.entryId, u"+49 151 9" } }));
        // A POSIX shared memory object outlives the process that made it, so it has to be unlinked
        // here.
        shm_unlink(taken.c_str());
    }
}

TEST(SmsBufferHost, TheBufferAndItsLockGoWithTheProgram)
{
    const std::string name = "SmsBuffer-test-host-" + std::to_string(getpid());
    // Linux shows POSIX shared memory objects as files under /dev/shm, which lets the test check
    // their mode and existence without opening them.
    const std::string buffer = "/dev/shm" + SharedMemory::SystemName(name);
    const std::string lock = "/dev/shm" + SharedMemory::SystemName(SmsBufferLockName(name));
    {
        // The host lives only to the end of this block, and its destructor has to remove both
        // objects before the checks that follow.
        auto host = SmsBufferHost::Create(name);
        ASSERT_TRUE(host);
        for (const std::string& path : { buffer, lock }) {
            struct stat info;
            ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
            EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(buffer));
    EXPECT_FALSE(std::filesystem::exists(lock)) << "no lock is left to pile up";
    // An announcer makes nothing of its own.
    AnnounceOptions options;
    options.bufferName = name;
    options.instanceName = "sms-test-host-" + std::to_string(getpid());
    auto channel = InstanceChannel::TryBecomeServer(options.instanceName);
    // The program's channel exists but its buffer does not, so the announcement fails, and the
    // announcer must not create the missing lock on its way.
    EXPECT_EQ(AnnounceNewSms({ std::vector<uint8_t>(36, 1), u"1" }, options), AnnounceResult::Failed);
    EXPECT_FALSE(std::filesystem::exists(lock));
}

TEST_F(SmsReceiveTest, WithoutTheRuleTheProgramIsNotToldButTheSmsIsStoredAndCounted)
{
    FakeProgram program;
    IncomingSms sms { u"ACME", u"Promo", u"Acme Corp", Minute(1), Minute(1) };
    ReceiveOutcome outcome = ReceiveSms(sms, program.Options());
    ASSERT_EQ(outcome.result, results::Ok);
    // An empty optional means that no announcement was tried, which differs from one that was
    // tried and failed.
    EXPECT_FALSE(outcome.announced);
    EXPECT_EQ(program.Told(), 0);
    EXPECT_EQ(RegistryCount(), 1u);
    // The sender may be a word instead of a number, as above, but it may not be empty.
    IncomingSms nameless { u"", u"x", std::nullopt, Minute(1), Minute(1) };
    EXPECT_EQ(ReceiveSms(nameless, program.Options()).result, results::InvalidArgument);
}

TEST_F(SmsReceiveTest, ThePlugInOfTheProgramFolderRegistersAndRemovesTheRule)
{
    const std::string built = test::BinaryDir() + "/smsintercept.so";
    ASSERT_TRUE(std::filesystem::exists(built)) << built;
    const std::string installed = m_folder.Path() + "/smsintercept.so";
    std::filesystem::copy_file(built, installed);
    // Copying the plug-in into place registers nothing. The rule appears only once the exported
    // function has been called.
    EXPECT_FALSE(IsSmsInterceptionRegistered());
    // Loaded as the program loads it: by its absolute path in the program folder.
    ASSERT_EQ(CallPluginExport(FromLinuxPath(installed), "DllRegisterServer"), PluginCall::Called);
    EXPECT_TRUE(IsSmsInterceptionRegistered());
    ASSERT_EQ(CallPluginExport(FromLinuxPath(installed), "DllUnregisterServer"), PluginCall::Called);
    EXPECT_FALSE(IsSmsInterceptionRegistered());
}

}
}
