/*
 * Checks font lookup, measuring, line breaking and drawing by asking for faces by name, size and
 * style and comparing what they report and paint. Drawing tests paint on small 16-bit surfaces and
 * look at the pixels, either through the bounds of the ink or against a second surface drawn by a
 * plainer route. Layout tests use a monospaced face, so that expected widths are whole numbers of
 * characters. Font lookup and faces are shared across the process, so tests that register fonts
 * reset that state, and those that need an empty glyph cache pick sizes of their own.
 */
#include "platform/drawing/DrawTarget.h"
#include "platform/text/TextEngine.h"
#include "support/DrawnText.h"
#include "support/PngReader.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <algorithm>

namespace nimbrel {
namespace {

// White and black in 5-6-5 form, with all bits set and none. Helpers below take a pixel that
// differs from Paper as ink, so a test that looks for ink draws in another colour.
constexpr Pixel565 Paper = 0xFFFF;
constexpr Pixel565 BlackInk = 0x0000;

// A failed open is recorded here but does not stop the test. The null pointer is still returned,
// so a caller that must not go on with it asserts on it again.
std::shared_ptr<TextFace> Open(std::u16string face, int size, int weight = 400, bool italic = false)
{
    auto opened = OpenFontFace({ std::move(face), size, weight, italic });
    EXPECT_TRUE(opened);
    return opened;
}

// The smallest rectangle holding every pixel that is not the background; empty when none.
Rect InkBounds(const Surface& surface, Pixel565 background = Paper)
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

// The DrawTarget lives just for the fill. Callers make their own on the returned surface, so no
// target is left referring to the local one.
Surface WhiteSurface(int width, int height)
{
    Surface surface(width, height);
    DrawTarget(surface).FillRect(surface.Bounds(), Paper);
    return surface;
}

struct FamilyCase {
    std::u16string requested;
    std::string expected;
};

TEST(TextEngine, FacesThatAreNotInstalledFallBackToMetricCompatibleOnes)
{
    // The rows cover a substitute for a missing face, a name nobody has, an empty name, a face
    // that is installed and is returned as itself, and a name that differs from the installed one
    // in case alone.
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
    // Different paths show that separate font files were picked, not one file slanted or
    // thickened. The width check adds that the bold outlines are really the ones measured.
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
    // Zero and negative sizes end at 1 and a huge one at the maximum, so a request cannot produce
    // a face without height or one of unbounded size.
    EXPECT_EQ(Open(u"Arial", 0)->PixelSize(), 1);
    EXPECT_EQ(Open(u"Arial", -40)->PixelSize(), 1);
    EXPECT_EQ(Open(u"Arial", 1 << 30)->PixelSize(), MaxFontPixelSize);
    auto face = Open(u"Arial", 14);
    // Liberation Sans at 14 pixels: 13 above the baseline, as the phone's Arial, and 4 below
    // (one more than the face's own metrics) because the hinted "g" reaches that far.
    EXPECT_EQ(face->Ascent(), 13);
    EXPECT_EQ(face->Descent(), 4);
    // The line height is the sum of the two values before it: 13 + 4 = 17, with no extra gap
    // between lines.
    EXPECT_EQ(face->LineHeight(), 17);
}

TEST(TextEngine, EqualRequestsShareOneFace)
{
    // Both pointers stay held through the comparisons. If the first face were released, a new one
    // could be given the same address and the last check would prove nothing.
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
    // The reset comes before the registration, so that faces opened by earlier tests do not answer
    // for the new font. The one at the end of the test keeps Fancy.ttf, which sits in a temporary
    // folder, out of later lookups.
    ResetFontsForTests();
    EXPECT_TRUE(RegisterApplicationFont(u"Fancy"));
    // This regular face is also the yardstick for the made-up bold. There the comparison adds 1 to
    // the bold width, so equal widths pass and only a bold narrower than the regular fails.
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
    // With sub/x as the program folder, "..\\Real" spells a way to sub/Real.ttf, which is a copy
    // of a real font, and the absolute name points into the system's font folder. Inner has a
    // plain name but lies in another folder and is not a font. The loop expects a refusal for them
    // and for the empty name too.
    test::ScopedProgramFolder home(folder.Path() + "/sub/x");
    for (std::u16string name : { u"..\\Real", u"../sub/Real", u"sub\\Real", u"/usr/share/fonts/truetype/dejavu/DejaVuSans", u"", u"..", u"Inner" })
        EXPECT_FALSE(RegisterApplicationFont(name)) << std::string(name.begin(), name.end());
    ResetFontsForTests();
}

TEST(TextEngine, CumulativeExtentsCoverEveryCharacterOfALongText)
{
    // Equal letters must advance equally, so entry i is (i + 1) times the first. A limit on the
    // text's length, or rounding that builds up along the line, would break the product somewhere
    // in the 3000 entries. The total passes 10000 as soon as the whole-pixel advance is at least
    // 4.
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
    // Four units: "a", the two halves of U+1D11E, and "b". The first half carries the full width
    // and the second repeats the same extent, so there is one entry per unit and an index into the
    // text is also an index into the extents.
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
    // A width above zero could still belong to a blank glyph, so the character is drawn as well
    // and must leave ink.
    EXPECT_GT(face->TextWidth(u"\u2318"), 0);
    Surface surface = WhiteSurface(40, 30);
    DrawTarget target(surface);
    face->DrawLine(target, 2, 2, u"\u2318", BlackInk);
    EXPECT_FALSE(InkBounds(surface).IsEmpty());
}

// A background no blend can leave unchanged by chance.
void FillWithNoise(Surface& surface, uint32_t seed)
{
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            surface.SetPixel(x, y, static_cast<Pixel565>(seed >> 16));
        }
    }
}

