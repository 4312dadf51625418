/*
 * Checks Font from the parsing of its comma-separated value to the pixels it draws. The parsing
 * tests read the getters and the handle behind them. The drawing tests paint on a white surface
 * and take the bounds of all pixels that are no longer white. DrawText and MeasureText change the
 * rectangle they are given, so the tests compare that rectangle as well and start each call with a
 * fresh one where it matters. Wrapping and measuring use a monospaced face, which lets widths be
 * counted in characters.
 */
#include "platform/drawing/DrawTarget.h"
#include "platform/files/TextEncoding.h"
#include "support/ScopedScreen.h"
#include "support/TempFolder.h"
#include "theme/Font.h"
#include "theme/ReferenceImage.h"
#include "theme/ValueGrammar.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nimbrel {
namespace {

// All bits of the 5-6-5 pixel set, the background that InkBounds compares against.
constexpr Pixel565 WhitePixel = 0xFFFF;

Surface WhiteSurface(int width, int height)
{
    Surface surface(width, height);
    DrawTarget(surface).FillRect(surface.Bounds(), WhitePixel);
    return surface;
}

// Grows a rectangle by one pixel cell at a time: ink at 3,4 adds { 3, 4, 4, 5 }, so right and
// bottom lie one past the last inked pixel. Blended edge pixels count as ink too. An untouched
// surface gives an empty rectangle.
Rect InkBounds(const Surface& surface)
{
    // Union has to ignore this empty start; if it counted as the point 0,0, the left and top of
    // the ink would stay at zero.
    Rect ink {};
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            if (surface.PixelAt(x, y) != WhitePixel)
                ink = ink.Union({ x, y, x + 1, y + 1 });
        }
    }
    return ink;
}

// One value text with the screen width it is read at and what each getter must return. The colour
// is stored with red in the low byte, so "#FF0000" is expected as 0x0000FF.
struct GrammarCase {
    const char16_t* text;
    int screenWidth;
    int size;
    int weight;
    bool italic;
    const char16_t* face;
    ColorRef color;
    uint32_t alignment;
    int32_t indent;
};

TEST(Font, ValuesParseByPositionWithTheUnitRuleOnTheSizeAlone)
{
    // The order is size, style, face, colour, alignment, indent, and pieces left out keep their
    // defaults. In the decimal colour case "128" lands on the alignment, which matches no word,
    // and "255" becomes the indent. The "p" in "7p" does not double the indent even at width 480.
    const GrammarCase cases[] = {
        { u"14", 480, 14, 400, false, u"Tahoma", 0, 0, 0 },
        { u"12p,bold,Segoe UI,#FF0000,center,5", 480, 24, 700, false, u"Segoe UI", 0x0000FF, TextFlags::Center, 5 },
        { u"12p,bold,Segoe UI,#FF0000,center,5", 240, 12, 700, false, u"Segoe UI", 0x0000FF, TextFlags::Center, 5 },
        { u"12p,regular,Arial,#000000", 480, 24, 400, false, u"Arial", 0, 0, 0 },
        { u"10p,regular,Segoe UI,#555555,right", 240, 10, 400, false, u"Segoe UI", 0x555555, TextFlags::Right, 0 },
        // A decimal colour is cut into pieces like everything else: "0" alone is no colour.
        { u"9,italic,Verdana,0,128,255,right,7p", 480, 9, 400, true, u"Verdana", NoColor, 0, 255 },
        { u"9,italic,Verdana,#555555,right,7p", 480, 9, 400, true, u"Verdana", 0x555555, TextFlags::Right, 7 },
        // Words are exact and case-sensitive.
        { u"12,BOLD,Arial,#00FF00,Center", 480, 12, 400, false, u"Arial", 0x00FF00, 0, 0 },
        { u"12,bold italic,Arial", 480, 12, 400, false, u"Arial", 0, 0, 0 },
        // A colour that does not parse keeps the context's text colour.
        { u"12,regular,Arial,red", 480, 12, 400, false, u"Arial", NoColor, 0, 0 },
        // A "p" at the start does not double.
        { u"p12", 480, 12, 400, false, u"Tahoma", 0, 0, 0 },
        // A separator right after another stays part of the next piece.
        { u"12,,bold,,Arial", 480, 12, 400, false, u",Arial", 0, 0, 0 },
    };
    for (const auto& c : cases) {
        // The screen has to be in place before the font is made, as "12p" is 24 pixels at width
        // 480 and 12 at width 240.
        test::ScopedScreen screen(c.screenWidth, 640);
        Font font(c.text);
        std::string label = ToUtf8(c.text) + " at width " + std::to_string(c.screenWidth);
        EXPECT_FALSE(font.IsNone()) << label;
        EXPECT_EQ(font.PixelSize(), c.size) << label;
        EXPECT_EQ(font.Weight(), c.weight) << label;
        EXPECT_EQ(font.Italic(), c.italic) << label;
        EXPECT_EQ(font.FaceName(), c.face) << label;
        EXPECT_EQ(font.Color(), c.color) << label;
        EXPECT_EQ(font.Alignment(), c.alignment) << label;
        EXPECT_EQ(font.Indent(), c.indent) << label;
        // An assertion rather than an expectation, because the next line goes through the pointer.
        ASSERT_NE(font.GetHandle(), nullptr) << label;
        EXPECT_EQ(font.GetHandle()->PixelSize(), c.size) << label;
    }
}

