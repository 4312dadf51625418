#include "platform/drawing/DrawTarget.h"
#include "platform/text/TextEngine.h"
#include "support/PngReader.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace nimbrel {
namespace {

constexpr Pixel565 White = 0xFFFF;
constexpr Pixel565 Black = 0x0000;

std::shared_ptr<TextFace> Open(std::u16string face, int size, int weight = 400, bool italic = false)
{
    auto opened = OpenFontFace({ std::move(face), size, weight, italic });
    EXPECT_TRUE(opened);
    return opened;
}

// The smallest rectangle holding every pixel that is not the background; empty when none.
Rect InkBounds(const Surface& surface, Pixel565 background = White)
{
    Rect ink {};
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            if (surface.PixelAt(x, y) != background)
                ink = ink.Union({ x, y, x + 1, y + 1 });
        }
    }
    return ink;
}

Surface WhiteSurface(int width, int height)
{
    Surface surface(width, height);
    DrawTarget(surface).FillRect(surface.Bounds(), White);
    return surface;
}

struct FamilyCase {
    std::u16string requested;
    std::string expected;
};

TEST(TextEngine, FacesThatAreNotInstalledFallBackToMetricCompatibleOnes)
{
    const FamilyCase cases[] = {
        { u"Arial", "Liberation Sans" },
        { u"Tahoma", "Liberation Sans" },
        { u"Segoe UI", "Liberation Sans" },
        { u"Times New Roman", "Liberation Serif" },
        { u"Courier New", "Liberation Mono" },
        { u"Verdana", "DejaVu Sans" },
        { u"No Such Face At All", "Liberation Sans" },
        { u"", "Liberation Sans" },
        { u"DejaVu Serif", "DejaVu Serif" },
        { u"liberation mono", "Liberation Mono" },
    };
    for (const auto& c : cases) {
        auto face = Open(c.requested, 14);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->Family(), c.expected) << std::string(c.requested.begin(), c.requested.end());
    }
}

TEST(TextEngine, BoldAndItalicPickTheMatchingFiles)
{
    auto regular = Open(u"Arial", 14);
    auto bold = Open(u"Arial", 14, 700);
    auto italic = Open(u"Arial", 14, 400, true);
    EXPECT_NE(regular->FilePath(), bold->FilePath());
    EXPECT_NE(regular->FilePath(), italic->FilePath());
    EXPECT_NE(bold->FilePath().find("Bold"), std::string::npos);
    EXPECT_NE(italic->FilePath().find("Italic"), std::string::npos);
    EXPECT_GT(bold->TextWidth(u"Wide bold text"), regular->TextWidth(u"Wide bold text"));
}

TEST(TextEngine, PixelSizeIsClampedAndSetsTheLineHeight)
{
    EXPECT_EQ(Open(u"Arial", 0)->PixelSize(), 1);
    EXPECT_EQ(Open(u"Arial", -40)->PixelSize(), 1);
    EXPECT_EQ(Open(u"Arial", 1 << 30)->PixelSize(), MaxFontPixelSize);
    auto face = Open(u"Arial", 14);
    // Liberation Sans at 14 pixels: 13 above the baseline and 3 below, as the phone's Arial.
    EXPECT_EQ(face->Ascent(), 13);
    EXPECT_EQ(face->Descent(), 3);
    EXPECT_EQ(face->LineHeight(), 16);
}

TEST(TextEngine, EqualRequestsShareOneFace)
{
    auto a = Open(u"Arial", 17);
    auto b = Open(u"Arial", 17);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), Open(u"Arial", 18).get());
}

TEST(TextEngine, ApplicationFontsAreFoundByFamilyAheadOfInstalledOnes)
{
    test::TempFolder folder;
    test::ScopedProgramFolder home(folder.Path());
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", folder.Path() + "/Fancy.ttf");
    ResetFontsForTests();
    EXPECT_TRUE(RegisterApplicationFont(u"Fancy"));
    auto byFile = Open(u"Fancy", 12);
    EXPECT_EQ(byFile->FilePath(), folder.Path() + "/Fancy.ttf");
    // The family inside the file wins over the installed copy of the same family.
    EXPECT_EQ(Open(u"DejaVu Sans Mono", 12)->FilePath(), folder.Path() + "/Fancy.ttf");
    // Bold is made up from the regular outlines.
    EXPECT_GT(Open(u"Fancy", 12, 700)->TextWidth(u"iiii") + 1, byFile->TextWidth(u"iiii"));
    ResetFontsForTests();
}

TEST(TextEngine, ApplicationFontNamesArePlainFileNamesOnly)
{
    test::TempFolder folder;
    folder.Write("sub/Inner.ttf", "not a font");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", folder.Path() + "/sub/Real.ttf");
    test::ScopedProgramFolder home(folder.Path() + "/sub/x");
    for (std::u16string name : { u"..\\Real", u"../sub/Real", u"sub\\Real", u"/usr/share/fonts/truetype/dejavu/DejaVuSans", u"", u"..", u"Inner" })
        EXPECT_FALSE(RegisterApplicationFont(name)) << std::string(name.begin(), name.end());
    ResetFontsForTests();
}