// The pixels of one character drawn alone, for telling glyphs apart.
std::vector<Pixel565> DrawnAlone(const TextFace& face, char32_t c)
{
    Surface surface = WhiteSurface(face.PixelSize() * 3, face.LineHeight() * 2);
    DrawTarget target(surface);
    std::u16string text;
    // Characters above U+FFFF are split into two units. For U+10FFFD the offset is 0xFFFFD: the
    // upper ten bits, 0x3FF, give 0xDBFF and the lower ten, 0x3FD, give 0xDFFD.
    if (c >= 0x10000) {
        text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        text.push_back(static_cast<char16_t>(c));
    }
    face.DrawLine(target, face.PixelSize() / 2, face.LineHeight() / 2, text, BlackInk);
    std::vector<Pixel565> pixels;
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x)
            pixels.push_back(surface.PixelAt(x, y));
    }
    return pixels;
}

// The script's name labels failures and becomes part of the test's name. The contact name is
// walked unit by unit, so it must keep to characters that fit one unit.
struct ScriptCase {
    const char* script;
    std::u16string name;
};

class ContactNamesInEveryScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ContactNamesInEveryScript, ShowAsTextWhenAFontForTheScriptIsInstalled)
{
    const ScriptCase& c = GetParam();
    // Fonts differ between machines, so a script without an installed font is skipped, not failed.
    // The space is left out of the question, as it is in the checks below.
    for (char16_t unit : c.name) {
        if (unit != u' ' && !InstalledFontsCover(unit))
            GTEST_SKIP() << "no installed font has U+" << std::hex << int(unit) << " (" << c.script << ")";
    }
    // No installed font has this private-use character: it shows the missing-character box.
    const char32_t unknown = 0x10FFFD;
    // Three styles times three families give nine faces per script. A fallback chosen for the
    // regular face may not be the one chosen for bold or italic, so they are looked at separately.
    for (auto [weight, italic] : { std::pair { 400, false }, { 700, false }, { 400, true } }) {
        for (const char16_t* requested : { u"Arial", u"Verdana", u"Courier New" }) {
            auto face = Open(requested, 16, weight, italic);
            ASSERT_TRUE(face);
            std::string label = std::string(c.script) + " in " + face->Family() + " " + std::to_string(weight) + (italic ? " italic" : "");
            // The box serves as the picture of failure, which works only while this character is
            // really missing. A font that had it would make the comparisons below meaningless, so
            // the test stops here in that case.
            ASSERT_FALSE(InstalledFontsCover(unknown));
            EXPECT_FALSE(face->HasGlyph(unknown));
            const auto box = DrawnAlone(*face, unknown);
            std::vector<std::vector<Pixel565>> drawn;
            for (char16_t unit : c.name) {
                if (unit == u' ')
                    continue;
                // None of the requested families has to contain the letter itself. HasGlyph must
                // also answer yes when a fallback face supplies it, and the drawing then shows
                // that the fallback is really used.
                EXPECT_TRUE(face->HasGlyph(unit)) << label << ": U+" << std::hex << int(unit);
                auto pixels = DrawnAlone(*face, unit);
                EXPECT_NE(pixels, box) << label << ": U+" << std::hex << int(unit) << " drawn as a box";
                drawn.push_back(pixels);
            }
            // Different letters look different (a box for all of them would not).
            std::sort(drawn.begin(), drawn.end());
            // std::unique drops neighbouring duplicates only, hence the sort before it. Two
            // different pictures are enough because a name may repeat letters: the Arabic one has
            // U+0645 twice, and the Hebrew one repeats U+05D3 and U+05D5.
            EXPECT_GE(std::unique(drawn.begin(), drawn.end()) - drawn.begin(), 2) << label;
            EXPECT_GT(face->TextWidth(c.name), face->PixelSize()) << label;
        }
    }
}

// The last argument turns the script into the test's suffix. GoogleTest accepts letters, digits
// and underscores there and needs the suffixes to differ, so a new case needs a one-word script
// name that is not yet taken.
INSTANTIATE_TEST_SUITE_P(TextEngine, ContactNamesInEveryScript,
    ::testing::Values(ScriptCase { "Chinese", u"\u738b\u5c0f\u660e" }, ScriptCase { "Japanese", u"\u3055\u304f\u3089\u5c71\u7530" },
                    ScriptCase { "Korean", u"\uae40\ubbfc\uc218" }, ScriptCase { "Arabic", u"\u0645\u062d\u0645\u062f" },
                    ScriptCase { "Hebrew", u"\u05d3\u05d5\u05d3 \u05dc\u05d5\u05d9" }, ScriptCase { "Devanagari", u"\u0930\u093e\u092e" },
                    ScriptCase { "Thai", u"\u0e2a\u0e21\u0e0a\u0e32\u0e22" }),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.script); });

TEST(TextEngine, InvisibleFormatCharactersDrawNoBox)
{
    auto face = Open(u"Arial", 16);
    // These characters must count as present, or they would be drawn as the missing-character box.
    // Present here means no width and no ink, so the surface has to stay entirely Paper. They all
    // fit one unit, so the cast loses nothing.
    for (char32_t c : { 0x200B, 0x200D, 0x200E, 0x202B, 0xFE0F, 0xFEFF }) {
        EXPECT_TRUE(face->HasGlyph(c)) << std::hex << int(c);
        EXPECT_EQ(face->TextWidth(std::u16string(1, static_cast<char16_t>(c))), 0) << std::hex << int(c);
        auto pixels = DrawnAlone(*face, c);
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](Pixel565 p) { return p == Paper; })) << std::hex << int(c);
    }
}

