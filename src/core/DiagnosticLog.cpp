/*
 * Appends diagnostic messages to a log file and mirrors them to the debugger output. A registered
 * function decides whether logging is on: LogMessage and LogLoadStatistics ask it, while
 * WriteLogMessage writes regardless. The file handle, the started flag and the picture cache
 * callback share one mutex; the switch is a separate atomic, so asking whether the log is on takes
 * no lock here.
 */
#include "core/DiagnosticLog.h"

#include "core/TextRoutines.h"
#include "platform/files/Clock.h"
#include "platform/files/FileSystem.h"
#include "platform/files/SystemInfo.h"
#include "platform/files/TextEncoding.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace nimbrel {

namespace {

constexpr size_t MaxMessageLength = 1023;

// Constant-initialised, so a switch registered during static initialisation is kept.
std::atomic<LogSwitch> CurrentLogSwitch { nullptr };

struct LogState {
    std::mutex mutex;
    std::FILE* file { nullptr };
    bool started { false };
    std::function<void()> pictureCacheLogger;
};

LogState& State()
{
    // Never deleted, so code that logs during static destruction still finds a live mutex and
    // file.
    static LogState* state = new LogState;
    return *state;
}

}

bool IsLogEnabled()
{
    LogSwitch logSwitch = CurrentLogSwitch.load(std::memory_order_acquire);
    return logSwitch && logSwitch();
}

void SetLogSwitch(LogSwitch logSwitch)
{
    CurrentLogSwitch.store(logSwitch, std::memory_order_release);
}

void WriteLogMessage(std::u16string_view message)
{
    if (message.size() > MaxMessageLength) {
        // A high surrogate at index 1022 would lose its partner, so the cut then moves from 1023
        // to 1022.
        size_t cut = MaxMessageLength;
        // Never split a surrogate pair.
        if (message[cut - 1] >= 0xD800 && message[cut - 1] <= 0xDBFF)
            --cut;
        message = message.substr(0, cut);
    }
    std::string bytes = ToUtf8(message);
    LogState& state = State();
    {
        std::lock_guard lock(state.mutex);
        if (!state.started) {
            // Set before the file is created, so a failed creation is not tried again for each
            // message; the file stays null and only the debugger output gets the text.
            state.started = true;
            std::u16string path = MakeAbsolutePath(u"log.txt");
            RemoveFile(path);
            state.file = CreatePrivateFile(path);
        }
        if (state.file) {
            std::fwrite(bytes.data(), 1, bytes.size(), state.file);
            std::fflush(state.file);
        }
    }
    // The file already has its line ends; only the debugger copy loses them.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.pop_back();
    DebugOutput(std::string_view(bytes));
}

void ReportUnusableFile(std::u16string_view what, std::string_view why)
{
    DebugOutputOnce(ToUtf8(what) + " cannot be used: " + std::string(why) + ".");
}

void LogLoadStatistics(uint32_t startTick, uint64_t startMemory)
{
    if (!IsLogEnabled())
        return;
    // Signed, because memory can also be freed during a load: 100 available before and 150 after
    // gives -50.
    int64_t used = static_cast<int64_t>(startMemory) - static_cast<int64_t>(AvailableMemory());
    // Unsigned subtraction survives a wrap of the tick counter: start 0xFFFFFFF0 and now 0x10
    // gives 32.
    uint32_t elapsed = GetTickCount() - startTick;
    LogMessage(u"## usedmemory: %i bytes (%i ms)\n", used, elapsed);
    std::function<void()> logger;
    {
        // Copied under the lock but called after its release, since a logger that logs would
        // otherwise deadlock on this mutex.
        std::lock_guard lock(State().mutex);
        logger = State().pictureCacheLogger;
    }
    if (logger)
        logger();
}

void SetPictureCacheLogger(std::function<void()> logger)
{
    std::lock_guard lock(State().mutex);
    State().pictureCacheLogger = std::move(logger);
}

void ResetLogForTests()
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.file)
        std::fclose(state.file);
    state.file = nullptr;
    state.started = false;
}

}
