/*
 * Pins down how a background value string is parsed and what it paints, mostly by counting pixels
 * of small RGB565 surfaces after each paint. Pictures reach the painter through the shared
 * ImageCache: most tests insert them under the name the value uses, and one writes real PNG files
 * to the program folder instead. The fixture clears that cache before and after each test, so no
 * picture leaks into the next one. The last painting tests compare whole surfaces with stored
 * references, and the final test covers the lookup of backgrounds and fonts in the settings store.
 */
#include "graphics/Image.h"
#include "platform/drawing/DrawTarget.h"
#include "platform/files/TextEncoding.h"
#include "support/PictureFixtures.h"
#include "support/PngReader.h"
#include "support/TempFolder.h"
#include "theme/Background.h"
#include "theme/ImageHolder.h"
#include "theme/ReferenceImage.h"
#include "theme/SettingsStore.h"
#include "theme/ValueGrammar.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

constexpr Pixel565 White = 0xFFFF;
constexpr Pixel565 Black = 0x0000;
// A ColorRef keeps red in its low byte, so 0x0000FF here is the colour that a value string writes
// as #FF0000.
const Pixel565 Red = ToPixel565(0x0000FF);

// Pictures are put straight into the picture map, as if a theme had loaded them;
// every other name finds no file in the empty program folder.
class BackgroundTest : public ::testing::Test {
protected:
    BackgroundTest()
        : m_home(m_folder.Path())
    {
        ImageCache::Instance().Clear();
    }
    ~BackgroundTest() override { ImageCache::Instance().Clear(); }

    // Puts a picture of one colour into the map under the name a value will use. An alpha of -1
    // makes a surface without an alpha layer; 0 to 255 adds a layer holding that one value, so 255
    // gives a picture that looks opaque but still counts as having transparency. The returned
    // pointer lets a test change single pixels afterwards.
    static Image* AddPicture(const std::u16string& key, int width, int height, Pixel565 color, int alpha = -1)
    {
        Surface surface(width, height, alpha >= 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                surface.SetPixel(x, y, color);
                if (alpha >= 0)
                    surface.AlphaRow(y)[x] = static_cast<uint8_t>(alpha);
            }
        }
        auto image = std::make_unique<Image>();
        image->AdoptSurface(std::move(surface));
        return ImageCache::Instance().Insert(key, std::move(image));
    }

    static Surface Filled(int width, int height, Pixel565 color)
    {
        Surface surface(width, height);
        DrawTarget(surface).FillRect(surface.Bounds(), color);
        return surface;
    }

    // Parses the value afresh on each call, so nothing that a Background keeps between paints can
    // carry over from one check to the next.
    static void Paint(const char16_t* value, Surface& surface, Rect rect, Rect clip)
    {
        Background background(value);
        DrawTarget target(surface);
        background.Paint(target, rect, clip);
    }

    // The right and bottom edges of the area are exclusive, and it must lie inside the surface
    // because nothing here clips it.
    static int CountPixels(const Surface& surface, Pixel565 color, Rect area)
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x)
                count += surface.PixelAt(x, y) == color;
        }
        return count;
    }

    // Must stay declared before m_home, which is built from its path. Destruction runs the other
    // way round, so NIMBREL_HOME is restored before the folder is deleted.
    test::TempFolder m_folder;
    test::ScopedProgramFolder m_home;
};