TEST(Font, SizesAreClampedAndMalformedValuesGiveTheDefaults)
{
    test::ScopedScreen screen(480, 640);
    struct SizeCase {
        const char16_t* text;
        // Zero and unreadable text give the default of 12, while other values are held between 1
        // and 1024: "-5" becomes 1 and "600p", which is 1200 at this width, becomes 1024. Numbers
        // too long for an int end at the same limits.
        int size;
    } cases[] = {
        { u"", 12 }, { u"garbage", 12 }, { u",,,", 12 }, { u"0", 12 }, { u"-5", 1 }, { u"1", 1 },
        { u"1024", 1024 }, { u"99999", 1024 }, { u"600p", 1024 }, { u"99999999999999999999", 1024 },
        { u"-99999999999999999999p", 1 },
    };
    for (const auto& c : cases) {
        Font font(c.text);
        EXPECT_EQ(font.PixelSize(), c.size) << ToUtf8(c.text);
        EXPECT_EQ(font.FaceName(), u"Tahoma") << ToUtf8(c.text);
        ASSERT_NE(font.GetHandle(), nullptr);
        EXPECT_LE(font.GetHandle()->PixelSize(), MaxFontPixelSize);
    }
    // Names longer than 31 characters are cut, not refused.
    Font longFace(u"12,regular,A face name that is far longer than thirty-one characters");
    EXPECT_EQ(longFace.FaceName().size(), 31u);
}

TEST(Font, NoneDrawsAndMeasuresNothing)
{
    Font font(u"none");
    EXPECT_TRUE(font.IsNone());
    EXPECT_EQ(font.GetHandle(), nullptr);
    Surface surface = WhiteSurface(40, 20);
    DrawTarget target(surface);
    // Neither edge starts at zero, so a rectangle that was cleared or moved would show.
    Rect rect { 1, 2, 30, 15 };
    font.DrawText(target, u"text", rect, TextFlags::Center);
    EXPECT_EQ(rect, (Rect { 1, 2, 30, 15 }));
    font.MeasureText(u"text", rect);
    EXPECT_EQ(rect, (Rect { 1, 2, 30, 15 }));
    EXPECT_TRUE(InkBounds(surface).IsEmpty());
}