TEST(TextEngine, CumulativeExtentsCoverEveryCharacterOfALongText)
{
    auto face = Open(u"Arial", 14);
    std::u16string text(3000, u'W');
    auto extents = face->CumulativeExtents(text);
    ASSERT_EQ(extents.size(), text.size());
    int advance = extents[0];
    EXPECT_GT(advance, 0);
    for (size_t i = 0; i < extents.size(); ++i)
        ASSERT_EQ(extents[i], advance * static_cast<int>(i + 1));
    EXPECT_GT(extents.back(), 10000);
    EXPECT_EQ(extents.back(), face->TextWidth(text));
}

TEST(TextEngine, TheSecondHalfOfASurrogatePairAddsNoWidth)
{
    auto face = Open(u"Arial", 14);
    std::u16string text = u"a\U0001D11Eb";
    auto extents = face->CumulativeExtents(text);
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_GT(extents[1], extents[0]);
    EXPECT_EQ(extents[2], extents[1]);
    EXPECT_GT(extents[3], extents[2]);
}

TEST(TextEngine, CharactersTheFaceLacksAreDrawnFromTheFallbackFace)
{
    // Liberation has no Hebrew-free symbol like U+2318 (place of interest); DejaVu does.
    auto face = Open(u"Arial", 20);
    EXPECT_GT(face->TextWidth(u"\u2318"), 0);
    Surface surface = WhiteSurface(40, 30);
    DrawTarget target(surface);
    face->DrawLine(target, 2, 2, u"\u2318", Black);
    EXPECT_FALSE(InkBounds(surface).IsEmpty());
}

struct BreakCase {
    const char16_t* text;
    int widthInChars;
    uint32_t flags;
    std::vector<std::u16string> lines;
};

TEST(TextEngine, BreakLinesFollowsLineEndsAndWordBreaks)
{
    // A monospaced face makes every width a multiple of one advance.
    auto face = Open(u"Courier New", 10);
    int w = face->TextWidth(u"x");
    const BreakCase cases[] = {
        { u"one two three", 100, TextFlags::WordBreak, { u"one two three" } },
        { u"one two three", 8, TextFlags::WordBreak, { u"one two", u"three" } },
        { u"one two three", 8, 0, { u"one two three" } },
        { u"one  two", 4, TextFlags::WordBreak, { u"one", u"two" } },
        { u"abcdefghij xy", 4, TextFlags::WordBreak, { u"abcdefghij", u"xy" } },
        { u"a\r\nb\nc\rd", 100, 0, { u"a", u"b", u"c", u"d" } },
        { u"a\r\n\r\nb", 100, 0, { u"a", u"", u"b" } },
        { u"abc\r\n", 100, TextFlags::WordBreak, { u"abc" } },
        { u"a\r\nb", 100, TextFlags::SingleLine, { u"a\r\nb" } },
        { u"", 10, TextFlags::WordBreak, {} },
    };
    for (const auto& c : cases) {
        std::u16string text = c.text;
        auto lines = face->BreakLines(text, c.widthInChars * w, c.flags);
        std::vector<std::u16string> got;
        for (const auto& line : lines)
            got.push_back(text.substr(line.start, line.length));
        EXPECT_EQ(got, c.lines) << std::string(text.begin(), text.end());
    }
}

TEST(TextEngine, CalcRectEnclosesTheWrappedText)
{
    auto face = Open(u"Courier New", 10);
    int w = face->TextWidth(u"x");
    Rect rect { 5, 7, 5 + 8 * w, 9 };
    face->DrawText(nullptr, u"one two three", rect, TextFlags::CalcRect | TextFlags::WordBreak, Black);
    EXPECT_EQ(rect, (Rect { 5, 7, 5 + 7 * w, 7 + 2 * face->LineHeight() }));
    Rect empty { 1, 1, 50, 50 };
    face->DrawText(nullptr, u"", empty, TextFlags::CalcRect, Black);
    EXPECT_EQ(empty, (Rect { 1, 1, 1, 1 }));
}

struct PlacementCase {
    uint32_t flags;
    // Where the ink must sit in the 100 by 80 rectangle at (10, 10) of a 120 by 100 surface.
    bool left, hcenter, right, top, vcenter, bottom;
};

TEST(TextEngine, AlignmentFlagsPlaceSingleAndMultiLineText)
{
    auto face = Open(u"Arial", 12);
    const PlacementCase cases[] = {
        { 0, true, false, false, true, false, false },
        { TextFlags::Center, false, true, false, true, false, false },
        { TextFlags::Right, false, false, true, true, false, false },
        { TextFlags::VCenter, true, false, false, false, true, false },
        { TextFlags::Bottom | TextFlags::Right, false, false, true, false, false, true },
        { TextFlags::VCenter | TextFlags::Center, false, true, false, false, true, false },
    };
    for (const char16_t* text : { u"Hi", u"Hi\r\nHo" }) {
        for (const auto& c : cases) {
            Surface surface = WhiteSurface(120, 100);
            DrawTarget target(surface);
            Rect rect { 10, 10, 110, 90 };
            face->DrawText(&target, text, rect, c.flags, Black);
            Rect ink = InkBounds(surface);
            ASSERT_FALSE(ink.IsEmpty());
            int inkCenterX = (ink.left + ink.right) / 2, inkCenterY = (ink.top + ink.bottom) / 2;
            std::string label = std::to_string(c.flags) + (text[2] ? " two lines" : " one line");
            if (c.left) {
                EXPECT_LE(ink.left, 12) << label;
            }
            if (c.hcenter) {
                EXPECT_NEAR(inkCenterX, 60, 3) << label;
            }
            if (c.right) {
                EXPECT_GE(ink.right, 107) << label;
            }
            if (c.top) {
                EXPECT_LE(ink.top, 14) << label;
            }
            if (c.vcenter) {
                EXPECT_NEAR(inkCenterY, 50, 4) << label;
            }
            if (c.bottom) {
                EXPECT_GE(ink.bottom, 86) << label;
            }
        }
    }
}

