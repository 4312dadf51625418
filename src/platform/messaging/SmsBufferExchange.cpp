#include "platform/messaging/SmsBufferExchange.h"

#include "platform/files/FileSystem.h"
#include "platform/files/SystemInfo.h"
#include "platform/files/TextEncoding.h"
#include "platform/ipc/InstanceChannel.h"
#include "platform/ipc/SharedMemory.h"

#include <array>
#include <atomic>
#include <bit>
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

// The size word at offset 0 is the flag both sides agree on: written last by
// the announcer, cleared by the program once it has copied the record.
std::atomic_ref<uint32_t> SizeWord(const SharedMemory& buffer)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(buffer.Data())));
}

bool WaitUntilFree(const SharedMemory& buffer, uint32_t timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!IsSmsBufferFree(buffer)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// An exclusive lock shared by every announcer of the user for one buffer of one program folder.
class AnnouncerLock {
public:
    explicit AnnouncerLock(const std::string& bufferName)
    {
        std::string name = SharedMemory::SystemName(bufferName) + "-lock";
        m_fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat info;
        if (m_fd >= 0 && (fstat(m_fd, &info) != 0 || info.st_uid != geteuid() || (info.st_mode & 077) != 0)) {
            close(m_fd);
            m_fd = -1;
        }
        while (m_fd >= 0 && flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(m_fd);
                m_fd = -1;
            }
        }
    }
    ~AnnouncerLock()
    {
        if (m_fd >= 0)
            close(m_fd); // closing lets go of the lock
    }
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd { -1 };
};

}

std::string MainWindowInstanceName()
{
    // The main window's class name and the program folder's key, as the window names its channel.
    return "contact_NBL_CLASS" + ToUtf8(GetExecutableName()) + "-" + ProgramFolderKey();
}

bool IsSmsBufferFree(const SharedMemory& buffer)
{
    return buffer.Size() < SmsBufferUsedBytes || SizeWord(buffer).load(std::memory_order_acquire) == 0;
}

AnnounceResult AnnounceNewSms(const SmsBufferRecord& record, const AnnounceOptions& options)
{
    if (record.entryId.empty() || record.entryId.size() > SmsBufferMaxEntryId)
        return AnnounceResult::Failed;
    AnnouncerLock lock(options.bufferName);
    if (!lock.IsHeld())
        return AnnounceResult::Failed;
    // The program makes the buffer at start-up; without it no program has run.
    auto buffer = SharedMemory::Open(options.bufferName, SmsBufferSize);
    if (!buffer)
        return AnnounceResult::NotRunning;
    // A record the program never took (it was busy, or ended) is given up after the wait.
    WaitUntilFree(*buffer, options.timeoutMs);
    std::array<uint8_t, SmsBufferUsedBytes> bytes {};
    if (!WriteSmsBufferRecord(bytes.data(), bytes.size(), record))
        return AnnounceResult::Failed;
    SizeWord(*buffer).store(0, std::memory_order_relaxed);
    std::memcpy(buffer->Data() + 4, bytes.data() + 4, bytes.size() - 4);
    SizeWord(*buffer).store(static_cast<uint32_t>(record.entryId.size()), std::memory_order_release);
    if (!InstanceChannel::SendToRunning(options.instanceName, NewSmsMessageName, 0, 0)) {
        uint32_t ours = static_cast<uint32_t>(record.entryId.size());
        SizeWord(*buffer).compare_exchange_strong(ours, 0);
        return AnnounceResult::NotRunning;
    }
    return WaitUntilFree(*buffer, options.timeoutMs) ? AnnounceResult::Handled : AnnounceResult::TimedOut;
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

}