TEST(Font, TheIndentMovesTheCallersRectangle)
{
    Font right(u"12,regular,Arial,#000000,right,8");
    Surface surface = WhiteSurface(100, 20);
    DrawTarget target(surface);
    // Right alignment takes the indent off the right edge, 100 - 8 = 92, and the text must end
    // before it.
    Rect rect { 0, 0, 100, 20 };
    right.DrawText(target, u"x", rect, 0);
    EXPECT_EQ(rect, (Rect { 0, 0, 92, 20 }));
    EXPECT_LE(InkBounds(surface).right, 92);

    Font left(u"12,regular,Arial,#000000,left,5");
    Rect second { 0, 0, 100, 20 };
    // The caller's centre bit does not stop the indent, which still moves the left edge from 0 to
    // 5.
    left.DrawText(target, u"x", second, TextFlags::Center);
    EXPECT_EQ(second, (Rect { 5, 0, 100, 20 }));
    // An extra right bit from the caller counts as right alignment.
    Rect third { 0, 0, 100, 20 };
    left.DrawText(target, u"x", third, TextFlags::Right);
    EXPECT_EQ(third, (Rect { 0, 0, 95, 20 }));
}

TEST(Font, WithoutLayoutBitsTheTextIsOneUnclippedLineAtTheTopLeft)
{
    Font font(u"14,regular,Arial,#000000");
    Surface surface = WhiteSurface(120, 40);
    DrawTarget target(surface);
    // Only 20 wide and 8 high, too small for the text, so ink outside it proves that nothing is
    // clipped. The lower limit is the top at 12 plus room for a single line.
    Rect rect { 10, 12, 30, 20 };
    font.DrawText(target, u"A longer line\r\nsecond", rect, 0);
    Rect ink = InkBounds(surface);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.left, 12);
    EXPECT_GT(ink.right, 60);     // not cut at the rectangle's right edge
    EXPECT_GT(ink.bottom, 20);    // nor at its bottom
    EXPECT_LT(ink.bottom, 12 + 16 + 1); // and the line end starts no second line
}

TEST(Font, LayoutBitsDrawUnclippedWithWordBreak)
{
    Font font(u"14,regular,Arial,#000000,center");
    Surface surface = WhiteSurface(120, 60);
    DrawTarget target(surface);
    // The width of 40 forces breaks between the words, and the height of 10 cannot hold the lines
    // they make.
    Rect rect { 40, 0, 80, 10 };
    font.DrawText(target, u"Wide words here", rect, TextFlags::WordBreak);
    Rect ink = InkBounds(surface);
    EXPECT_GT(ink.bottom, 20); // the later lines show below the rectangle
}