TEST(TextEngine, DrawingStaysInTheRectangleUnlessNoClip)
{
    auto face = Open(u"Arial", 16);
    Surface clipped = WhiteSurface(100, 40);
    DrawTarget target(clipped);
    Rect rect { 10, 10, 30, 40 };
    face->DrawText(&target, u"Clipped text", rect, 0, Black);
    Rect ink = InkBounds(clipped);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 30);

    Surface unclipped = WhiteSurface(100, 40);
    DrawTarget second(unclipped);
    Rect same { 10, 10, 30, 40 };
    face->DrawText(&second, u"Clipped text", same, TextFlags::NoClip, Black);
    EXPECT_GT(InkBounds(unclipped).right, 30);
}

TEST(TextEngine, TheTargetsOriginAndClipApply)
{
    auto face = Open(u"Arial", 16);
    Surface surface = WhiteSurface(100, 60);
    DrawTarget target(surface);
    target.SetOrigin({ 50, 30 });
    target.SetClip({ -50, -30, 0, 30 }); // the left half of the surface
    Rect rect { -45, -25, 45, 25 };
    face->DrawText(&target, u"MMMMMMMMMMMM", rect, TextFlags::NoClip, Black);
    Rect ink = InkBounds(surface);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.left, 5);
    EXPECT_LE(ink.right, 50);
    EXPECT_GE(ink.top, 5);
}

TEST(TextEngine, HugeAndInvertedRectanglesNeverWriteOutsideTheSurface)
{
    auto face = Open(u"Arial", 1024);
    // An odd width leaves a padding pixel at the end of every row, which must stay untouched.
    Surface surface(21, 20);
    test::FillWithSentinel(surface, 0x1234);
    DrawTarget target(surface);
    const Rect rects[] = {
        { 0, 0, 0, 0 },
        { 10, 10, -10, -10 },
        { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX },
        { INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX },
        { -5000, -5000, 5000, 5000 },
    };
    for (uint32_t flags : { 0u, TextFlags::NoClip, TextFlags::Center | TextFlags::VCenter | TextFlags::WordBreak,
                            TextFlags::Right | TextFlags::Bottom | TextFlags::NoClip, TextFlags::CalcRect }) {
        for (Rect rect : rects)
            face->DrawText(&target, u"Big text\r\nwith lines", rect, flags, Black);
    }
    face->DrawLine(target, INT32_MAX, INT32_MAX, u"x", Black);
    face->DrawLine(target, INT32_MIN, INT32_MIN, u"x", Black);
    face->DrawLine(target, -300, -300, u"WWW", Black);
    EXPECT_TRUE(test::PaddingHolds(surface, 0x1234));
}

TEST(TextEngine, PrefixMarksAreHiddenUnlessNoPrefixIsGiven)
{
    auto face = Open(u"Courier New", 10);
    Rect a { 0, 0, 1000, 100 };
    face->DrawText(nullptr, u"&File &&", a, TextFlags::CalcRect, Black);
    Rect b { 0, 0, 1000, 100 };
    face->DrawText(nullptr, u"&File &&", b, TextFlags::CalcRect | TextFlags::NoPrefix, Black);
    int w = face->TextWidth(u"x");
    EXPECT_EQ(a.right, 6 * w);
    EXPECT_EQ(b.right, 8 * w);
}

TEST(TextEngine, MeasuringAndWrappingFromManyThreadsAgree)
{
    auto face = Open(u"Arial", 13);
    std::u16string text = u"The quick brown fox jumps over the lazy dog, \u00e9\u00e8\u0416\u4e2d again and again.";
    auto expectedExtents = face->CumulativeExtents(text);
    auto expectedLines = face->BreakLines(text, 90, TextFlags::WordBreak).size();
    std::vector<std::thread> threads;
    std::atomic<int> failures { 0 };
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            auto other = OpenFontFace({ u"Arial", 13 + (t & 1), 400, false });
            for (int i = 0; i < 200; ++i) {
                if (face->CumulativeExtents(text) != expectedExtents)
                    ++failures;
                if (face->BreakLines(text, 90, TextFlags::WordBreak).size() != expectedLines)
                    ++failures;
                other->TextWidth(text + static_cast<char16_t>(0x4e00 + i));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

}
}
