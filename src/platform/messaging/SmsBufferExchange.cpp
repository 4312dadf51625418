#include "platform/messaging/SmsBufferExchange.h"

#include "platform/files/FileSystem.h"
#include "platform/files/SystemInfo.h"
#include "platform/files/TextEncoding.h"
#include "platform/ipc/InstanceChannel.h"
#include "platform/ipc/SharedMemory.h"
#include "platform/messaging/EntryId.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace nimbrel {

namespace {

static_assert(std::endian::native == std::endian::little, "the buffer's size word is read in place");

using Clock = std::chrono::steady_clock;

// Where the untaken SMS wait: value names are the entry ids in hex, values the senders.
constexpr RegistryRoot QueueRoot = RegistryRoot::CurrentUser;
constexpr std::u16string_view QueueKey = u"Software\\Nimbrel\\Untaken SMS";

constexpr size_t LockSize = 8;

// The size word at offset 0 is the flag both sides agree on: written last by
// the announcer, cleared by the program once it has copied the record.
std::atomic_ref<uint32_t> SizeWord(const SharedMemory& buffer)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(buffer.Data())));
}

uint32_t MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<uint32_t>(std::max<int64_t>(left, 0));
}

bool WaitUntilFree(const SharedMemory& buffer, Clock::time_point deadline)
{
    while (!IsSmsBufferFree(buffer)) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The exclusive turn of one announcer among every announcer of the user for one buffer
// of one program folder. The program makes the lock with its buffer; without it no
// program runs, and nothing is made here.
class AnnouncerTurn {
public:
    enum class State { Held, Missing, Foreign, Busy };

    AnnouncerTurn(const std::string& bufferName, Clock::time_point deadline)
    {
        std::string name = SharedMemory::SystemName(SmsBufferLockName(bufferName));
        m_fd = shm_open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
        if (m_fd < 0) {
            m_state = errno == ENOENT ? State::Missing : State::Foreign;
            return;
        }
        struct stat info;
        if (fstat(m_fd, &info) != 0 || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
            m_state = State::Foreign;
            return;
        }
        // Taken without blocking, so a turn that never comes cannot hold this announcer past its wait.
        while (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() >= deadline) {
                m_state = State::Busy;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        m_state = State::Held;
    }
    ~AnnouncerTurn()
    {
        if (m_fd >= 0)
            close(m_fd); // closing lets go of the lock
    }
    AnnouncerTurn(const AnnouncerTurn&) = delete;
    AnnouncerTurn& operator=(const AnnouncerTurn&) = delete;

    State Get() const { return m_state; }

private:
    int m_fd { -1 };
    State m_state { State::Missing };
};

std::u16string HexName(const std::vector<uint8_t>& bytes)
{
    static const char16_t Digits[] = u"0123456789abcdef";
    std::u16string name;
    for (uint8_t byte : bytes) {
        name += Digits[byte >> 4];
        name += Digits[byte & 0xF];
    }
    return name;
}

std::optional<std::vector<uint8_t>> FromHexName(std::u16string_view name)
{
    auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    if (name.empty() || name.size() % 2 != 0 || name.size() / 2 > SmsBufferMaxEntryId)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < name.size(); i += 2) {
        int high = digit(name[i]);
        int low = digit(name[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

}

std::string MainWindowInstanceName()
{
    // The main window's class name and the program folder's key, as the window names its channel.
    return "contact_NBL_CLASS" + ToUtf8(GetExecutableName()) + "-" + ProgramFolderKey();
}

std::string SmsBufferLockName(std::string_view bufferName)
{
    return std::string(bufferName) + "-lock";
}

std::unique_ptr<SmsBufferHost> SmsBufferHost::Create(std::string_view bufferName, std::string* problem)
{
    auto buffer = SharedMemory::Create(bufferName, SmsBufferSize, problem);
    if (!buffer)
        return nullptr;
    auto lock = SharedMemory::Create(SmsBufferLockName(bufferName), LockSize, problem);
    if (!lock) {
        buffer->RemoveName();
        return nullptr;
    }
    std::memset(buffer->Data(), 0, SmsBufferUsedBytes);
    return std::unique_ptr<SmsBufferHost>(new SmsBufferHost(std::move(buffer), std::move(lock)));
}

SmsBufferHost::SmsBufferHost(std::unique_ptr<SharedMemory> buffer, std::unique_ptr<SharedMemory> lock)
    : m_buffer(std::move(buffer)), m_lock(std::move(lock))
{
}

SmsBufferHost::~SmsBufferHost()
{
    // The names are one per program folder: left behind they would stay for every folder ever used.
    m_lock->RemoveName();
    m_buffer->RemoveName();
}

bool IsSmsBufferFree(const SharedMemory& buffer)
{
    return buffer.Size() < SmsBufferUsedBytes || SizeWord(buffer).load(std::memory_order_acquire) == 0;
}

AnnounceResult AnnounceNewSms(const SmsBufferRecord& record, const AnnounceOptions& options)
{
    if (record.entryId.empty() || record.entryId.size() > SmsBufferMaxEntryId)
        return AnnounceResult::Failed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
    // Names left by a program that ended without tidying up are no program.
    if (!InstanceChannel::IsRunning(options.instanceName))
        return AnnounceResult::NotRunning;
    AnnouncerTurn turn(options.bufferName, deadline);
    switch (turn.Get()) {
    case AnnouncerTurn::State::Missing:
        // The program runs but could not make its names (another user holds one).
    case AnnouncerTurn::State::Foreign:
        return AnnounceResult::Failed;
    case AnnouncerTurn::State::Busy:
        return AnnounceResult::TimedOut;
    case AnnouncerTurn::State::Held:
        break;
    }
    auto buffer = SharedMemory::Open(options.bufferName, SmsBufferSize);
    if (!buffer)
        return AnnounceResult::Failed;
    std::array<uint8_t, SmsBufferUsedBytes> bytes {};
    if (!WriteSmsBufferRecord(bytes.data(), bytes.size(), record))
        return AnnounceResult::Failed;
    // A busy buffer gets half the wait, so the rest is left to tell the program either way.
    const auto halfway = deadline - std::chrono::milliseconds(options.timeoutMs / 2);
    if (!WaitUntilFree(*buffer, halfway)) {
        // The record before this one is still the program's to take: it stays, and the
        // program, told again, finds this SMS in the queue when it takes that one.
        InstanceChannel::SendToRunning(options.instanceName, NewSmsMessageName, 0, 0, MillisecondsLeft(deadline));
        return AnnounceResult::TimedOut;
    }
    SizeWord(*buffer).store(0, std::memory_order_relaxed);
    std::memcpy(buffer->Data() + 4, bytes.data() + 4, bytes.size() - 4);
    const auto ours = static_cast<uint32_t>(record.entryId.size());
    SizeWord(*buffer).store(ours, std::memory_order_release);
    if (!InstanceChannel::SendToRunning(options.instanceName, NewSmsMessageName, 0, 0, MillisecondsLeft(deadline))) {
        if (!InstanceChannel::IsRunning(options.instanceName)) {
            uint32_t expected = ours;
            SizeWord(*buffer).compare_exchange_strong(expected, 0);
            return AnnounceResult::NotRunning;
        }
        // A program too busy (or stopped) to answer still runs: the record waits for it.
        return IsSmsBufferFree(*buffer) ? AnnounceResult::Handled : AnnounceResult::TimedOut;
    }
    return WaitUntilFree(*buffer, deadline) ? AnnounceResult::Handled : AnnounceResult::TimedOut;
}

std::optional<SmsBufferRecord> TakeSmsBufferRecord(SharedMemory& buffer)
{
    if (buffer.Size() < SmsBufferUsedBytes)
        return std::nullopt;
    uint32_t size = SizeWord(buffer).load(std::memory_order_acquire);
    if (size == 0)
        return std::nullopt;
    // One copy of the whole record, so nothing read later can change under the reader.
    std::array<uint8_t, SmsBufferUsedBytes> bytes;
    std::memcpy(bytes.data() + 4, buffer.Data() + 4, bytes.size() - 4);
    std::memcpy(bytes.data(), &size, 4);
    SizeWord(buffer).store(0, std::memory_order_release);
    return ReadSmsBufferRecord(bytes.data(), bytes.size());
}

bool QueueUntakenSms(const SmsBufferRecord& record)
{
    if (record.entryId.empty() || record.entryId.size() > SmsBufferMaxEntryId)
        return false;
    auto key = RegistryKey::Create(QueueRoot, QueueKey);
    if (!key || key->ValueNames().size() >= MaxQueuedSms)
        return false;
    std::u16string sender = record.sender.substr(0, SmsBufferMaxSender);
    return key->SetString(HexName(record.entryId), sender);
}

std::vector<SmsBufferRecord> TakeQueuedSms()
{
    std::vector<SmsBufferRecord> records;
    auto key = RegistryKey::Open(QueueRoot, QueueKey);
    if (!key)
        return records;
    for (const std::u16string& name : key->ValueNames()) {
        std::optional<std::u16string> sender = key->GetString(name);
        key->DeleteValue(name);
        auto entryId = FromHexName(name);
        if (sender && entryId)
            records.push_back({ std::move(*entryId), std::move(*sender) });
    }
    // The order they arrived in: by their message's row where the id says it.
    auto row = [](const SmsBufferRecord& record) {
        auto id = EntryId::Decode(record.entryId);
        return id ? id->row : 0;
    };
    std::stable_sort(records.begin(), records.end(), [&](const SmsBufferRecord& a, const SmsBufferRecord& b) { return row(a) < row(b); });
    return records;
}

}