TEST(Font, AColourlessFontKeepsTheContextsTextColour)
{
    Font red(u"14,regular,Arial,#FF0000");
    // "none" in the colour place is not a colour, so this font has NoColor and relies on the
    // colour passed to DrawText.
    Font plain(u"14,regular,Arial,none");
    ASSERT_EQ(plain.Color(), NoColor);
    Surface surface = WhiteSurface(60, 20);
    DrawTarget target(surface);
    ColorRef textColor = 0x00FF00;
    Rect rect { 0, 0, 60, 20 };
    // The full block character fills its cell, so the pixel in the middle of the ink has the pure
    // text colour with no blending at an edge. textColor goes in as the current colour and also
    // carries the result out.
    plain.DrawText(target, u"\u2588", rect, 0, &textColor);
    EXPECT_EQ(textColor, 0x00FF00u);
    Rect ink = InkBounds(surface);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_EQ(surface.PixelAt((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2), ToPixel565(0x00FF00));

    rect = { 0, 0, 60, 20 };
    red.DrawText(target, u"x", rect, 0, &textColor);
    EXPECT_EQ(textColor, 0x0000FFu); // the font's colour stays set afterwards
}

TEST(Font, AControlClippedToItsMeasuredTextLosesNoAccentOrDescender)
{
    // A label clips to the box its text measures; accented capitals and descenders stay whole.
    for (const char16_t* value : { u"8,regular,Tahoma", u"9,bold,Arial", u"10,regular,Times New Roman", u"11,regular,Verdana", u"14,regular,Segoe UI" }) {
        Font font(value);
        // The box starts below the surface's top edge, so an accent that rises above it would
        // still be visible on the unclipped surface.
        Rect box { 5, 6, 400, 0 };
        font.MeasureText(u"\u00c9mile \u00c5sa \u00c7agny", box);
        Surface clipped = WhiteSurface(420, 40), whole = WhiteSurface(420, 40);
        DrawTarget clippedTarget(clipped), wholeTarget(whole);
        // The clip is set only after MeasureText has given the box its final size. Both surfaces
        // then get the same text, and equal ink bounds mean that the clip cut nothing off.
        clippedTarget.SetClip(box);
        for (DrawTarget* target : { &clippedTarget, &wholeTarget }) {
            // Each drawing gets its own copy, as DrawText may change the rectangle.
            Rect rect = box;
            font.DrawText(*target, u"\u00c9mile \u00c5sa \u00c7agny", rect, 0);
        }
        EXPECT_EQ(InkBounds(clipped), InkBounds(whole)) << ToUtf8(value);
    }
}

TEST(Font, MeasureTextEnclosesTheWordBrokenText)
{
    Font font(u"10,regular,Courier New,#000000,right,4");
    int w = font.GetHandle()->TextWidth(u"x");
    // The 4 pixels of indent come off first and leave 8 characters. "one two" takes 7 and "three"
    // moves to a second line, which gives a result 7 characters wide and two lines high.
    Rect rect { 3, 5, 3 + 8 * w + 4, 0 };
    font.MeasureText(u"one two three", rect);
    // The indent narrows the width; alignment does not matter for measuring.
    EXPECT_EQ(rect, (Rect { 3, 5, 3 + 7 * w, 5 + 2 * font.GetHandle()->LineHeight() }));
}

// The test turns the width into pixels as widthInChars * w + 4, where the 4 makes up for the
// font's indent.
struct WrapCase {
    const char16_t* text;
    // The width in characters of the monospaced face.
    int widthInChars;
    const char16_t* wrapped;
};

TEST(Font, WrapTextBreaksBetweenWordsAndInsideOnlyAWordLongerThanTheLine)
{
    // An indent of 4 pixels narrows every width by as much.
    Font font(u"10,regular,Courier New,#000000,left,4");
    const int w = font.GetHandle()->TextWidth(u"a");
    ASSERT_GT(w, 0);
    // With 10 characters per line, "Sprechblase" has 11 and is cut after the tenth; its last
    // letter then shares a line with "gezeigt". The spaces at a break are dropped, both of them in
    // "two  spaces", and a lone \n becomes \r\n.
    const WrapCase cases[] = {
        { u"fits", 100, u"fits" },
        { u"", 10, u"" },
        { u"Die Nachricht wird in einer Sprechblase gezeigt", 10, u"Die\r\nNachricht\r\nwird in\r\neiner\r\nSprechblas\r\ne gezeigt" },
        { u"Link: https://example.org/a b", 10, u"Link:\r\nhttps://ex\r\nample.org/\r\na b" },
        { u"abcdefgh", 3, u"abc\r\ndef\r\ngh" },
        { u"two  spaces", 4, u"two\r\nspac\r\nes" },
        { u"line\nend", 10, u"line\r\nend" },
        // Every line takes one character, however narrow.
        { u"ab", 0, u"a\r\nb" },
    };
    for (const WrapCase& c : cases) {
        const std::u16string wrapped = font.WrapText(c.text, c.widthInChars * w + 4);
        EXPECT_EQ(wrapped, c.wrapped) << ToUtf8(c.text);
        // Measured at its widest line, the wrapped text keeps its lines.
        Rect rect { 0, 0, 10000, 0 };
        font.MeasureText(wrapped, rect);
        // The measured width leaves out the indent, so the 4 pixels are added back. Without them
        // the widest line would be too long and would break again.
        EXPECT_EQ(font.WrapText(wrapped, rect.Width() + 4), wrapped) << ToUtf8(c.text);
    }
}

TEST(Font, WrapTextBreaksTextsFarWiderThanTenThousandPixels)
{
    Font font(u"20,regular,Courier New");
    int w = font.GetHandle()->TextWidth(u"a");
    std::u16string text(4000, u'a');
    // Makes sure that the text really is wider than the 10000 pixels this test is about.
    ASSERT_GT(w * 4000, 10000);
    std::u16string wrapped = font.WrapText(text, 10 * w);
    // Every line holds 10 characters.
    size_t breaks = 0;
    // Comparing i + 1 with the size keeps the look-ahead in range and also holds for an empty
    // result, where size() - 1 would wrap around.
    for (size_t i = 0; i + 1 < wrapped.size(); ++i)
        breaks += wrapped[i] == u'\r' && wrapped[i + 1] == u'\n';
    // 4000 characters at 10 per line make 400 lines with 399 breaks between them, each adding two
    // characters.
    EXPECT_EQ(breaks, 4000u / 10 - 1);
    EXPECT_EQ(wrapped.size(), 4000u + 2 * breaks);
}

TEST(Font, AThemeFaceIsLoadedFromAPlainFileNameOfTheProgramFolderOnly)
{
    test::TempFolder folder;
    std::filesystem::create_directories(folder.Path() + "/home");
    // The copy has a file name that differs from its family name, so finding it by "Themed" takes
    // a lookup by file. A machine without this DejaVu file fails here, as copy_file throws.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", folder.Path() + "/home/Themed.ttf");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", folder.Path() + "/Outside.ttf");
    test::ScopedProgramFolder home(folder.Path() + "/home");
    // The reset must come after the program folder is switched and before the first font is made.
    // The second one, at the end, clears up before the temporary folder goes away.
    ResetFontsForTests();

    Font themed(u"12,regular,Themed,#000000");
    ASSERT_NE(themed.GetHandle(), nullptr);
    EXPECT_EQ(themed.GetHandle()->FilePath(), folder.Path() + "/home/Themed.ttf");

    // Two of these values would reach Outside.ttf one level up if they were simply joined to the
    // program folder, and the third starts at the root. All must fall back to an installed face
    // and still give a usable handle.
    for (const char16_t* value : { u"12,regular,..\\Outside", u"12,regular,../Outside", u"12,regular,\\tmp\\Outside" }) {
        Font outside(value);
        ASSERT_NE(outside.GetHandle(), nullptr);
        EXPECT_NE(outside.GetHandle()->FilePath(), folder.Path() + "/Outside.ttf") << ToUtf8(value);
        EXPECT_EQ(outside.GetHandle()->Family(), "Liberation Sans") << ToUtf8(value);
    }
    ResetFontsForTests();
}

TEST(Font, TextDrawingMatchesItsReference)
{
    test::ScopedScreen screen(240, 320);
    Surface surface = WhiteSurface(160, 90);
    DrawTarget target(surface);
    struct Line {
        const char16_t* font;
        Rect rect;
        uint32_t extra;
        const char16_t* text;
    } lines[] = {
        { u"12,regular,Arial,#000000", { 2, 2, 158, 20 }, 0, u"Left Arial 12" },
        { u"12,bold,Tahoma,#C00000,center", { 2, 18, 158, 36 }, 0, u"Bold centred" },
        { u"11,italic,Times New Roman,#0000C0,right,4", { 2, 34, 158, 52 }, 0, u"Italic right" },
        { u"10,regular,DejaVu Sans,#006000", { 2, 52, 78, 88 }, TextFlags::WordBreak | TextFlags::VCenter, u"Two lines of wrapped text" },
        { u"10,regular,Verdana,#000000,center", { 80, 52, 158, 88 }, TextFlags::Bottom, u"\u00c9t\u00e9 \u0416\u4e2d" },
    };
    // The reference must not be const, since DrawText takes line.rect and moves its edge by the
    // indent: the italic line's right edge goes from 158 to 154.
    for (auto& line : lines) {
        Font font(line.font);
        font.DrawText(target, line.text, line.rect, line.extra);
    }
    // The whole surface is compared at once, so a change in any one line, or in the faces the
    // machine supplies, can make it differ.
    test::ExpectMatchesReference(surface, "font_lines");
}

}
}