TEST_F(BackgroundTest, ValuesParseKeywordByKeyword)
{
    struct Case {
        const char16_t* text;
        // Red and blue change places against the text: #FF6A00 is expected as 0x006AFF. NoColor
        // means that no fill was read.
        ColorRef fill;
        // 255 for a plain fill or none at all; a fillalpha without its number gives 127.
        int fillAlpha;
        // Only the low byte of the number is kept, so alpha(300) gives 300 - 256 = 44.
        int alpha;
        size_t gradientColors;
        // In the order left, top, right, bottom. A keyword for one side replaces the general
        // value: margin(4),margintop(1),marginright(-2) gives 4, 1, -2, 4.
        Rect margins;
        Rect paddings;
    } cases[] = {
        { u"fill(#333333),margin(3)", 0x333333, 255, 255, 0, { 3, 3, 3, 3 }, {} },
        { u"fillalpha(#FF6A00,120)", 0x006AFF, 120, 255, 0, {}, {} },
        { u"fillalpha(#FFFFFF)", 0xFFFFFF, 127, 255, 0, {}, {} },
        { u"fillalpha(255,106,0,60)", 0x006AFF, 60, 255, 0, {}, {} },
        // "fill" wins over "fillalpha".
        { u"fillalpha(#FFFFFF,10),fill(#000080)", 0x800000, 255, 255, 0, {}, {} },
        // The "alpha" keyword is first found inside "fillalpha(" and so never read.
        { u"fillalpha(#FFFFFF,100),alpha(200)", 0xFFFFFF, 100, 255, 0, {}, {} },
        { u"alpha(200),fillalpha(#FFFFFF,100)", 0xFFFFFF, 100, 200, 0, {}, {} },
        { u"alpha(300)", NoColor, 255, 300 & 0xFF, 0, {}, {} },
        { u"vgradient(#FFFFFF,#888888),margin(2),outerborder(#888888,1)", NoColor, 255, 255, 2, { 2, 2, 2, 2 }, {} },
        { u"margin(4),margintop(1),marginright(-2)", NoColor, 255, 255, 0, { 4, 1, -2, 4 }, {} },
        { u"padding(5),paddingbottom(0),paddingleft(7)", NoColor, 255, 255, 0, {}, { 7, 5, 5, 0 } },
        // Keywords count only at the start or right after a comma.
        { u"xfill(#FFFFFF), fill(#000000)", NoColor, 255, 255, 0, {}, {} },
        // No closing bracket: no item.
        { u"fill(#FFFFFF", NoColor, 255, 255, 0, {}, {} },
        { u"Fill(#FFFFFF)", NoColor, 255, 255, 0, {}, {} },
        { u"", NoColor, 255, 255, 0, {}, {} },
    };
    for (const auto& c : cases) {
        Background background(c.text);
        std::string label = ToUtf8(c.text);
        // Holds for the empty and the malformed texts too: a value that yields no items is still
        // not the same as "none".
        EXPECT_FALSE(background.IsNone()) << label;
        EXPECT_EQ(background.FillColor(), c.fill) << label;
        EXPECT_EQ(background.FillAlpha(), c.fillAlpha) << label;
        EXPECT_EQ(background.Alpha(), c.alpha) << label;
        EXPECT_EQ(background.GradientColors().size(), c.gradientColors) << label;
        EXPECT_EQ(background.Margins(), c.margins) << label;
        EXPECT_EQ(background.Paddings(), c.paddings) << label;
    }
}

TEST_F(BackgroundTest, BordersAndGradientColoursReadLikeThePhone)
{
    // A space is harmless before a border's width but not before a colour. The broken second
    // colour keeps its place in the list as NoColor, so the count stays at 2.
    Background spaced(u"solidborder(#333333, 1),vgradient(#FFFFFF, #888888)");
    EXPECT_EQ(spaced.SolidBorder().color, 0x333333u);
    EXPECT_EQ(spaced.SolidBorder().width, 1);
    ASSERT_EQ(spaced.GradientColors().size(), 2u);
    EXPECT_EQ(spaced.GradientColors()[0], 0xFFFFFFu);
    EXPECT_EQ(spaced.GradientColors()[1], NoColor); // the space breaks the colour

    // A border without a width is 1 wide, and one with an unreadable colour gets NoColor.
    Background borders(u"outerborder(#FF0000),topborder(#00FF00,3),bottomborder(bad,2)");
    EXPECT_EQ(borders.OuterBorder().width, 1);
    EXPECT_EQ(borders.TopBorder().width, 3);
    EXPECT_EQ(borders.BottomBorder().color, NoColor);

    // The vertical gradient wins although the horizontal one is written first.
    Background both(u"hgradient(#000000,#FFFFFF),vgradient(#FF0000,#00FF00)");
    EXPECT_TRUE(both.HasVerticalGradient());
    EXPECT_FALSE(both.HasHorizontalGradient());
}