TEST(TextEngine, FallbackLookupsFromManyThreadsAgreeWithOneThread)
{
    // Starts the font state over, so that the threads race to fill it instead of reading what
    // earlier tests left there.
    ResetFontsForTests();
    const std::u16string names = u"\u738b\u5c0f\u660e \u0645\u062d\u0645\u062f \u05d3\u05d5\u05d3 \u0930\u093e\u092e \u0e2a\u0e21\u0e0a\u0e32\u0e22 "
                                 u"\uae40\ubbfc\uc218 \u3055\u304f\u3089 \u00c9mile \u2318";
    // Both vectors get their full size before a thread starts and are not resized later. Each
    // thread writes just the elements at its own index, so they need no lock.
    std::vector<std::shared_ptr<TextFace>> faces(6);
    std::vector<std::vector<int>> extents(faces.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < faces.size(); ++t) {
        // The index is captured by value because the loop changes it while threads run. The six
        // requests all differ: 0 asks for Verdana 41 bold, 1 for Arial 41 regular, 2 for Verdana
        // 42 regular, 3 for Arial 42 bold, and 4 and 5 for the two families at 43 regular.
        threads.emplace_back([&, t] {
            // Sizes no other test uses, so that every thread looks the fallbacks up afresh.
            faces[t] = OpenFontFace({ t % 2 ? u"Arial" : u"Verdana", 41 + static_cast<int>(t / 2), t % 3 ? 400 : 700, false });
            extents[t] = faces[t]->CumulativeExtents(names);
            Surface surface = WhiteSurface(400, 60);
            DrawTarget target(surface);
            faces[t]->DrawLine(target, 0, 0, names, BlackInk);
        });
    }
    // The results are read after the joins, which also make the threads' writes visible here.
    // Measuring again from this one thread must give the same extents.
    for (auto& thread : threads)
        thread.join();
    for (size_t t = 0; t < faces.size(); ++t) {
        ASSERT_TRUE(faces[t]);
        EXPECT_EQ(extents[t], faces[t]->CumulativeExtents(names)) << t;
    }
}

// Draws a line the plain way: every glyph's coverage as the rasteriser gives it, blended
// pixel by pixel in 33 steps with the channel rule, cut to the clip.
void ReferenceDrawLine(const TextFace& face, Surface& surface, const Rect& clip, int x, int y, std::u16string_view text, Pixel565 color)
{
    int pen = x;
    // The caller's y is the top of the line box. Glyphs hang from the baseline: glyph.top counts
    // rows upwards from it, so a glyph with top 10 on baseline 17 starts at row 7.
    const int baseline = y + face.Ascent();
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            // Puts the two halves together again: 0xD834 and 0xDD1E give 0x10000 + 0xD000 + 0x11E
            // = 0x1D11E.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        GlyphBitmap glyph = face.RenderGlyph(c);
        for (int gy = 0; gy < glyph.height; ++gy) {
            for (int gx = 0; gx < glyph.width; ++gx) {
                int px = pen + glyph.left + gx, py = baseline - glyph.top + gy;
                if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom)
                    continue;
                // Rounds coverage of 0 to 255 to a weight of 0 to 32. Coverage 3 gives 7 >> 3 = 0
                // and is left out, 4 gives 1, and 255 gives 259 >> 3 = 32, which replaces the
                // background completely.
                int weight = (glyph.coverage[static_cast<size_t>(gy) * glyph.width + gx] + 4) >> 3;
                if (weight == 0)
                    continue;
                Pixel565 d = surface.PixelAt(px, py);
                // Moves a channel from the background towards the ink by weight / 32, with the
                // shift rounding down. From 31 to 0 at weight 16 that is 31 + (-496 >> 5) = 31 -
                // 16 = 15. A result stays between its two ends, so the packed channels cannot
                // spill into each other. Drawing code that rounds differently will fail the exact
                // comparison.
                auto channel = [weight](int dv, int sv) { return dv + (((sv - dv) * weight) >> 5); };
                surface.SetPixel(px, py, static_cast<Pixel565>((channel(d >> 11, color >> 11) << 11)
                                                               | (channel((d >> 5) & 63, (color >> 5) & 63) << 5) | channel(d & 31, color & 31)));
            }
        }
        pen += glyph.advance;
    }
}

