/*
 * Checks the readers that turn theme text into integers, pixel counts, floats, colours and keyword
 * arguments. Apart from the test of the VGA check itself, each test walks a table of inputs and
 * prints the input when a value differs. The pixel unit depends on shared state: the VGA answer is
 * measured once and then kept, so a test has to set its screen before the first question and reset
 * the answer to have a new size measured.
 */
#include "support/ScopedScreen.h"
#include "theme/ValueGrammar.h"

#include <cfloat>
#include <climits>
#include <gtest/gtest.h>

namespace nimbrel {
namespace {

// Cuts each UTF-16 unit down to one char. That will do for labelling a failure, but units above
// 0xFF, such as the full-width digit, lose their upper half, so the result is no use for
// comparing.
std::string Narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

TEST(ValueGrammar, LeadingIntegersFollowTheCLibraryRulesAndSaturate)
{
    struct Case {
        std::u16string text;
        int32_t value;
    } cases[] = {
        { u"42", 42 }, { u"  -17xyz", -17 }, { u"+8", 8 }, { u"\t\n5", 5 }, { u"", 0 }, { u"abc", 0 }, { u"-", 0 },
        { u"p5", 0 }, { u"12.9", 12 }, { u"2147483647", INT32_MAX }, { u"2147483648", INT32_MAX },
        { u"-2147483648", INT32_MIN }, { u"-2147483649", INT32_MIN }, { u"99999999999999999999999999", INT32_MAX },
        { u"-99999999999999999999999999", INT32_MIN }, { u"\u00a05", 0 }, { u"\uff15", 0 },
    };
    // Values past either end stop there: 2147483648 gives INT32_MAX. The no-break space does not
    // count as leading blank nor the full-width five as a digit, so both give 0.
    for (const auto& c : cases)
        EXPECT_EQ(ReadLeadingInteger(c.text), c.value) << Narrow(c.text);
}

TEST(ValueGrammar, ThePixelUnitDoublesOnlyOnVgaAndOnlyAfterTheFirstCharacter)
{
    // The p has to follow the digits directly: 10,20p stops at the comma and stays 10. Doubling
    // saturates as well, since twice 1500000000 is above INT32_MAX.
    struct Case {
        std::u16string text;
        int32_t qvga;
        int32_t vga;
    } cases[] = {
        { u"12", 12, 12 }, { u"12p", 12, 24 }, { u"-6p", -6, -12 }, { u"10,20p", 10, 20 }, { u"p5", 0, 0 },
        { u"p5p", 0, 0 }, { u"1500000000p", 1500000000, INT32_MAX }, { u"-1500000000p", -1500000000, INT32_MIN },
    };
    {
        // The inner block ends this screen before the 480 by 640 one is set up, so the two do not
        // overlap.
        test::ScopedScreen screen(240, 320);
        EXPECT_FALSE(IsVgaScreen());
        for (const auto& c : cases)
            EXPECT_EQ(ReadUnitInteger(c.text), c.qvga) << Narrow(c.text);
    }
    test::ScopedScreen screen(480, 640);
    EXPECT_TRUE(IsVgaScreen());
    for (const auto& c : cases)
        EXPECT_EQ(ReadUnitInteger(c.text), c.vga) << Narrow(c.text);
}

TEST(ValueGrammar, TheVgaCheckIsMeasuredOnceAndSurvivesRotation)
{
    test::ScopedScreen screen(480, 640);
    EXPECT_TRUE(IsVgaScreen());
    SetScreenSize({ 240, 320 });
    EXPECT_TRUE(IsVgaScreen());
    // A width of 479 is one pixel short of the VGA size used above, and it counts only because the
    // kept answer is dropped next.
    SetScreenSize({ 479, 640 });
    ResetVgaScreenForTests();
    EXPECT_FALSE(IsVgaScreen());
}

TEST(ValueGrammar, FloatsParseIndependentlyOfTheLocaleAndNeverFail)
{
    struct Case {
        std::u16string text;
        float value;
    } cases[] = {
        { u"0.5", 0.5f }, { u"  -2.25x", -2.25f }, { u"+3", 3.0f }, { u".75", 0.75f }, { u"1e3", 1000.0f },
        { u"2,5", 2.0f }, { u"abc", 0.0f }, { u"", 0.0f }, { u"-", 0.0f }, { u"+-1", 0.0f }, { u"inf", 0.0f },
        { u"nan", 0.0f }, { u"1e999", FLT_MAX }, { u"-1e999", -FLT_MAX }, { u"1e-999", 0.0f }, { u"1e", 1.0f },
        { u"7p", 7.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLeadingFloat(c.text), c.value) << Narrow(c.text);
}

TEST(ValueGrammar, ColoursAreHexOrThreeDecimalComponents)
{
    // Red sits in the lowest byte, so #FF8000 becomes 0x000080FF. Hex digits are taken in pairs
    // from the left and missing ones count as 0. Decimal components keep their low 8 bits: 300 is
    // 0x12C and gives 0x2C.
    struct Case {
        std::u16string text;
        ColorRef color;
    } cases[] = {
        { u"#FF8000", 0x000080FF }, { u"255,128,0", 0x000080FF }, { u"255,128", NoColor }, { u"300,0,0", 0x0000002C },
        { u"#ff8000", 0x000080FF }, { u"#FF", 0x000000FF }, { u"#F", 0x0000000F }, { u"#", 0 }, { u"#GG0000", 0 },
        { u"#FF80001234", 0x000080FF }, { u"1,2,3,4", 0x00030201 }, { u"-1,0,0", 0x000000FF }, { u"", NoColor },
        { u"a,b,c", 0 }, { u" 10, 20, 30", 0x001E140A }, { u"99999999999,0,0", 0x000000FF },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseColor(c.text), c.color) << Narrow(c.text);
}

TEST(ValueGrammar, KeywordArgumentsAreFoundOnlyAtTheStartOrAfterAComma)
{
    // The first closing parenthesis ends the argument, so auto(a(b)) gives a(b. A blank between
    // comma and keyword prevents a match.
    struct Case {
        std::u16string value;
        bool found;
        std::u16string argument;
    } cases[] = {
        { u"auto(left)", true, u"left" }, { u"xauto(left)", false, u"" }, { u"fill(#FF0000),auto(top)", true, u"top" },
        { u"auto()", true, u"" }, { u"auto(left", false, u"" }, { u"auto", false, u"" },
        { u"xauto(a),auto(b)", false, u"" }, { u"auto(a(b))", true, u"a(b" }, { u", auto(x)", false, u"" },
    };
    for (const auto& c : cases) {
        std::u16string argument;
        EXPECT_EQ(ExtractKeywordArgument(c.value, u"auto", argument), c.found) << Narrow(c.value);
        if (c.found) {
            EXPECT_EQ(argument, c.argument) << Narrow(c.value);
        }
    }
}

}
}