TEST_F(BackgroundTest, MainPictureKeywordsTakeTheFirstThatIsPresent)
{
    // tileimage is taken although stretchimage comes first in the text, so the order of the
    // keywords' lookup decides and not their position.
    Background tiled(u"stretchimage(b.png),tileimage(a.png,mirror)");
    ASSERT_NE(tiled.MainPicture(), nullptr);
    EXPECT_EQ(tiled.MainPicture()->Path(), u"a.png");
    EXPECT_TRUE(tiled.MainPicture()->IsMirror());
    EXPECT_TRUE(tiled.IsTiled());
    EXPECT_FALSE(tiled.IsStretched());

    // A zoomed picture counts as stretched as well, so code that tells the two apart has to ask
    // IsZoomed.
    Background zoomed(u"zoomimage(z.png)");
    EXPECT_TRUE(zoomed.IsStretched());
    EXPECT_TRUE(zoomed.IsZoomed());
    Background mapped(u"mapimage(m.png)");
    EXPECT_TRUE(mapped.IsMapped());
    // A gradient leaves no room for a main picture.
    Background gradient(u"vgradient(#000000,#FFFFFF),fillimage(a.png)");
    EXPECT_EQ(gradient.MainPicture(), nullptr);
}

// A margin of 3 on every side leaves 14 by 4 of the 20 by 10 pixels. The second count takes in the
// whole surface and must give the same 56, which shows that nothing was painted in the margins.
TEST_F(BackgroundTest, AFillWithMarginsCoversTheRectangleShrunkOnEverySide)
{
    Surface surface = Filled(20, 10, White);
    Paint(u"fill(#333333),margin(3)", surface, { 0, 0, 20, 10 }, { 0, 0, 20, 10 });
    const Pixel565 grey = ToPixel565(0x333333);
    EXPECT_EQ(CountPixels(surface, grey, { 3, 3, 17, 7 }), 14 * 4);
    EXPECT_EQ(CountPixels(surface, grey, surface.Bounds()), 14 * 4);
}

TEST_F(BackgroundTest, TranslucentFillsBlendOverWhatLiesBeneath)
{
    const Pixel565 beneath = ToPixel565(0x204060);
    // The second value leaves its alpha out and must blend like an explicit 127.
    for (auto [value, alpha] : { std::pair { u"fillalpha(#FF6A00,120)", 120 }, std::pair { u"fillalpha(#FF6A00)", 127 } }) {
        Surface surface = Filled(6, 4, beneath);
        Paint(value, surface, { 0, 0, 6, 4 }, { 0, 0, 6, 4 });
        // The expected pixel comes from the same blend helper the drawing code offers, so this
        // checks which colours and alpha are used, not the rounding of the blend.
        Pixel565 expected = BlendPixel565(beneath, ToPixel565(0x006AFF), alpha);
        EXPECT_EQ(CountPixels(surface, expected, surface.Bounds()), 24) << ToUtf8(value);
    }
}

TEST_F(BackgroundTest, TranslucentFillsWalkTheRealRowStrideOfOddWidths)
{
    // An odd width has a padding pixel at the end of every row; a fill that
    // stepped rows by the width would drift one pixel per row into it.
    Surface surface(7, 5);
    // The order matters: the sentinel goes over everything first, then the fill turns just the 7
    // by 5 visible pixels black. The blend thus starts from a known colour while the padding still
    // holds 0x1234.
    test::FillWithSentinel(surface, 0x1234);
    DrawTarget(surface).FillRect(surface.Bounds(), Black);
    Paint(u"fillalpha(#FFFFFF,200)", surface, { 0, 0, 7, 5 }, { 0, 0, 7, 5 });
    Pixel565 expected = BlendPixel565(Black, White, 200);
    EXPECT_EQ(CountPixels(surface, expected, surface.Bounds()), 35);
    EXPECT_TRUE(test::PaddingHolds(surface, 0x1234));
}