TEST(TextEngine, DrawnGlyphsMatchAPlainPixelByPixelBlend)
{
    struct FaceCase {
        const char16_t* face;
        int weight;
        bool italic;
    };
    const FaceCase faces[] = { { u"Arial", 400, false }, { u"Times New Roman", 400, true }, { u"Verdana", 700, false }, { u"Courier New", 400, false } };
    // Besides black, white and a mixed colour, this list has a raw value, so that channels move
    // both up and down against the noise.
    const Pixel565 colors[] = { BlackInk, Paper, Rgb565(200, 40, 90), 0x1234 };
    // Clips, in surface coordinates, that cut glyphs on every side (the line is drawn at 3, 4).
    const Rect clips[] = { { 0, 0, 331, 80 }, { 9, 0, 331, 80 }, { 0, 0, 70, 80 }, { 0, 9, 331, 80 }, { 0, 0, 331, 12 }, { 13, 7, 57, 14 }, { 0, 0, 4, 5 } };
    const std::u16string text = u"Quick \u00c9t\u00e9 fjord WAVE gypsy 0123 \u00c5ngstr\u00f6m \u4e2d\u6587 \u0416\u0416 ~@#";
    uint32_t seed = 1;
    for (const auto& f : faces) {
        for (int size : { 7, 10, 14, 23, 40 }) {
            auto face = Open(f.face, size, f.weight, f.italic);
            for (Pixel565 color : colors) {
                for (const Rect& clip : clips) {
                    Surface drawn(331, 80), expected(331, 80);
                    FillWithNoise(drawn, seed);
                    // The seed moves on after the second fill, not the first, so both surfaces
                    // share a background and the next combination gets a new one.
                    FillWithNoise(expected, seed++);
                    DrawTarget target(drawn);
                    target.SetClip(clip);
                    face->DrawLine(target, 3, 4, text, color);
                    ReferenceDrawLine(*face, expected, clip, 3, 4, text, color);
                    // Differences are counted over the whole surface, including what lies outside
                    // the clip, so a stray pixel there fails as well. One failure per combination
                    // then names the face, size, colour and clip.
                    int different = 0;
                    for (int y = 0; y < 80; ++y) {
                        for (int x = 0; x < 331; ++x) {
                            different += drawn.PixelAt(x, y) != expected.PixelAt(x, y);
                        }
                    }
                    ASSERT_EQ(different, 0) << face->Family() << " " << size << " colour " << color << " clip " << clip.left << ","
                                            << clip.top << "," << clip.right << "," << clip.bottom;
                }
            }
        }
    }
}

TEST(TextEngine, ALineDrawsRightWhileTheGlyphCacheStartsOver)
{
    // A face (at a size no other test uses) whose cache holds as many glyphs as it keeps and
    // the line's Latin letters; the line's new character makes the cache start over midway.
    auto face = Open(u"Arial", 6);
    std::u16string many;
    // Runs from U+4E00 to U+5E00, 4097 characters. U+9FA0 in the line below lies outside that
    // range, so it is still new to the cache when the line is drawn.
    for (char16_t c = 0x4E00; c < 0x4E00 + 4097; ++c)
        many.push_back(c);
    face->TextWidth(many);
    const std::u16string line = u"Hello \u00c9mile \u9FA0 again";
    // Comes after the long run, so that the Latin letters are in the cache when drawing starts.
    // Glyphs of "Hello Émile " are then already in use at the moment the new character makes the
    // cache start over, and " again" has to be found afresh.
    face->TextWidth(u"Hello \u00c9mile again");
    Surface drawn = WhiteSurface(100, 12), expected = WhiteSurface(100, 12);
    DrawTarget target(drawn);
    face->DrawLine(target, 2, 2, line, BlackInk);
    ReferenceDrawLine(*face, expected, expected.Bounds(), 2, 2, line, BlackInk);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(drawn.PixelAt(x, y), expected.PixelAt(x, y)) << x << "," << y;
    }
}

TEST(TextEngine, TheLineBoxHoldsAccentedCapitalsAndDescenders)
{
    // Drawn clipped to a rectangle one line high, nothing may be lost against the same text unclipped.
    const std::u16string text = u"\u00c9\u00ca\u00c5\u00c0\u00d6\u00dc\u00d1\u00c7 gjpqy";
    for (const char16_t* name : { u"Arial", u"Times New Roman", u"Verdana", u"Courier New" }) {
        for (int weight : { 400, 700 }) {
            for (int size = 7; size <= 30; ++size) {
                auto face = Open(name, size, weight);
                Surface clipped = WhiteSurface(size * 16, size * 3), unclipped = WhiteSurface(size * 16, size * 3);
                DrawTarget clippedTarget(clipped), unclippedTarget(unclipped);
                // The line box begins one font size below the top of the surface, so that ink
                // straying above it has somewhere to show. Without that room the surface's own
                // edge would cut it and the check would pass for the wrong reason.
                Rect line { 2, size, size * 16, size + face->LineHeight() };
                // DrawText takes the rectangle by reference and may change it, so the second call
                // gets its own copy.
                Rect same = line;
                face->DrawText(&clippedTarget, text, line, 0, BlackInk);
                face->DrawText(&unclippedTarget, text, same, TextFlags::NoClip, BlackInk);
                Rect ink = InkBounds(unclipped);
                EXPECT_GE(ink.top, size) << face->Family() << " " << weight << " at " << size << ": cut at the top";
                EXPECT_LE(ink.bottom, size + face->LineHeight()) << face->Family() << " " << weight << " at " << size << ": cut at the bottom";
                EXPECT_EQ(InkBounds(clipped), ink) << face->Family() << " " << weight << " at " << size;
            }
        }
    }
}

TEST(TextEngine, AccentsOnCapitalsStayDistinctAtTenPixels)
{
    for (const char16_t* name : { u"Arial", u"Tahoma", u"Times New Roman", u"Verdana" }) {
        auto face = Open(name, 10);
        std::vector<std::vector<Pixel565>> drawn;
        // A plain E and four accented ones must give five different pictures. At this size an
        // accent is a few pixels, and hinting that flattened two of them to the same shape would
        // lower the count.
        for (char32_t c : { U'E', U'\u00c9', U'\u00ca', U'\u00c8', U'\u00cb' })
            drawn.push_back(DrawnAlone(*face, c));
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(std::unique(drawn.begin(), drawn.end()) - drawn.begin(), 5) << face->Family();
    }
}

