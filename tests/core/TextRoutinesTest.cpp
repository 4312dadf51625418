/*
 * Checks the shared text helpers: splitting, trimming, path building, escaping of control
 * characters, and reading and writing dates and times. Most tests run a table of inputs against
 * expected results. Expected times are built by At, and a scoped time zone fixes the local zone
 * where the result depends on it.
 */
#include "core/TextRoutines.h"
#include "platform/files/FileSystem.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace nimbrel {
namespace {

TEST(SplitString, DropsEmptyPiecesAndSkipsASeparatorRightAfterAnother)
{
    // The search resumes one character past a separator, so one that follows directly becomes
    // text: "a,,b" gives "a" and ",b" with one separator counted. Empty pieces are dropped, but a
    // text without any separator is kept whole, even when empty.
    struct Case {
        std::u16string text;
        std::u16string separator;
        std::vector<std::u16string> pieces;
        // The return value counts separators, not pieces: ",a," returns 2 for its single piece.
        int separators;
    } cases[] = {
        { u"a,b,c", u",", { u"a", u"b", u"c" }, 2 },
        { u",a,", u",", { u"a" }, 2 },
        { u"a,,b", u",", { u"a", u",b" }, 1 },
        { u"a,,,b", u",", { u"a", u",", u"b" }, 2 },
        { u"abc", u",", { u"abc" }, 0 },
        { u"", u",", { u"" }, 0 },
        { u",", u",", {}, 1 },
        { u"a::b::c", u"::", { u"a", u"b", u"c" }, 2 },
        { u"abc", u"", { u"abc" }, 0 },
    };
    for (const auto& c : cases) {
        // The old content shows that the result replaces what the vector held.
        std::vector<std::u16string> pieces { u"old" };
        EXPECT_EQ(SplitString(c.text, c.separator, pieces), c.separators) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(pieces, c.pieces) << std::string(c.text.begin(), c.text.end());
        // Room for two only: the call still returns the full number of pieces, 3 for "a,b,c", and
        // just the first two can be compared.
        std::u16string_view views[2];
        EXPECT_EQ(SplitStringViews(c.text, c.separator, views, 2), c.pieces.size());
        for (size_t i = 0; i < std::min<size_t>(2, c.pieces.size()); ++i)
            EXPECT_EQ(views[i], c.pieces[i]);
    }
}

TEST(MakeAbsolutePath, PlacesNamesWithoutLeadingBackslashInTheProgramFolder)
{
    test::TempFolder folder;
    test::ScopedProgramFolder home(folder.Path());
    std::u16string program = folder.SystemPath();
    EXPECT_EQ(MakeAbsolutePath(u"\\Windows\\x.ttf"), u"\\Windows\\x.ttf");
    EXPECT_EQ(MakeAbsolutePath(u"log.txt"), program + u"\\log.txt");
    EXPECT_EQ(MakeAbsolutePath(u"themes\\x.ini"), program + u"\\themes\\x.ini");
    EXPECT_EQ(MakeAbsolutePath(u""), program + u"\\");
}

TEST(TrimWhiteSpace, RemovesTheFixedWhiteSpaceTableAtBothEnds)
{
    EXPECT_EQ(TrimWhiteSpace(u" \t\r\n a b \u00a0\u3000"), u"a b");
    EXPECT_EQ(TrimWhiteSpace(u"   "), u"");
    EXPECT_EQ(TrimWhiteSpace(u"\u00e9"), u"\u00e9");
}

TEST(EscapeControlCharacters, NothingATerminalWouldActOnIsLeftAndEachEscapeReadsBackOneWay)
{
    struct Case {
        const char* what;
        std::u16string_view text;
        std::u16string_view shown;
    };
    // Doubling the backslash keeps escapes apart from typed text: a real ESC becomes \x1B, while a
    // typed \x1b becomes \\x1b. The case with NUL states its length of 4, as the text would
    // otherwise end at once.
    const Case cases[] = {
        { "plain text and letters beyond ASCII stay", u"Anna M\u00fcller \u041f 😀", u"Anna M\u00fcller \u041f 😀" },
        { "an escape sequence that would clear the screen", u"a\x1b[2Jb", u"a\\x1B[2Jb" },
        { "a title-setting sequence ended by BEL", u"\x1b]0;owned\x07", u"\\x1B]0;owned\\x07" },
        { "line breaks and tabs", u"one\r\ntwo\tthree", u"one\\r\\ntwo\\tthree" },
        { "a backslash, so \\x1b typed by someone reads back as typed", u"\\x1b", u"\\\\x1b" },
        { "NUL, DEL and the C1 controls (CSI among them)", std::u16string_view(u"\0\x7f\x9b\x85", 4), u"\\x00\\x7F\\x9B\\x85" },
        { "the empty text", u"", u"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeControlCharacters(c.text), c.shown) << c.what;
}

// Runs a test in a fixed time zone and restores the previous one.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The value is copied because setenv may invalidate the pointer from getenv. The flag
        // keeps a variable that was unset apart from one that was empty.
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous, m_had = true;
        setenv("TZ", zone, 1);
        // Makes the C library read the changed TZ.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            setenv("TZ", m_previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_previous;
    bool m_had { false };
};

FileTime At(int year, int month, int day, int hour = 0, int minute = 0)
{
    // The conversion result is dereferenced unchecked, so pass only dates that exist.
    return *SystemTimeToFileTime({ year, month, day, hour, minute, 0, 0 });
}

TEST(Dates, ParseDateReadsMonthDayYearAndIsoDatesAsMidnight)
{
    // Two-digit years turn over at 30: 29 is read as 2029, 30 as 1930.
    struct Case {
        std::u16string text;
        FileTime expected;
    } cases[] = {
        { u"3/7/2026", At(2026, 3, 7) },
        { u" 12/31/1999 ", At(1999, 12, 31) },
        { u"2/29/2024", At(2024, 2, 29) },
        { u"1/2/29", At(2029, 1, 2) },
        { u"1/2/30", At(1930, 1, 2) },
        { u"1/2/00", At(2000, 1, 2) },
        { u"2026-03-07", At(2026, 3, 7) },
    };
    for (const auto& c : cases) {
        FileTime parsed { -5 };
        EXPECT_TRUE(ParseDate(c.text, parsed)) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(parsed, c.expected) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(Dates, ParseDateFailsWithoutTouchingTheTimeWhenAnyStepFails)
{
    // Years need two or four digits, which rules out "026" and "20266". Days must exist in their
    // month, and 1600 lies before the first year a file time can hold, 1601.
    for (std::u16string text : { u"", u"tomorrow", u"2/30/2024", u"13/1/2026", u"0/1/2026", u"1/2/026", u"1/2/20266",
             u"1/2", u"1/2/2026x", u"2026-3", u"1/1/1600", u"-1/2/2026", u"99999999999/1/2026" }) {
        // The 42 must survive, which shows that nothing is written before every step has
        // succeeded.
        FileTime time { 42 };
        EXPECT_FALSE(ParseDate(text, time)) << std::string(text.begin(), text.end());
        EXPECT_EQ(time.ticks, 42);
    }
}

TEST(Dates, FormatDateWritesFourDigitYearsAndRoundTrips)
{
    // The late hour must not carry the date over to the 8th.
    EXPECT_EQ(FormatDate(At(2026, 3, 7, 23, 59)), u"3/7/2026");
    EXPECT_EQ(FormatDate(At(1931, 12, 25)), u"12/25/1931");
    FileTime parsed;
    // 1905 returns only because the year is written in full; a short "05" would be read as 2005.
    ASSERT_TRUE(ParseDate(FormatDate(At(1905, 6, 1)), parsed));
    EXPECT_EQ(parsed, At(1905, 6, 1));
}

TEST(Dates, FormatTimeShowsLocalHoursAndMinutesWithAmPm)
{
    ScopedTimeZone zone("UTC0");
    EXPECT_EQ(FormatTime(At(2026, 3, 7, 0, 5)), u"12:05 AM");
    EXPECT_EQ(FormatTime(At(2026, 3, 7, 9, 30)), u"9:30 AM");
    EXPECT_EQ(FormatTime(At(2026, 3, 7, 12, 0)), u"12:00 PM");
    EXPECT_EQ(FormatTime(At(2026, 3, 7, 23, 59)), u"11:59 PM");
    // In this zone 17:00 UTC is 12:00 in January, five hours behind, and 13:00 in July, when
    // summer time makes it four. It is destroyed before the outer zone, so the settings are
    // restored in reverse order.
    ScopedTimeZone eastern("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(FormatTime(At(2026, 1, 7, 17, 0)), u"12:00 PM");
    EXPECT_EQ(FormatTime(At(2026, 7, 7, 17, 0)), u"1:00 PM");
}

TEST(Dates, TimesThatCannotBeConvertedFormatAsEmptyText)
{
    // One value lies just before the earliest file time and the other far beyond any usable year;
    // both must give empty text.
    EXPECT_EQ(FormatDate(FileTime { -1 }), u"");
    EXPECT_EQ(FormatTime(FileTime { -1 }), u"");
    EXPECT_EQ(FormatDate(FileTime { INT64_MAX }), u"");
    EXPECT_EQ(FormatTime(FileTime { INT64_MAX }), u"");
}

}
}