// The border follows the outer rectangle and ignores the margin, while the gradient starts 2
// pixels in. That leaves a ring at distance 1 that must stay black, checked at (1, 1) and (1, 10).
// The gradient's first row, y = 2, has exactly the first colour, and its last, y = 17, must have
// moved away from it.
TEST_F(BackgroundTest, AGradientFillsTheMarginAreaAndTheOuterBorderOutlinesTheRectangle)
{
    Surface surface = Filled(20, 20, Black);
    Paint(u"vgradient(#FFFFFF,#888888),margin(2),outerborder(#888888,1)", surface, { 0, 0, 20, 20 }, { 0, 0, 20, 20 });
    const Pixel565 grey = ToPixel565(0x888888);
    EXPECT_EQ(surface.PixelAt(0, 0), grey);
    EXPECT_EQ(surface.PixelAt(19, 19), grey);
    EXPECT_EQ(surface.PixelAt(1, 1), Black);
    EXPECT_EQ(surface.PixelAt(10, 2), White);
    EXPECT_NE(surface.PixelAt(10, 17), White);
    EXPECT_EQ(surface.PixelAt(1, 10), Black);
}

// The picture is as large as the surface, so 64 pixels of the fill colour can come about only if
// the fill is painted after it.
TEST_F(BackgroundTest, TheFillIsDrawnLastOverThePicture)
{
    AddPicture(u"a.png", 8, 8, ToPixel565(0x00FF00));
    Surface surface = Filled(8, 8, White);
    Paint(u"fillimage(a.png),fill(#FF0000)", surface, { 0, 0, 8, 8 }, { 0, 0, 8, 8 });
    EXPECT_EQ(CountPixels(surface, ToPixel565(0x0000FF), surface.Bounds()), 64);
}

// The margin of 1 leaves 8 by 8 pixels. All 64 must be red although the clip covers just the top
// left quarter, and the count over the whole surface shows that the margin stays clean.
TEST_F(BackgroundTest, AMissingMainPictureShowsARedRectangleOverTheMarginArea)
{
    Surface surface = Filled(10, 10, White);
    // The clip does not limit the red rectangle.
    Paint(u"fillimage(images\\none.png),margin(1)", surface, { 0, 0, 10, 10 }, { 0, 0, 5, 5 });
    EXPECT_EQ(CountPixels(surface, Red, { 1, 1, 9, 9 }), 64);
    EXPECT_EQ(CountPixels(surface, Red, surface.Bounds()), 64);
}

// Unlike a missing main picture, a missing over picture leaves no red mark. It does stop the black
// fill that would follow, so all 36 pixels stay white.
TEST_F(BackgroundTest, AMissingOverPictureEndsThePaintingBeforeTheFill)
{
    Surface surface = Filled(6, 6, White);
    Paint(u"overimage(gone.png),fill(#000000)", surface, { 0, 0, 6, 6 }, { 0, 0, 6, 6 });
    EXPECT_EQ(CountPixels(surface, White, surface.Bounds()), 36);
    AddPicture(u"over.png", 2, 2, Red);
    Surface second = Filled(6, 6, White);
    // A 2 by 2 picture is centred in the 6 by 6 rectangle, at (6 - 2) / 2 = 2. The fill after it
    // has alpha 0 and so must leave the picture visible.
    Paint(u"overimage(over.png),fillalpha(#000000,0)", second, { 0, 0, 6, 6 }, { 0, 0, 6, 6 });
    EXPECT_EQ(CountPixels(second, Red, { 2, 2, 4, 4 }), 4);
}