struct BreakCase {
    const char16_t* text;
    // Multiplied by the advance of one character, so a case reads as a line that holds so many
    // letters.
    int widthInChars;
    uint32_t flags;
    std::vector<std::u16string> lines;
};

TEST(TextEngine, BreakLinesFollowsLineEndsAndWordBreaks)
{
    // A monospaced face makes every width a multiple of one advance.
    auto face = Open(u"Courier New", 10);
    int w = face->TextWidth(u"x");
    // At 8 characters "one two" takes 7 and "three" no longer fits; the spaces at the break belong
    // to neither line. A carriage return with a line feed is one line end, while either alone also
    // counts. An end at the very end of the text adds no empty line, but two in a row do. At width
    // 0 a line still takes one character, since otherwise breaking would not advance.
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
        // A word longer than the line is broken only with EditControl, and only where it must be.
        { u"abcdefghij xy", 4, TextFlags::WordBreak | TextFlags::EditControl, { u"abcd", u"efgh", u"ij", u"xy" } },
        { u"one abcdefghij two", 8, TextFlags::WordBreak | TextFlags::EditControl, { u"one", u"abcdefgh", u"ij two" } },
        { u"one two three", 8, TextFlags::WordBreak | TextFlags::EditControl, { u"one two", u"three" } },
        { u"abc", 0, TextFlags::WordBreak | TextFlags::EditControl, { u"a", u"b", u"c" } },
        { u"abcdefghij", 4, TextFlags::EditControl, { u"abcdefghij" } },
    };
    for (const auto& c : cases) {
        std::u16string text = c.text;
        auto lines = face->BreakLines(text, c.widthInChars * w, c.flags);
        std::vector<std::u16string> got;
        // Lines come back as offsets into the text, not as copies, so the text has to outlive
        // them.
        for (const auto& line : lines)
            got.push_back(text.substr(line.start, line.length));
        EXPECT_EQ(got, c.lines) << std::string(text.begin(), text.end());
    }
}

TEST(TextEngine, ALineTooWideForItsRectangleEndsInAnEllipsisInsideIt)
{
    auto face = Open(u"Arial", 16);
    const std::u16string text = u"Lovelace, Augusta Ada Byron King";
    // The widths below are built from this one, so the cases hold for whatever advances the font
    // has. A text exactly as wide as the rectangle stays whole; one pixel less than the dots
    // leaves two of them, and no width leaves nothing.
    const int dots = face->TextWidth(u"...");
    struct Case {
        int width;
        uint32_t align;
        std::u16string shown;
    };
    const Case cases[] = {
        { face->TextWidth(text), 0, text },
        { face->TextWidth(u"Lovelace,") + dots, 0, u"Lovelace,..." },
        // No space before the dots, however the cut falls.
        { face->TextWidth(u"Lovelace, ") + dots, 0, u"Lovelace,..." },
        { face->TextWidth(u"Lovelace, A") + dots, TextFlags::Right, u"Lovelace, A..." },
        { face->TextWidth(u"Lovelace, A") + dots, TextFlags::Center, u"Lovelace, A..." },
        { dots, 0, u"..." },
        { dots - 1, 0, u".." },
        { 0, 0, u"" },
    };
    for (const Case& c : cases) {
        // Drawn unclipped: nothing but the cut keeps the text inside.
        Surface cut = WhiteSurface(400, 40);
        DrawTarget cutTarget(cut);
        Rect rect { 10, 5, 10 + c.width, 35 };
        face->DrawText(&cutTarget, text, rect, TextFlags::SingleLine | TextFlags::EndEllipsis | TextFlags::NoClip | c.align, BlackInk);
        // The expected picture is the shortened text drawn without the ellipsis flag but with the
        // same alignment. Equal ink then shows both where the cut fell and that the shortened
        // text, not the full one, was aligned.
        Surface expected = WhiteSurface(400, 40);
        DrawTarget expectedTarget(expected);
        Rect same { 10, 5, 10 + c.width, 35 };
        face->DrawText(&expectedTarget, c.shown, same, TextFlags::SingleLine | TextFlags::NoClip | c.align, BlackInk);
        const std::string label = std::to_string(c.width) + " " + std::to_string(c.align);
        EXPECT_EQ(InkBounds(cut), InkBounds(expected)) << label;
        const Rect ink = InkBounds(cut);
        if (!ink.IsEmpty()) {
            EXPECT_GE(ink.left, 10) << label;
            // One pixel beyond the edge is allowed, as a glyph's ink may reach slightly past its
            // advance.
            EXPECT_LE(ink.right, 10 + c.width + 1) << label;
        }
        // Measuring with no target has to apply the same cut, so the result may not be wider than
        // the rectangle that was passed in.
        Rect measured { 10, 5, 10 + c.width, 35 };
        face->DrawText(nullptr, text, measured, TextFlags::CalcRect | TextFlags::SingleLine | TextFlags::EndEllipsis, BlackInk);
        EXPECT_LE(measured.Width(), c.width) << label;
    }
}

