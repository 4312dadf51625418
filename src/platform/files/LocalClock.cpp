/*
 * Gives the program's local time and its UTC counterpart, either from the real clock or from a
 * wall clock fixed by NIMBREL_CLOCK or a test. Both public getters ask FixedLocalNow() first and
 * use the real clock when it returns nothing. The fixed clock is one shared object under a mutex;
 * it stores a base time and the tick count at that moment, and the current time is worked out from
 * the two on each call.
 */
#include "platform/files/LocalClock.h"

#include "platform/files/Clock.h"
#include "platform/files/SystemInfo.h"

#include <cstdlib>
#include <mutex>

namespace nimbrel {

namespace {

struct FixedClock {
    std::mutex mutex;
    // Set before the variable is looked at, so an unset or unusable value is not looked up again
    // on later calls.
    bool environmentRead { false };
    // The wall clock set by NIMBREL_CLOCK or a test, and the tick count when it was set.
    std::optional<FileTime> base;
    uint32_t baseTick { 0 };
};

FixedClock& Fixed()
{
    static FixedClock clock;
    return clock;
}

// If the conversion to local time fails, the UTC fields are returned instead, and a default
// SystemTime if those cannot be produced either.
SystemTime RealLocalTime()
{
    const FileTime now = CurrentFileTime();
    if (auto local = UtcToLocalFileTime(now))
        if (auto time = FileTimeToSystemTime(*local))
            return *time;
    return FileTimeToSystemTime(now).value_or(SystemTime {});
}

// Today's date at the given hour and minute.
std::optional<FileTime> Today(const SystemTime& hourAndMinute)
{
    SystemTime time = RealLocalTime();
    time.hour = hourAndMinute.hour;
    time.minute = hourAndMinute.minute;
    time.second = 0;
    time.milliseconds = 0;
    return SystemTimeToFileTime(time);
}

}

std::optional<SystemTime> ParseClockTime(std::string_view text)
{
    auto digit = [&](size_t i) { return text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1; };
    // The length test comes first because digit() indexes the text without a bounds check. "7:45"
    // is refused, while "07:45" gives hour 7 and minute 45.
    if (text.size() != 5 || text[2] != ':')
        return std::nullopt;
    for (size_t i : { 0, 1, 3, 4 })
        if (digit(i) < 0)
            return std::nullopt;
    SystemTime time;
    time.hour = digit(0) * 10 + digit(1);
    time.minute = digit(3) * 10 + digit(4);
    if (time.hour > 23 || time.minute > 59)
        return std::nullopt;
    return time;
}

namespace {

// The local time the fixed clock shows now; nothing while the real clock runs.
std::optional<FileTime> FixedLocalNow()
{
    FixedClock& fixed = Fixed();
    std::lock_guard lock(fixed.mutex);
    if (!fixed.environmentRead) {
        fixed.environmentRead = true;
        if (const char* text = std::getenv("NIMBREL_CLOCK"); text && *text) {
            if (auto time = ParseClockTime(text)) {
                fixed.base = Today(*time);
                fixed.baseTick = GetTickCount();
            } else {
                WarnUnusableVariable("NIMBREL_CLOCK", text, "a time HH:MM from 00:00 to 23:59", "the local time");
            }
        }
    }
    if (!fixed.base)
        return std::nullopt;
    // A tick count that went back (a new virtual clock) counts as no time passed.
    const int32_t elapsed = static_cast<int32_t>(GetTickCount() - fixed.baseTick);
    // Elapsed milliseconds become 100-nanosecond units: 1500 ms adds 15,000,000. The unsigned
    // subtraction above survives a wrap of the counter, so from 0xFFFFFFF0 to 0x10 is 32 ms.
    return FileTime { fixed.base->ticks + (elapsed > 0 ? elapsed : 0) * int64_t(10000) };
}

}

SystemTime GetLocalTime()
{
    if (std::optional<FileTime> now = FixedLocalNow())
        return FileTimeToSystemTime(*now).value_or(SystemTime {});
    return RealLocalTime();
}

FileTime GetClockFileTime()
{
    if (std::optional<FileTime> now = FixedLocalNow())
        if (std::optional<FileTime> utc = LocalToUtcFileTime(*now))
            return *utc;
    return CurrentFileTime();
}

void SetLocalTimeForTests(std::optional<SystemTime> time)
{
    FixedClock& fixed = Fixed();
    std::lock_guard lock(fixed.mutex);
    // A given time marks the variable as read, so it cannot replace the test's time; no time
    // clears the mark.
    fixed.environmentRead = time.has_value();
    fixed.base = time ? SystemTimeToFileTime(*time) : std::nullopt;
    fixed.baseTick = GetTickCount();
}

}