// The same corner picture is painted twice, and only the presence of bottomimage differs. With it,
// the 3 by 3 corner sits against the lower left edge, in rows 9 to 11.
TEST_F(BackgroundTest, BottomCornersShowOnlyWithABottomPicture)
{
    AddPicture(u"corner.png", 3, 3, Red);
    AddPicture(u"bottom.png", 2, 2, ToPixel565(0x00FF00));
    Surface alone = Filled(12, 12, White);
    Paint(u"leftbottomimage(corner.png)", alone, { 0, 0, 12, 12 }, { 0, 0, 12, 12 });
    EXPECT_EQ(CountPixels(alone, White, alone.Bounds()), 144);

    Surface together = Filled(12, 12, White);
    Paint(u"bottomimage(bottom.png),leftbottomimage(corner.png)", together, { 0, 0, 12, 12 }, { 0, 0, 12, 12 });
    EXPECT_EQ(CountPixels(together, Red, { 0, 9, 3, 12 }), 9);
}

// The first half blends an opaque picture with the background's own alpha. In the second, every
// alpha byte is 255, so it is having an alpha layer, and not being see-through, that keeps the
// picture at 2 by 2: 4 white pixels instead of 64.
TEST_F(BackgroundTest, PicturesTakeTheBackgroundsAlphaAndAlphaPicturesKeepTheirSize)
{
    AddPicture(u"solid.png", 4, 4, White);
    Surface surface = Filled(4, 4, Black);
    Paint(u"alpha(128),fillimage(solid.png)", surface, { 0, 0, 4, 4 }, { 0, 0, 4, 4 });
    EXPECT_EQ(CountPixels(surface, BlendPixel565(Black, White, 128), surface.Bounds()), 16);

    // A picture with transparency is not stretched.
    AddPicture(u"glass.png", 2, 2, White, 255);
    Surface stretched = Filled(8, 8, Black);
    Paint(u"stretchimage(glass.png)", stretched, { 0, 0, 8, 8 }, { 0, 0, 8, 8 });
    EXPECT_EQ(CountPixels(stretched, White, stretched.Bounds()), 4);
}

TEST_F(BackgroundTest, NoneAndAreasOutsideTheClipPaintNothing)
{
    AddPicture(u"a.png", 4, 4, Red);
    Surface surface = Filled(10, 10, White);
    Paint(u"none", surface, { 0, 0, 10, 10 }, { 0, 0, 10, 10 });
    // The rectangle and the clip touch at (5, 5) but share no pixel, since right and bottom edges
    // are exclusive.
    Paint(u"fill(#000000),solidborder(#000000,1)", surface, { 0, 0, 5, 5 }, { 5, 5, 10, 10 });
    // This clip is inverted, with its left edge at 10 and its right at 0, and must count as empty.
    Paint(u"fill(#000000)", surface, { 0, 0, 10, 10 }, { 10, 0, 0, 10 });
    EXPECT_EQ(CountPixels(surface, White, surface.Bounds()), 100);

    Background none(u"none");
    none.Preload();
    // The one entry is a.png from above; preloading "none" adds nothing.
    EXPECT_EQ(ImageCache::Instance().Count(), 1u);
}

TEST_F(BackgroundTest, PreloadLoadsEveryPictureOfTheValue)
{
    test::TempFolder folder;
    std::vector<uint32_t> pixels(4, 0xFF00FF00);
    // Written into the folder that m_home made the program folder, which is where the names in the
    // value are looked up.
    m_folder.Write("p1.png", test::MakePng(2, 2, pixels, false));
    m_folder.Write("p2.png", test::MakePng(2, 2, pixels, false));
    Background background(u"tileimage(p1.png),lefttopimage(p2.png,x),rightimage(missing.png)");
    // Parsing alone loads nothing; the files are read on Preload.
    EXPECT_EQ(ImageCache::Instance().Count(), 0u);
    background.Preload();
    EXPECT_NE(ImageCache::Instance().Find(u"p1.png"), nullptr);
    EXPECT_NE(ImageCache::Instance().Find(u"p2.png"), nullptr);
    // The missing picture must not leave an entry behind, so two names out of three are in the
    // map.
    EXPECT_EQ(ImageCache::Instance().Count(), 2u);
}

