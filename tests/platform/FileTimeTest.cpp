/*
 * Checks conversions between calendar fields, tick counts, packed DOS stamps and local time. A
 * FileTime counts steps of 100 nanoseconds from the start of 1601, and conversions that can fail
 * return an empty optional. Most tests build their expected values with SystemTimeToFileTime, so
 * the first test, which also pins one absolute tick count, supports the others.
 */
#include "platform/files/FileTime.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace nimbrel {
namespace {

TEST(FileTime, CalendarFieldsRoundTripAcrossTheRange)
{
    for (SystemTime t : { SystemTime { 1601, 1, 1, 0, 0, 0, 0 }, SystemTime { 1970, 1, 1, 0, 0, 0, 0 },
             SystemTime { 2000, 2, 29, 23, 59, 59, 999 }, SystemTime { 2026, 12, 17, 5, 4, 3, 2 }, SystemTime { 30827, 12, 31, 23, 59, 59, 999 } }) {
        auto time = SystemTimeToFileTime(t);
        ASSERT_TRUE(time) << t.year;
        EXPECT_EQ(FileTimeToSystemTime(*time), t) << t.year;
    }
    // A round trip alone would pass with a wrong starting point. From 1601 to 1970 there are
    // 134774 days, or 11644473600 seconds, of ten million ticks each.
    EXPECT_EQ(SystemTimeToFileTime({ 1970, 1, 1, 0, 0, 0, 0 })->ticks, 116444736000000000);
}

TEST(FileTime, ImpossibleFieldsAndTimesFailToConvert)
{
    EXPECT_FALSE(SystemTimeToFileTime({ 2023, 2, 29, 0, 0, 0, 0 }));
    EXPECT_FALSE(SystemTimeToFileTime({ 1600, 12, 31, 0, 0, 0, 0 }));
    EXPECT_FALSE(SystemTimeToFileTime({ 2026, 1, 1, 24, 0, 0, 0 }));
    EXPECT_FALSE(FileTimeToSystemTime(FileTime { -1 }));
    // The largest count reaches into the year 30828, one past the last year that converts.
    EXPECT_FALSE(FileTimeToSystemTime(FileTime { INT64_MAX }));
}

TEST(FileTime, DosDateAndTimeAreReadFieldByField)
{
    // The year counts from 1980, so 46 gives 2026, and seconds are stored in twos, so 15 gives 30.
    uint16_t date = (46 << 9) | (3 << 5) | 7;
    uint16_t time = (13 << 11) | (45 << 5) | 15;
    EXPECT_EQ(DosDateTimeToFileTime(date, time), SystemTimeToFileTime({ 2026, 3, 7, 13, 45, 30, 0 }));
    EXPECT_FALSE(DosDateTimeToFileTime(0, 0)); // month 0
}

TEST(FileTime, LocalAndUtcConvertWithTheTimeZoneOffset)
{
    const char* previous = std::getenv("TZ");
    // Copied, because setenv may make the pointer from getenv invalid.
    std::string saved = previous ? previous : "";
    // Five hours behind UTC, four in summer, so 17:00 becomes 12:00 in January and 13:00 in July.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    FileTime winterUtc = *SystemTimeToFileTime({ 2026, 1, 10, 17, 0, 0, 0 });
    FileTime summerUtc = *SystemTimeToFileTime({ 2026, 7, 10, 17, 0, 0, 0 });
    EXPECT_EQ(UtcToLocalFileTime(winterUtc), SystemTimeToFileTime({ 2026, 1, 10, 12, 0, 0, 0 }));
    EXPECT_EQ(UtcToLocalFileTime(summerUtc), SystemTimeToFileTime({ 2026, 7, 10, 13, 0, 0, 0 }));
    EXPECT_EQ(LocalToUtcFileTime(*UtcToLocalFileTime(winterUtc)), winterUtc);
    EXPECT_EQ(LocalToUtcFileTime(*UtcToLocalFileTime(summerUtc)), summerUtc);
    // The zone belongs to the whole process, so it is put back for later tests; an unset variable
    // is not the same as an empty one.
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}
}
