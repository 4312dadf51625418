/*
 * Converts between tick counts, calendar fields, DOS stamps and local time in whole numbers.
 * Calendar work goes through a day number counted from 1970, which EpochDay1601 shifts to the tick
 * count's own start. The zone conversions ask localtime_r for the local time and carry the part
 * below a second around it, because the C library counts whole seconds here. The range checks of
 * the two field conversions also serve the zone and DOS routines.
 */
#include "platform/files/FileTime.h"

#include <chrono>
#include <ctime>

namespace nimbrel {

namespace {

constexpr int64_t TicksPerMillisecond = 10'000;
constexpr int64_t TicksPerDay = 86'400 * FileTimeTicksPerSecond;
// Seconds from 1 January 1601 to 1 January 1970.
constexpr int64_t UnixEpochSeconds = 11'644'473'600;
constexpr int MaxYear = 30827;

// Days since 1 January 1970 of a proleptic Gregorian date.
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, so that the leap day comes last; January and February belong
    // to the year before.
    y -= m <= 2;
    // Division rounds toward zero, so 399 is taken off first to make negative years round down.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Gives the days before each month, counted from March: 0, 31, 61 and so on.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1970, y is 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468;
}

constexpr void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out leap days before dividing by 365. The last day of an era, doe
    // 146096, gives 145999 / 365 = 399; uncorrected it would give 400, a year too many.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

constexpr int DaysInMonth(int year, int month)
{
    constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Comes to -134774 days, which at 86,400 seconds each matches UnixEpochSeconds.
constexpr int64_t EpochDay1601 = DaysFromCivil(1601, 1, 1);

}

std::optional<SystemTime> FileTimeToSystemTime(FileTime time)
{
    if (time.ticks < 0)
        return std::nullopt;
    int64_t days = time.ticks / TicksPerDay;
    int64_t rest = time.ticks % TicksPerDay;
    SystemTime out;
    CivilFromDays(days + EpochDay1601, out.year, out.month, out.day);
    // The largest tick count falls in the year 30828, so this cuts off only that last, partial
    // year.
    if (out.year > MaxYear)
        return std::nullopt;
    out.hour = static_cast<int>(rest / (3600 * FileTimeTicksPerSecond));
    rest %= 3600 * FileTimeTicksPerSecond;
    out.minute = static_cast<int>(rest / (60 * FileTimeTicksPerSecond));
    rest %= 60 * FileTimeTicksPerSecond;
    out.second = static_cast<int>(rest / FileTimeTicksPerSecond);
    rest %= FileTimeTicksPerSecond;
    out.milliseconds = static_cast<int>(rest / TicksPerMillisecond);
    return out;
}

std::optional<FileTime> SystemTimeToFileTime(const SystemTime& t)
{
    // The month is tested before DaysInMonth is called, which uses it as an array index.
    if (t.year < 1601 || t.year > MaxYear || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month)
        || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 || t.milliseconds < 0
        || t.milliseconds > 999)
        return std::nullopt;
    int64_t days = DaysFromCivil(t.year, t.month, t.day) - EpochDay1601;
    int64_t seconds = days * 86'400 + t.hour * 3600 + t.minute * 60 + t.second;
    return FileTime { seconds * FileTimeTicksPerSecond + t.milliseconds * TicksPerMillisecond };
}

std::optional<FileTime> UtcToLocalFileTime(FileTime utc)
{
    if (utc.ticks < 0)
        return std::nullopt;
    int64_t seconds = utc.ticks / FileTimeTicksPerSecond;
    int64_t fraction = utc.ticks % FileTimeTicksPerSecond;
    std::time_t unixSeconds = static_cast<std::time_t>(seconds - UnixEpochSeconds);
    std::tm local {};
    if (!localtime_r(&unixSeconds, &local))
        return std::nullopt;
    // The C library may report second 60 for a leap second, which SystemTimeToFileTime would
    // refuse, so it is held at 59.
    SystemTime t { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
        local.tm_sec > 59 ? 59 : local.tm_sec, 0 };
    auto result = SystemTimeToFileTime(t);
    if (!result)
        return std::nullopt;
    // Added back as ticks, because the milliseconds field would lose everything finer than 1 ms.
    result->ticks += fraction;
    return result;
}

std::optional<FileTime> LocalToUtcFileTime(FileTime local)
{
    // Serves only as the range check; the fields are not read.
    auto t = FileTimeToSystemTime(local);
    if (!t)
        return std::nullopt;
    // The offset at this local time: treat the fields as UTC, convert back to
    // local, and take the difference; twice, so a time near a change of
    // offset settles on the offset valid at that moment.
    int64_t asUtcSeconds = local.ticks / FileTimeTicksPerSecond - UnixEpochSeconds;
    int64_t fraction = local.ticks % FileTimeTicksPerSecond;
    int64_t guess = asUtcSeconds;
    // Say the offset goes from +1 to +2 hours at 01:00 UTC. Local 01:30 is first probed as 01:30
    // UTC, where +2 gives 23:30 the day before; there the offset is +1, and the second round gives
    // the right 00:30 UTC.
    for (int round = 0; round < 2; ++round) {
        std::time_t probe = static_cast<std::time_t>(guess);
        std::tm tm {};
        if (!localtime_r(&probe, &tm))
            return std::nullopt;
        int64_t offset = tm.tm_gmtoff;
        guess = asUtcSeconds - offset;
    }
    int64_t ticks = (guess + UnixEpochSeconds) * FileTimeTicksPerSecond + fraction;
    // East of Greenwich, the first hours of 1601 fall before the count's start in UTC.
    if (ticks < 0)
        return std::nullopt;
    return FileTime { ticks };
}

std::optional<FileTime> DosDateTimeToFileTime(uint16_t date, uint16_t time)
{
    SystemTime t;
    // Date 0x5821 unpacks to 44, 1 and 1, which is 1 January 2024. Seconds are stored halved, so
    // 30 and 31 give 60 and 62, which SystemTimeToFileTime refuses, as it does month or day 0.
    t.year = 1980 + (date >> 9);
    t.month = (date >> 5) & 15;
    t.day = date & 31;
    t.hour = time >> 11;
    t.minute = (time >> 5) & 63;
    t.second = 2 * (time & 31);
    return SystemTimeToFileTime(t);
}

FileTime CurrentFileTime()
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    // One tick is 100 nanoseconds; the count from 1970 is then moved to start at 1601.
    int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    return FileTime { ticks + UnixEpochSeconds * FileTimeTicksPerSecond };
}

}