TEST_F(BackgroundTest, TilesOfZeroSizedPicturesAreSkippedAndOnlyTilesInTheClipAreDrawn)
{
    // An Image without a surface has size 0 by 0. It has to be in the map, because a name that is
    // not found would paint the red rectangle instead of reaching the tiling code, where a step of
    // zero would never advance.
    ImageCache::Instance().Insert(u"zero.png", std::make_unique<Image>());
    Surface surface = Filled(8, 8, White);
    for (const char16_t* value : { u"tileimage(zero.png)", u"toptileimage(zero.png)", u"lefttileimage(zero.png)",
                                   u"bottomtileimage(zero.png)", u"righttileimage(zero.png),lefttopimage(zero.png)" })
        Paint(value, surface, { 0, 0, 8, 8 }, { 0, 0, 8, 8 });
    EXPECT_EQ(CountPixels(surface, White, surface.Bounds()), 64);

    // One-pixel tiles over a rectangle of a million pixels square: only the clip's few are drawn.
    AddPicture(u"dot.png", 1, 1, Red);
    // The full rectangle would take 2,000,000 * 2,000,000 tiles, so a loop that did not start and
    // stop at the clip would in practice not finish.
    Paint(u"tileimage(dot.png)", surface, { -1000000, -1000000, 1000000, 1000000 }, { 2, 2, 5, 5 });
    Paint(u"toptileimage(dot.png),lefttileimage(dot.png)", surface, { -1000000, 0, 1000000, 1000000 }, { 0, 0, 8, 1 });
    // The first paint gives the 3 by 3 pixels of its clip. The second gives the 8 pixels of row 0
    // from the top strip, while the left strip lies far outside the clip. The two areas do not
    // overlap, so the counts add up.
    EXPECT_EQ(CountPixels(surface, Red, surface.Bounds()), 9 + 8);
}

TEST_F(BackgroundTest, PatternBrushesPaintTheAreaAndRefuseEmptyOnes)
{
    Background background(u"vgradient(#000000,#FFFFFF),solidborder(#FF0000,1)");
    // Three areas that must give no brush: one of zero width, one inverted, and one whose width,
    // INT32_MAX - INT32_MIN, does not fit in 32 signed bits.
    EXPECT_EQ(background.GetPatternBrush({ 5, 5, 5, 10 }, { 0, 0, 20, 20 }), nullptr);
    EXPECT_EQ(background.GetPatternBrush({ 10, 10, 5, 5 }, { 0, 0, 20, 20 }), nullptr);
    EXPECT_EQ(background.GetPatternBrush({ INT32_MIN, 0, INT32_MAX, 10 }, { 0, 0, 20, 20 }), nullptr);

    const Surface* brush = background.GetPatternBrush({ 4, 6, 16, 20 }, { 0, 0, 20, 20 });
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->Dimensions(), (Size { 12, 14 }));
    // Asking again with the same rectangles must return the very same surface.
    EXPECT_EQ(background.GetPatternBrush({ 4, 6, 16, 20 }, { 0, 0, 20, 20 }), brush);

    // The brush must be a cut-out of the full painting and not a painting squeezed into the area:
    // brush pixel (0, 0) equals pixel (4, 6) of the whole. The gradient and the border make a
    // wrong offset show.
    Surface whole = Filled(20, 20, Black);
    DrawTarget target(whole);
    background.Paint(target, { 0, 0, 20, 20 }, { 0, 0, 20, 20 });
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(brush->PixelAt(x, y), whole.PixelAt(x + 4, y + 6)) << x << "," << y;
    }
    // A different area needs a brush of its own size. The earlier pointer is not read after this
    // call, so the test does not rely on it staying valid.
    const Surface* other = background.GetPatternBrush({ 0, 0, 3, 3 }, { 0, 0, 20, 20 });
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Dimensions(), (Size { 3, 3 }));
}