TEST(TextEngine, ALinesHeightHoldsTheGlyphsOfFallbackFacesToo)
{
    auto face = Open(u"Arial", 24, 700);
    // Latin text, accents and descenders included, must fit the face's own ascent and descent, and
    // an empty line keeps the normal height. Fallback glyphs may enlarge these values but not
    // reduce them, so lines can be stacked by their measured height.
    const TextFace::LineMetrics latin = face->MeasureLine(u"\u00c7elik, \u00c9mile gjpqy");
    EXPECT_EQ(latin.width, face->TextWidth(u"\u00c7elik, \u00c9mile gjpqy"));
    EXPECT_EQ(latin.ascent, face->Ascent());
    EXPECT_EQ(latin.descent, face->Descent());
    EXPECT_EQ(face->MeasureLine(u"").Height(), face->LineHeight());
    for (const char16_t* text : { u"\u0627\u0644\u062d\u0633\u0646\u060c \u0644\u064a\u0644\u0649", u"\u0924\u094d\u0930\u093f\u092a\u093e\u0920\u0940",
             u"Tr\u1ea7n Th\u1ea3o", u"\u1ec4\u1ec6\u1ede" }) {
        const TextFace::LineMetrics extent = face->MeasureLine(text);
        EXPECT_EQ(extent.width, face->TextWidth(text));
        EXPECT_GE(extent.ascent, face->Ascent());
        EXPECT_GE(extent.descent, face->Descent());
        // Drawn with its baseline the extent's ascent below the top, all of it lies inside.
        Surface surface = WhiteSurface(400, 120);
        DrawTarget target(surface);
        // DrawLine puts the baseline the face's own ascent below the y it is given, so the
        // difference between the two ascents is added. With 22 for the face and 27 for the line, y
        // is 35 and the baseline 57, which is 27 below row 30.
        face->DrawLine(target, 10, 30 + extent.ascent - face->Ascent(), text, BlackInk);
        const Rect ink = InkBounds(surface);
        ASSERT_FALSE(ink.IsEmpty());
        EXPECT_GE(ink.top, 30) << "U+" << std::hex << int(text[0]);
        EXPECT_LE(ink.bottom, 30 + extent.Height()) << "U+" << std::hex << int(text[0]);
    }
}

TEST(TextEngine, CalcRectEnclosesTheWrappedText)
{
    auto face = Open(u"Courier New", 10);
    int w = face->TextWidth(u"x");
    // The rectangle is deliberately just 2 pixels high: measuring takes its width as the limit and
    // works out the height anew. "one two" is the longest line, so the right edge moves in from 8
    // to 7 characters, and two lines set the bottom. Empty text shrinks the rectangle to its top
    // left corner.
    Rect rect { 5, 7, 5 + 8 * w, 9 };
    face->DrawText(nullptr, u"one two three", rect, TextFlags::CalcRect | TextFlags::WordBreak, BlackInk);
    EXPECT_EQ(rect, (Rect { 5, 7, 5 + 7 * w, 7 + 2 * face->LineHeight() }));
    Rect empty { 1, 1, 50, 50 };
    face->DrawText(nullptr, u"", empty, TextFlags::CalcRect, BlackInk);
    EXPECT_EQ(empty, (Rect { 1, 1, 1, 1 }));
}

struct FitCase {
    const char* what;
    const char16_t* text;
    int widthInChars;
    // The rectangle's height in tenths of a line.
    int heightInTenthLines;
    uint32_t flags;
    std::vector<std::u16string> drawn;
};

TEST(TextEngine, WholeLinesAndEllipsisKeepWhatIsDrawnInsideTheRectangle)
{
    auto face = Open(u"Courier New", 10);
    const int w = face->TextWidth(u"x");
    constexpr uint32_t Wrap = TextFlags::WordBreak | TextFlags::NoClip;
    constexpr uint32_t Whole = TextFlags::EditControl;
    constexpr uint32_t Dots = TextFlags::EndEllipsis;
    // Eight characters hold "one two" but not "three four", so the text needs three lines. A
    // height of 25 has room for two whole ones, and the last takes the rest and is cut to 5
    // letters and 3 dots. At height 5 no line fits, yet one is shown. In the case with line ends,
    // "b c" would fit in 10 characters but still gets its dots.
    const FitCase cases[] = {
        { "without the flags every line shows", u"one two three four", 8, 25, Wrap, { u"one two", u"three", u"four" } },
        { "whole lines only", u"one two three four", 8, 25, Wrap | Whole, { u"one two", u"three" } },
        { "the last line shown takes the rest, cut", u"one two three four", 8, 25, Wrap | Whole | Dots, { u"one two", u"three..." } },
        { "a lower rectangle still shows a line", u"one two three four", 8, 5, Wrap | Whole | Dots, { u"one t..." } },
        { "a word wider than the line is broken as the edit box breaks it", u"Mail (augusta.ada@example.org)", 10, 30,
            Wrap | Whole | Dots, { u"Mail", u"(augusta.a", u"da@exam..." } },
        { "a text that fits is left alone", u"Mail (ada)", 10, 30, Wrap | Whole | Dots, { u"Mail (ada)" } },
        { "line ends of the rest become spaces", u"a\r\nb\r\nc", 10, 20, Whole | Dots | TextFlags::NoClip, { u"a", u"b c..." } },
        { "one line cut at its end", u"one two three four", 8, 10, TextFlags::SingleLine | Dots | TextFlags::NoClip, { u"one t..." } },
        { "spaces before the dots go", u"one two three", 7, 10, TextFlags::SingleLine | Dots | TextFlags::NoClip, { u"one..." } },
    };
    for (const FitCase& c : cases) {
        Surface surface = WhiteSurface(200, 100);
        DrawTarget target(surface);
        const Rect rect { 10, 10, 10 + c.widthInChars * w, 10 + c.heightInTenthLines * face->LineHeight() / 10 };
        Rect drawnRect = rect;
        // Records the text runs handed to the drawing code, so the strings themselves are compared
        // and not just their ink. The rectangle is passed as a copy because rect is still needed
        // for the checks.
        const std::vector<std::u16string> drawn = test::TextRunsDrawnWhile([&] { face->DrawText(&target, c.text, drawnRect, c.flags, BlackInk); });
        EXPECT_EQ(drawn, c.drawn) << c.what;
        const Rect ink = InkBounds(surface);
        // The cases draw with NoClip, so ink inside these edges is owed to the layout and not to
        // clipping.
        EXPECT_GE(ink.left, rect.left) << c.what;
        EXPECT_LE(ink.right, rect.right) << c.what;
        if (c.flags & Whole) {
            EXPECT_GE(ink.top, rect.top) << c.what;
            // The height is rounded down to whole lines, with a minimum of one: 25 tenths allow
            // two lines and 5 tenths allow one, which then reaches below the rectangle.
            EXPECT_LE(ink.bottom, rect.top + std::max<int>(1, rect.Height() / face->LineHeight()) * face->LineHeight()) << c.what;
        }

        // Measuring gives the rectangle of what is drawn.
        Rect measured = rect;
        face->DrawText(nullptr, c.text, measured, c.flags | TextFlags::CalcRect, BlackInk);
        EXPECT_EQ(measured.bottom - measured.top, static_cast<int>(c.drawn.size()) * face->LineHeight()) << c.what;
        EXPECT_LE(measured.right, rect.right) << c.what;
    }
}

