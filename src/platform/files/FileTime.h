#pragma once

#include <cstdint>
#include <optional>

namespace nimbrel {

// A point in time as the phone counts it: 100-nanosecond intervals since
// 1 January 1601, 00:00. Whether it is UTC or local time depends on where it
// came from; the routines below say which they expect.
struct FileTime {
    int64_t ticks { 0 };
    bool operator==(const FileTime&) const = default;
};

// A calendar date and time, broken into fields (month 1-12, day 1-31).
struct SystemTime {
    int year { 1601 };
    int month { 1 };
    int day { 1 };
    int hour { 0 };
    int minute { 0 };
    int second { 0 };
    int milliseconds { 0 };
    bool operator==(const SystemTime&) const = default;
};

constexpr int64_t FileTimeTicksPerSecond = 10'000'000;

// Fails for a negative time or one past the year 30827.
std::optional<SystemTime> FileTimeToSystemTime(FileTime time);
// Fails when a field is out of its range (year 1601-30827, month 1-12, the month's days, ...).
std::optional<FileTime> SystemTimeToFileTime(const SystemTime& time);

// Conversions between UTC and the process's local time zone (TZ); fail when
// the time lies outside what the C library can convert.
std::optional<FileTime> UtcToLocalFileTime(FileTime utc);
std::optional<FileTime> LocalToUtcFileTime(FileTime local);

// The time of a DOS date and time pair as stored in zip archives, taken as
// written (no time-zone conversion). Fields out of range are not checked by
// the format; an impossible date fails.
std::optional<FileTime> DosDateTimeToFileTime(uint16_t date, uint16_t time);

// The current time in UTC.
FileTime CurrentFileTime();

}