TEST_F(BackgroundTest, HugeNumbersAndOddRectanglesNeverWriteOutsideTheSurface)
{
    AddPicture(u"a.png", 3, 3, Red);
    // The alpha layer sends this picture through blending, while a.png is plain.
    AddPicture(u"b.png", 1, 5, Red, 128);
    const char16_t* values[] = {
        u"margin(2147483647),fill(#FFFFFF)",
        u"margin(-2147483647),fillalpha(#FFFFFF,99)",
        u"padding(-99999999999),solidborder(#000000,2147483647),outerborder(#000000,-5)",
        u"topborder(#FF0000,999999),bottomborder(#FF0000,-999999),fill(#00FF00)",
        u"tileimage(a.png),margin(-7),lefttileimage(b.png),righttileimage(b.png),toptileimage(a.png),bottomtileimage(a.png)",
        u"stretchimage(a.png),leftstretchimage(b.png),topstretchimage(a.png),bottomstretchimage(b.png)",
        u"mapimage(a.png),overimage(b.png),lefttopimage(a.png),rightbottomimage(b.png),bottomimage(a.png)",
        u"hgradient(#000000,#FFFFFF,#FF0000),alpha(-1)",
        u"zoomimage(b.png),padding(1)",
    };
    // An ordinary rectangle, an empty one, an inverted one, one over the full integer range, one
    // against the upper limit, and one that starts at negative coordinates. Each serves as
    // rectangle and as clip, which makes 6 * 6 = 36 paints for each value.
    const Rect rects[] = {
        { 0, 0, 7, 5 }, { 0, 0, 0, 0 }, { 5, 5, -5, -5 }, { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX },
        { INT32_MAX - 2, 0, INT32_MAX, 5 }, { -3, -3, 4, 4 },
    };
    for (const char16_t* value : values) {
        Background background(value);
        for (const Rect& rect : rects) {
            for (const Rect& clip : rects) {
                // A width of 7 is odd, so the surface has the padding that PaddingHolds examines.
                // What is painted inside the surface is not checked here.
                Surface surface(7, 5);
                test::FillWithSentinel(surface, 0x5A5A);
                DrawTarget target(surface);
                background.Paint(target, rect, clip);
                ASSERT_TRUE(test::PaddingHolds(surface, 0x5A5A)) << ToUtf8(value);
            }
        }
        // The area is small but the rectangle's width overflows an int; the call just has to
        // survive, so its result is dropped.
        background.GetPatternBrush({ 0, 0, 9, 9 }, { INT32_MIN, 0, INT32_MAX, 9 });
    }
}