TEST(TextEngine, FittingWithAnEllipsisKeepsTheStartAndNeverSplitsACharacter)
{
    auto face = Open(u"Courier New", 10);
    const int w = face->TextWidth(u"x");
    // The third argument asks for dots even when the text fits, as when more text follows it.
    // "short" then gives up three letters to stay at five characters, and an empty text becomes
    // the dots alone.
    EXPECT_EQ(face->FitWithEllipsis(u"short", 5 * w), u"short");
    EXPECT_EQ(face->FitWithEllipsis(u"short", 5 * w, true), u"sh...");
    EXPECT_EQ(face->FitWithEllipsis(u"", 5 * w, true), u"...");
    EXPECT_EQ(face->FitWithEllipsis(u"inhausenbergerdorff@example.org", 10 * w), u"inhause...");
    EXPECT_EQ(face->FitWithEllipsis(u"abcdef", 2 * w), u"..") << "not even the dots fit";
    EXPECT_EQ(face->FitWithEllipsis(u"abcdef", 0), u"");
    // A character outside the basic plane is two units: it goes whole or not at all.
    const std::u16string pair = u"ab\U0001F600cdefgh";
    // The first four units are "ab" and both halves of the pair. One pixel less than their width,
    // plus the dots, is just too narrow for the third character, so the cut falls back to "ab". A
    // cut counted in units could leave half a pair before the dots.
    const int pairWidth = face->TextWidth(pair.substr(0, 4));
    const std::u16string fitted = face->FitWithEllipsis(pair, pairWidth - 1 + face->TextWidth(u"..."));
    EXPECT_EQ(fitted, u"ab...");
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
            face->DrawText(&target, text, rect, c.flags, BlackInk);
            Rect ink = InkBounds(surface);
            ASSERT_FALSE(ink.IsEmpty());
            // The rectangle's centre is (10 + 100 / 2, 10 + 80 / 2) = (60, 50). The tolerances
            // here and below exist because ink does not fill its box: side bearings, the space
            // above capitals and the descent stay blank.
            int inkCenterX = (ink.left + ink.right) / 2, inkCenterY = (ink.top + ink.bottom) / 2;
            // In "Hi" the third unit is the terminating zero; in the text of two lines it is the
            // carriage return.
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
    // Twenty pixels are too few for the text, so the same call with NoClip must pass column 30.
    // That second half shows that the clip held the ink back, not a short text.
    Rect rect { 10, 10, 30, 40 };
    face->DrawText(&target, u"Clipped text", rect, 0, BlackInk);
    Rect ink = InkBounds(clipped);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 30);

    Surface unclipped = WhiteSurface(100, 40);
    DrawTarget second(unclipped);
    Rect same { 10, 10, 30, 40 };
    face->DrawText(&second, u"Clipped text", same, TextFlags::NoClip, BlackInk);
    EXPECT_GT(InkBounds(unclipped).right, 30);
}

TEST(TextEngine, TheTargetsOriginAndClipApply)
{
    auto face = Open(u"Arial", 16);
    Surface surface = WhiteSurface(100, 60);
    DrawTarget target(surface);
    target.SetOrigin({ 50, 30 });
    target.SetClip({ -50, -30, 0, 30 }); // the left half of the surface
    // With the origin at (50, 30) this covers columns 5 to 95 and rows 5 to 55 of the surface, and
    // the clip ends at column 50. NoClip lifts the limit of this rectangle but not that of the
    // target, so the row of letters must still stop in the middle.
    Rect rect { -45, -25, 45, 25 };
    face->DrawText(&target, u"MMMMMMMMMMMM", rect, TextFlags::NoClip, BlackInk);
    Rect ink = InkBounds(surface);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.left, 5);
    EXPECT_LE(ink.right, 50);
    EXPECT_GE(ink.top, 5);
}