TEST_F(BackgroundTest, ANinePatchThemeBackgroundMatchesItsReference)
{
    // Each corner gets its own colour, so corners that change places show up in the comparison.
    AddPicture(u"lt.png", 6, 6, ToPixel565(0xC00000));
    AddPicture(u"rt.png", 6, 6, ToPixel565(0x00C000));
    AddPicture(u"lb.png", 6, 6, ToPixel565(0x0000C0));
    AddPicture(u"rb.png", 6, 6, ToPixel565(0xC0C000));
    Image* top = AddPicture(u"top.png", 5, 4, ToPixel565(0x808080));
    // The marked pixels at opposite corners of the tile show where each repeat starts and whether
    // it is cut or shifted.
    top->GetSurface().SetPixel(0, 0, White);
    top->GetSurface().SetPixel(4, 3, Black);
    AddPicture(u"bottom.png", 3, 3, ToPixel565(0x404040));
    Image* left = AddPicture(u"left.png", 3, 4, ToPixel565(0x00C0C0));
    left->GetSurface().SetPixel(1, 0, Black);
    // Its own alpha of 160, and 200 for the over picture, bring blending over the gradient and the
    // other pictures into the reference.
    AddPicture(u"right.png", 2, 9, ToPixel565(0xC000C0), 160);
    AddPicture(u"over.png", 8, 8, White, 200);

    Surface surface = Filled(72, 54, Black);
    DrawTarget target(surface);
    Background(u"vgradient(#F0F0F0,#303030),margin(1),outerborder(#FFFFFF,1),toptileimage(top.png),bottomstretchimage(bottom.png),"
               u"lefttileimage(left.png),rightimage(right.png),lefttopimage(lt.png),righttopimage(rt.png),"
               u"leftbottomimage(lb.png),rightbottomimage(rb.png),overimage(over.png),padding(2)")
        .Paint(target, { 0, 0, 72, 54 }, { 0, 0, 72, 54 });
    test::ExpectMatchesReference(surface, "background_ninepatch");
}

TEST_F(BackgroundTest, FillsBordersAndPicturesMatchTheirReference)
{
    Image* tile = AddPicture(u"tile.png", 4, 4, ToPixel565(0x3060A0));
    tile->GetSurface().SetPixel(0, 0, White);
    tile->GetSurface().SetPixel(3, 3, Red);
    // The surface is split into four fields of 32 by 20, one for each combination, and each paint
    // uses its field as both rectangle and clip.
    Surface surface = Filled(64, 40, White);
    DrawTarget target(surface);
    Background(u"tileimage(tile.png),margin(2),solidborder(#000000,2)").Paint(target, { 0, 0, 32, 20 }, { 0, 0, 32, 20 });
    Background(u"hgradient(#FF0000,#0000FF),alpha(160),topborder(#000000,1),bottomborder(#00A000,2)").Paint(target, { 32, 0, 64, 20 }, { 32, 0, 64, 20 });
    Background(u"fill(#FFC000),fillalpha(#000000),margin(3),outerborder(#0000FF,1)").Paint(target, { 0, 20, 32, 40 }, { 0, 20, 32, 40 });
    Background(u"mapimage(tile.png),fillalpha(#00FF00,64)").Paint(target, { 32, 20, 64, 40 }, { 32, 20, 64, 40 });
    // Painted over the fourth field on purpose: a margin of 8 leaves the red mark of a missing
    // picture at 16 by 4 pixels, with the mapped tiles still visible around it.
    Background(u"fillimage(missing.png),margin(8)").Paint(target, { 32, 20, 64, 40 }, { 32, 20, 64, 40 });
    test::ExpectMatchesReference(surface, "background_fills");
}

TEST_F(BackgroundTest, TheStoreHandsOutFontsAndBackgroundsWithTheirDefaults)
{
    SettingsStore store;
    store.ParseLine(u"button.ok.background=fill(#102030)");
    store.ParseLine(u"button.ok.font=9,bold,Arial");
    Background* background = store.GetBackground({}, u"button", u"ok", u"background");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->FillColor(), 0x302010u);
    // The same lookup must return the same object, so a caller can hold one pointer per setting.
    EXPECT_EQ(store.GetBackground({}, u"button", u"ok", u"background"), background);
    Font* font = store.GetFont({}, u"button", u"ok", u"font");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Weight(), 700);

    // A name without a setting still gets an object: a white fill for backgrounds, black Arial for
    // fonts.
    Background* fallback = store.GetBackground({}, u"button", u"none", u"missing");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->FillColor(), 0xFFFFFFu);
    Font* defaultFont = store.GetFont({}, u"button", u"none", u"missing");
    ASSERT_NE(defaultFont, nullptr);
    EXPECT_EQ(defaultFont->FaceName(), u"Arial");
    EXPECT_EQ(defaultFont->Color(), 0u);
}

}
}