TEST(TextEngine, AnInkObserverSeesWhatTheGlyphsCoverAndTheGroundAroundThemBeforeTheyAreDrawn)
{
    auto face = Open(u"Arial", 16);
    constexpr Pixel565 Grey = Rgb565(128, 128, 128);
    Surface surface = WhiteSurface(120, 40);
    // A grey stripe that the left glyphs stand on, and ink drawn there before.
    DrawTarget(surface).FillRect({ 0, 0, 30, 40 }, Grey);
    std::vector<TextInkSample> samples;
    SetTextInkObserverForTests([&](const TextInkSample& sample) {
        // The text is a view that may not be valid after the callback, so an empty one is kept in
        // its place. The colour and the pixel lists are copied.
        samples.push_back({ std::u16string_view(), sample.color, sample.behind, sample.around });
    });
    DrawTarget target(surface);
    Rect rect { 5, 5, 115, 35 };
    face->DrawText(&target, u"Ink", rect, 0, BlackInk);
    // A run the clip hides entirely shows no glyph pixels.
    Rect hidden { 5, 38, 115, 60 };
    face->DrawText(&target, u"Hidden", hidden, 0, BlackInk);
    // The observer refers to the local vector, so it is removed before the first assertion that
    // could leave the test. The draw after it must add no sample, which is why two are expected.
    SetTextInkObserverForTests({});
    face->DrawText(&target, u"Unseen", rect, 0, BlackInk);

    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].color, BlackInk);
    ASSERT_FALSE(samples[0].behind.empty());
    ASSERT_FALSE(samples[0].around.empty());
    // Black among these pixels would mean that they were read after the glyphs were drawn. Grey
    // has to appear in both lists, since the text starts at column 5 and the stripe reaches to
    // column 30.
    for (const auto* pixels : { &samples[0].behind, &samples[0].around }) {
        for (Pixel565 pixel : *pixels)
            EXPECT_TRUE(pixel == Paper || pixel == Grey) << std::hex << pixel;
        EXPECT_NE(std::find(pixels->begin(), pixels->end(), Grey), pixels->end());
    }
    EXPECT_TRUE(samples[1].behind.empty());
}

TEST(TextEngine, HugeAndInvertedRectanglesNeverWriteOutsideTheSurface)
{
    auto face = Open(u"Arial", 1024);
    // An odd width leaves a padding pixel at the end of every row, which must stay untouched.
    Surface surface(21, 20);
    test::FillWithSentinel(surface, 0x1234);
    DrawTarget target(surface);
    // An empty, an inverted and an oversized rectangle, and two at the limits of int. From
    // INT32_MIN to INT32_MAX the width itself does not fit an int, so layout that simply subtracts
    // the edges would overflow.
    const Rect rects[] = {
        { 0, 0, 0, 0 },
        { 10, 10, -10, -10 },
        { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX },
        { INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX },
        { -5000, -5000, 5000, 5000 },
    };
    for (uint32_t flags : { 0u, TextFlags::NoClip, TextFlags::Center | TextFlags::VCenter | TextFlags::WordBreak,
                            TextFlags::Right | TextFlags::Bottom | TextFlags::NoClip, TextFlags::CalcRect }) {
        // The rectangle is copied for each call, so that a measuring call cannot alter the one
        // used with the next flags.
        for (Rect rect : rects)
            face->DrawText(&target, u"Big text\r\nwith lines", rect, flags, BlackInk);
    }
    face->DrawLine(target, INT32_MAX, INT32_MAX, u"x", BlackInk);
    face->DrawLine(target, INT32_MIN, INT32_MIN, u"x", BlackInk);
    // At 1024 pixels a glyph that starts 300 outside the surface still covers it, so this line
    // goes through the cutting at the left and top and is not merely skipped.
    face->DrawLine(target, -300, -300, u"WWW", BlackInk);
    EXPECT_TRUE(test::PaddingHolds(surface, 0x1234));
}

TEST(TextEngine, PrefixMarksAreHiddenUnlessNoPrefixIsGiven)
{
    auto face = Open(u"Courier New", 10);
    Rect a { 0, 0, 1000, 100 };
    face->DrawText(nullptr, u"&File &&", a, TextFlags::CalcRect, BlackInk);
    Rect b { 0, 0, 1000, 100 };
    face->DrawText(nullptr, u"&File &&", b, TextFlags::CalcRect | TextFlags::NoPrefix, BlackInk);
    int w = face->TextWidth(u"x");
    // A single mark vanishes and a doubled one shows once: "&File &&" is measured as "File &", 6
    // characters. With NoPrefix all 8 count.
    EXPECT_EQ(a.right, 6 * w);
    EXPECT_EQ(b.right, 8 * w);
}

TEST(TextEngine, MeasuringAndWrappingFromManyThreadsAgree)
{
    auto face = Open(u"Arial", 13);
    std::u16string text = u"The quick brown fox jumps over the lazy dog, \u00e9\u00e8\u0416\u4e2d again and again.";
    // The expected values are taken before the threads start, so they come from undisturbed calls.
    auto expectedExtents = face->CumulativeExtents(text);
    auto expectedLines = face->BreakLines(text, 90, TextFlags::WordBreak).size();
    std::vector<std::thread> threads;
    std::atomic<int> failures { 0 };
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Even threads ask for size 13 and so share the very face being measured, while odd
            // ones use 14. Measuring up to 200 further characters adds glyphs to a face while
            // other threads read it.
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
    // Mismatches are counted in an atomic, as several threads may find one at once, and are judged
    // here after the joins.
    EXPECT_EQ(failures.load(), 0);
}

}
}
