/*
 * Drives Image from both ends: a fake decoder pushes rows of computable colours through a sink
 * into an image, and drawing calls put images onto sentinel-filled canvases. Decoding tests mostly
 * set a size, hand over the decoder, call Render and compare the surface with the same colour
 * formula the decoder used. Drawing tests number their pixels by row and column, so a wrong offset
 * or scale shows as the wrong number, and a pixel outside the expected area shows as a lost
 * sentinel.
 */
#include "CanvasTestSupport.h"
#include "graphics/Image.h"
#include "graphics/MyImageSink.h"
#include "graphics/Raster.h"
#include "platform/imaging/Imaging.h"
#include "support/PngReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace nimbrel {
namespace {

using test::MakeCanvas;
using test::ReferenceBlend;
using test::Sentinel;
using test::White;

// The ARGB value of source pixel x, y: its coordinates in red and blue, its column in alpha.
uint32_t SourcePixel(int x, int y)
{
    // Green holds x + y. At (2, 3) the value is 0x0E030502: alpha 14, red 3, green 5, blue 2. The
    // channels wrap at 256.
    return (uint32_t((x * 7) & 0xFF) << 24) | (uint32_t(y & 0xFF) << 16) | (uint32_t((x + y) & 0xFF) << 8) | uint32_t(x & 0xFF);
}

// What a source pixel looks like once stored in 565. Red and blue keep five bits and green six, so
// close neighbours can share a value and a small shift may go unseen.
Pixel565 Expected565(int x, int y)
{
    uint32_t p = SourcePixel(x, y);
    return Rgb565((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// A decoder under the test's control: how it pushes, what it claims, whether it fails.
class FakePicture : public DecodedPicture {
public:
    FakePicture(int width, int height, bool alpha)
        : m_info { width, height, alpha }
    {
    }
    ImageInfo Info() const override { return m_info; }
    // Follows the sink's order: begin, push rows, end. EndSink is called on the refused start as
    // well, and is told whether the rows went through.
    bool PushIntoSink(ImageSink& sink, Size wanted) override
    {
        if (askedSize)
            *askedSize = wanted;
        if (!sink.BeginSink(m_info)) {
            sink.EndSink(false);
            return false;
        }
        bool ok = push ? push(sink) : PushAll(sink);
        // With fail set the rows still arrive, but both the sink and the caller hear of a failure.
        sink.EndSink(ok && !fail);
        return ok && !fail;
    }
    // Pushes one row at a time from top in strides of step, and gives up at the first row the sink
    // refuses.
    bool PushAll(ImageSink& sink, int top = 0, int step = 1)
    {
        // One buffer serves all rows, so the sink has to be done with the pixels when PushRows
        // returns.
        std::vector<uint32_t> row(static_cast<size_t>(m_info.width));
        for (int y = top; y < m_info.height; y += step) {
            for (int x = 0; x < m_info.width; ++x)
                row[x] = SourcePixel(x, y);
            if (!sink.PushRows({ 0, y, m_info.width, y + 1 }, row.data(), m_info.width))
                return false;
        }
        return true;
    }

    // Replaces PushAll when set, which lets a test choose the order, shape and number of
    // rectangles.
    std::function<bool(ImageSink&)> push;
    bool fail { false };
    // Null skips the report. The Size belongs to the test and has to outlive the decode.
    Size* askedSize { nullptr }; // receives the size the image asked the decoder for

private:
    ImageInfo m_info;
};

TEST(Image, BitmapsHaveTheSystemLayout)
{
    Surface dib = CreateDib16(3, 2);
    ASSERT_TRUE(dib.IsValid());
    // Three 16-bit pixels take 6 bytes, rounded up to a multiple of four: 8 bytes, or 4 pixels.
    // Two such rows give the 16 bytes below.
    EXPECT_EQ(dib.StridePixels(), 4); // 8 bytes a row
    EXPECT_EQ(dib.PixelBytes(), 16u);
    // Empty, negative and overflowing sizes must give an invalid surface; INT_MAX by INT_MAX
    // exceeds even 32-bit byte counts.
    EXPECT_FALSE(CreateDib16(0, 5).IsValid());
    EXPECT_FALSE(CreateDib16(-3, 5).IsValid());
    EXPECT_FALSE(CreateDib16(INT_MAX, INT_MAX).IsValid());

    Image blank(20, 10);
    EXPECT_TRUE(blank.HasPixels());
    // 20 * 10 pixels of two bytes make 400; the alpha layer adds one byte a pixel, 200 more.
    EXPECT_EQ(blank.LogSize(), 400);
    ASSERT_TRUE(blank.GetSurface().AddAlpha());
    EXPECT_EQ(blank.LogSize(), 600);
    EXPECT_EQ(blank.GetSurface().StridePixels(), 20);
}

TEST(Image, TooLargeForMemoryRendersAtHalfSize)
{
    // Beyond what a surface may take, half of it fits: the source size stays.
    Image image(10000, 10000);
    // At two bytes a pixel the full picture would need 200 MB and the half-size one 50 MB.
    ASSERT_TRUE(image.HasPixels());
    EXPECT_EQ(image.Width(), 5000);
    EXPECT_EQ(image.Height(), 5000);
    EXPECT_EQ(image.SourceWidth(), 10000);
    // Half of this is still 50000 by 50000, about 5 GB, so the image ends without pixels and
    // Render has to report it.
    Image impossible(100000, 100000);
    EXPECT_FALSE(impossible.HasPixels());
    EXPECT_FALSE(impossible.Render());
}

TEST(Image, APictureBeyondTheCapsDecodesScaledDownToThemAndTellsTheDecoderSo)
{
    auto picture = std::make_unique<FakePicture>(9000, 20, false);
    Size asked;
    // The decoder moves into the image below, but this pointer keeps reaching the local variable,
    // so the request can be read after Render.
    picture->askedSize = &asked;
    Image image;
    image.SetPictureSize(9000, 20);
    image.SetDecodedPicture(std::move(picture));
    // The width is cut to the cap while the source size stays 9000 by 20. The last column, 8191,
    // is then taken from source column 8191 * 9000 / 8192 = 8998.
    EXPECT_EQ(image.Width(), MaxPictureSide);
    ASSERT_TRUE(image.Render());
    EXPECT_EQ(asked, (Size { image.Width(), image.Height() }));
    EXPECT_EQ(image.Width(), FitPictureSize(9000, 20).width);
    EXPECT_EQ(image.Height(), FitPictureSize(9000, 20).height);
    EXPECT_EQ(image.SourceWidth(), 9000);
    EXPECT_EQ(image.SourceHeight(), 20);
    // Nearest source columns, as every shrinking decode takes them.
    for (int x : { 0, 1, 4095, 8191 })
        EXPECT_EQ(image.GetSurface().PixelAt(x, 0), Expected565(static_cast<int>(int64_t { x } * 9000 / 8192), 0)) << x;
}

TEST(Image, DecodesAtFullSizeWithAlpha)
{
    // Built straight from a decoder, the image needs no SetSize or Render call before its pixels
    // can be read.
    Image image(std::make_unique<FakePicture>(5, 3, true));
    ASSERT_TRUE(image.HasPixels());
    ASSERT_TRUE(image.HasAlpha());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(image.GetSurface().PixelAt(x, y), Expected565(x, y));
            // Alpha is kept at its full eight bits, unlike the colours: column 4 must hold 28.
            EXPECT_EQ(image.GetSurface().AlphaRow(y)[x], SourcePixel(x, y) >> 24);
        }
    }
    // The image lets go of its decoder once the pixels are there.
    EXPECT_FALSE(image.HasDecodedPicture());
    Image opaque(std::make_unique<FakePicture>(5, 3, false));
    EXPECT_FALSE(opaque.HasAlpha());
}

TEST(Image, ShrinksWhileDecodingByColumnMapAndRowChoice)
{
    // 400 wide into 100: source columns 0, 4, 8, ... and every fourth source row.
    Image image;
    image.SetSize(100, 25);
    image.SetSourceSize(400, 100);
    auto picture = std::make_unique<FakePicture>(400, 100, false);
    image.SetDecodedPicture(std::move(picture));
    ASSERT_TRUE(image.Render());
    // The last row and column are included to catch a drifting step: (99, 24) must come from
    // source pixel (396, 96).
    for (int y : { 0, 1, 24 }) {
        for (int x : { 0, 1, 2, 99 })
            EXPECT_EQ(image.GetSurface().PixelAt(x, y), Expected565(4 * x, 4 * y)) << x << "," << y;
    }
}

// The decoder delivers two rows but the image has four, so one source row has to fill two image
// rows. Columns double likewise: column 5 shows source column 2.
TEST(Image, EnlargesWhileDecodingWithoutLeavingRowsBlank)
{
    Image image;
    image.SetSize(6, 4);
    image.SetDecodedPicture(std::make_unique<FakePicture>(3, 2, false));
    ASSERT_TRUE(image.Render());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(image.GetSurface().PixelAt(x, y), Expected565(x / 2, y / 2)) << x << "," << y;
    }
}

struct BadDecoderCase {
    const char* name;
    std::function<bool(FakePicture&, ImageSink&)> push;
    // Holds at each of the three image sizes the test tries, whether the picture is copied, shrunk
    // or enlarged.
    bool expectImage;
};

TEST(Image, HostileOrFailingDecodersNeverWriteOutsideOrPassForSuccess)
{
    const BadDecoderCase cases[] = {
        { "fails after all rows", [](FakePicture& p, ImageSink& s) { p.fail = true; return p.PushAll(s); }, false },
        { "stops half way but claims success", [](FakePicture&, ImageSink& s) {
              std::vector<uint32_t> row(8, 0xFFFFFFFF);
              // With a stride of 0 the three rows all read the same eight pixels. Rows 3 to 5
              // never come, so the decoder's claim of success must not count.
              return s.PushRows({ 0, 0, 8, 3 }, row.data(), 0) && s.PushRows({ 0, 0, 8, 1 }, row.data(), 8);
          }, false },
        { "rows outside the picture", [](FakePicture& p, ImageSink& s) {
              // The rectangles lie above the picture, below it, across its left edge and over the
              // whole int range. The buffer is large enough for the first two, the tallest with
              // real rows, at 50 and 94 rows of 8.
              std::vector<uint32_t> rows(8 * 100, 0xFFFFFFFF);
              s.PushRows({ 0, -50, 8, 0 }, rows.data(), 8);
              s.PushRows({ 0, 6, 8, 100 }, rows.data(), 8);
              s.PushRows({ -4, 2, 4, 3 }, rows.data(), 8);
              s.PushRows({ INT_MIN, INT_MIN, INT_MAX, INT_MAX }, rows.data(), 8);
              // The proper rows come last and must overwrite whatever white was accepted inside
              // the picture.
              return p.PushAll(s);
          }, true },
        { "one rectangle for everything, then again", [](FakePicture& p, ImageSink& s) {
              std::vector<uint32_t> all(8 * 6);
              for (int y = 0; y < 6; ++y)
                  for (int x = 0; x < 8; ++x)
                      all[y * 8 + x] = SourcePixel(x, y);
              // The picture arrives whole and then again row by row; repeated rows must neither
              // fail nor change the result.
              return s.PushRows({ 0, 0, 8, 6 }, all.data(), 8) && p.PushAll(s);
          }, true },
        { "rows bottom up", [](FakePicture&, ImageSink& s) {
              // Row 0 comes last here, so completeness cannot be judged by the bottom row having
              // arrived at the end.
              std::vector<uint32_t> row(8);
              for (int y = 5; y >= 0; --y) {
                  for (int x = 0; x < 8; ++x)
                      row[x] = SourcePixel(x, y);
                  s.PushRows({ 0, y, 8, y + 1 }, row.data(), 8);
              }
              return true;
          }, true },
    };
    for (const BadDecoderCase& c : cases) {
        // Same size, shrunk and enlarged. Pixels are compared at 8 by 6 alone, where image and
        // source coordinates agree.
        for (Size size : { Size { 8, 6 }, Size { 3, 2 }, Size { 17, 13 } }) {
            auto picture = std::make_unique<FakePicture>(8, 6, true);
            FakePicture* raw = picture.get();
            // The raw pointer stays good after the move below, since ownership changes hands but
            // the object stays where it is. The callback runs during Render, while the image still
            // holds the decoder.
            raw->push = [raw, &c](ImageSink& s) { return c.push(*raw, s); };
            Image image;
            image.SetSize(size.width, size.height);
            image.SetDecodedPicture(std::move(picture));
            EXPECT_EQ(image.Render(), c.expectImage) << c.name;
            EXPECT_EQ(image.HasPixels(), c.expectImage) << c.name;
            if (c.expectImage && size.width == 8) {
                for (int y = 0; y < 6; ++y)
                    for (int x = 0; x < 8; ++x)
                        ASSERT_EQ(image.GetSurface().PixelAt(x, y), Expected565(x, y)) << c.name;
            }
        }
    }
}

TEST(Image, SinkRefusesABadStartAndAPictureWithoutSize)
{
    Image image(4, 4);
    MyImageSink sink(image);
    EXPECT_FALSE(sink.BeginSink({ 0, 10, false }));
    EXPECT_FALSE(sink.BeginSink({ -1, -1, true }));
    // Rows without an accepted start are refused before the null pointer could be read.
    EXPECT_FALSE(sink.PushRows({ 0, 0, 1, 1 }, nullptr, 1));
    // Ending with true does not turn a refused start into success.
    sink.EndSink(true);
    EXPECT_FALSE(sink.Succeeded());

    Image empty;
    MyImageSink noPixels(empty);
    EXPECT_FALSE(noPixels.BeginSink({ 4, 4, false }));
}

TEST(Image, ReportsDecodeProgressAfterEveryBufferWhileTheConvertedRowsAreAMultipleOfFifty)
{
    // The handler lambda captures nothing, so the counter it raises has to be static.
    static int calls = 0;
    auto pushRows = [](int width, std::vector<int> order) {
        return [width, order](ImageSink& s) {
            std::vector<uint32_t> row(static_cast<size_t>(width), 0xFF808080);
            for (int y : order)
                s.PushRows({ 0, y, width, y + 1 }, row.data(), width);
            return true;
        };
    };
    // The end is exclusive and must be hit exactly by the step, or the loop would run past it;
    // range(399, -1, -1) gives 399 down to 0.
    auto range = [](int from, int to, int step) {
        std::vector<int> rows;
        for (int y = from; y != to; y += step)
            rows.push_back(y);
        return rows;
    };
    std::vector<int> outsideFirst = range(0, 120, 1);
    // Row -1 converts nothing, so the count is still 0 after it: one call more than the same
    // picture gets without it.
    outsideFirst.insert(outsideFirst.begin(), -1);
    // Bottom up, the eight calls fall differently. Source rows 399 to 397 are skipped while the
    // count is 0, giving three; the count stands at 50 for four buffers; it reaches 100 on row 0,
    // the last buffer, giving one.
    struct Case {
        const char* name;
        int sourceRows;
        int imageRows;
        std::vector<int> order;
        int expected;
    } cases[] = {
        // Rows 50 and 100 are each the end of a buffer.
        { "full size, top down", 120, 120, range(0, 120, 1), 2 },
        // Rows 50 and 100 stand while the three skipped rows after each arrive.
        { "shrinking four rows to one", 400, 100, range(0, 400, 1), 8 },
        // Nothing converted yet is a multiple of fifty too.
        { "a first buffer outside the picture", 120, 120, outsideFirst, 3 },
        { "shrinking, bottom up", 400, 100, range(399, -1, -1), 8 },
    };
    Image::SetDecodeProgressHandler([] { ++calls; });
    for (const Case& c : cases) {
        calls = 0;
        auto picture = std::make_unique<FakePicture>(2, c.sourceRows, false);
        picture->push = pushRows(2, c.order);
        Image image;
        image.SetSize(2, c.imageRows);
        image.SetDecodedPicture(std::move(picture));
        EXPECT_TRUE(image.Render()) << c.name;
        EXPECT_EQ(calls, c.expected) << c.name;
    }
    // The handler is shared by all images, so it is taken off again before other tests decode.
    Image::SetDecodeProgressHandler(nullptr);
}

// An image with every pixel distinct and, optionally, an alpha layer of 255.
std::unique_ptr<Image> MakeImage(int width, int height, bool alpha)
{
    auto image = std::make_unique<Image>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image->GetSurface().SetPixel(x, y, static_cast<Pixel565>(0x100 * (y + 1) + x + 1));
    }
    if (alpha)
        image->GetSurface().AddAlpha();
    return image;
}

Pixel565 Numbered(int x, int y)
{
    // Must stay the same formula as in MakeImage. Column 3 of row 1 gives 0x204. Values stay
    // distinct up to 256 columns, and Sentinel would need column 51 of row 17, beyond the pictures
    // drawn here.
    return static_cast<Pixel565>(0x100 * (y + 1) + x + 1);
}

TEST(Image, DrawWithAlphaZeroDrawsNothing)
{
    auto image = MakeImage(3, 3, false);
    Surface surface = MakeCanvas(5, 5);
    DrawTarget target(surface);
    image->Draw(target, { 0, 0, 5, 5 }, { 0, 0, 5, 5 }, true, false, 0);
    // A negative alpha counts as zero rather than wrapping to a strong blend.
    image->DrawAtAlpha(target, 0, 0, { 0, 0, 5, 5 }, -7);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(surface.PixelAt(x, y), Sentinel);
}

TEST(Image, AlphaPicturesDrawAtNaturalSizeCutToDestAndClip)
{
    auto image = MakeImage(4, 4, true);
    // Stretch is ignored: natural size at dest's top-left.
    Surface surface = MakeCanvas(9, 9);
    DrawTarget target(surface);
    image->Draw(target, { 1, 1, 9, 9 }, { 0, 0, 9, 9 }, true, true, 255);
    EXPECT_EQ(surface.PixelAt(1, 1), Numbered(0, 0));
    EXPECT_EQ(surface.PixelAt(4, 4), Numbered(3, 3));
    EXPECT_EQ(surface.PixelAt(5, 5), Sentinel);

    // Partly outside the clip: only the part inside, the source offset by the clipped amount.
    Surface clipped = MakeCanvas(9, 9);
    DrawTarget clippedTarget(clipped);
    // The picture's origin is at (-2, 3) and the clip begins at row 4, so canvas pixel (0, 4)
    // shows source pixel (2, 1). Column 2 stays untouched because dest ends there.
    image->Draw(clippedTarget, { -2, 3, 2, 7 }, { 0, 4, 9, 9 }, false, false, 255);
    EXPECT_EQ(clipped.PixelAt(0, 4), Numbered(2, 1));
    EXPECT_EQ(clipped.PixelAt(1, 6), Numbered(3, 3));
    EXPECT_EQ(clipped.PixelAt(0, 3), Sentinel);
    EXPECT_EQ(clipped.PixelAt(2, 4), Sentinel);

    // A dest smaller than the picture crops it.
    Surface cropped = MakeCanvas(9, 9);
    DrawTarget croppedTarget(cropped);
    image->Draw(croppedTarget, { 0, 0, 2, 2 }, { 0, 0, 9, 9 }, false, false, 255);
    EXPECT_EQ(cropped.PixelAt(1, 1), Numbered(1, 1));
    EXPECT_EQ(cropped.PixelAt(2, 1), Sentinel);
}

TEST(Image, OpaquePicturesStretchScaleAndBlend)
{
    auto image = MakeImage(2, 2, false);
    Surface surface = MakeCanvas(6, 6);
    DrawTarget target(surface);
    // Two by two into four by four makes each source pixel a 2 by 2 block, so (2, 3) falls in the
    // block of (1, 1).
    image->Draw(target, { 0, 0, 4, 4 }, { 0, 0, 6, 6 }, true, false, 255);
    EXPECT_EQ(surface.PixelAt(1, 1), Numbered(0, 0));
    EXPECT_EQ(surface.PixelAt(2, 3), Numbered(1, 1));
    EXPECT_EQ(surface.PixelAt(4, 0), Sentinel);

    Surface blended = MakeCanvas(6, 6);
    DrawTarget blendedTarget(blended);
    image->DrawAtAlpha(blendedTarget, 4, 4, { 0, 0, 6, 6 }, 100);
    // The weight is out of 256. Sentinel splits into 2, 17, 20 and the source 0x202 into 0, 16, 2;
    // at weight 100 the channels become 1, 16 and 12, or 0xA0C. Negative differences round down,
    // which a kernel has to match.
    EXPECT_EQ(blended.PixelAt(5, 5), ReferenceBlend(Sentinel, Numbered(1, 1), 100));
    EXPECT_EQ(blended.PixelAt(3, 3), Sentinel);
}

TEST(Image, CentredAndFittedDrawing)
{
    auto image = MakeImage(4, 2, false);
    Surface surface = MakeCanvas(9, 9);
    DrawTarget target(surface);
    image->DrawCentered(target, { 0, 0, 9, 9 }, { 0, 0, 9, 9 });
    // left + (9 - 4) / 2 = 2, top + (9 - 2) / 2 = 3
    EXPECT_EQ(surface.PixelAt(2, 3), Numbered(0, 0));
    EXPECT_EQ(surface.PixelAt(5, 4), Numbered(3, 1));
    EXPECT_EQ(surface.PixelAt(1, 3), Sentinel);

    // Too big for the rectangle: FitSize(2, 2, 4, 2) gives 2 by 1, centred.
    Surface fitted = MakeCanvas(9, 9);
    DrawTarget fittedTarget(fitted);
    // The spare row is 2 - 1 = 1, halved to 0, so the picture stays on row 1 and row 2 is free.
    // Two columns stand for four, so the second one shows source column 2.
    image->DrawFitted(fittedTarget, { 1, 1, 3, 3 }, { 0, 0, 9, 9 });
    EXPECT_EQ(fitted.PixelAt(1, 1), Numbered(0, 0));
    EXPECT_EQ(fitted.PixelAt(2, 1), Numbered(2, 0));
    EXPECT_EQ(fitted.PixelAt(1, 2), Sentinel);
}

TEST(Image, FitSizeKeepsTheAspectRatio)
{
    // FitSize changes w and h in place. The tighter side decides: 400 by 200 is bound by its
    // width, giving 200 * 100 / 400 = 50. A smaller picture is enlarged, and one with a zero side
    // is left as it was.
    int w = 400, h = 200;
    FitSize(100, 100, w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    w = 20, h = 40;
    FitSize(100, 100, w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 100);
    w = 0, h = 40;
    FitSize(100, 100, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 40);
}

TEST(Image, FromSurfaceBorrowsThePixels)
{
    Surface back(6, 4);
    auto image = Image::FromSurface(back);
    EXPECT_EQ(image->GetSurface().Pixels(), back.Pixels());
    EXPECT_EQ(image->Width(), 6);
    // The image goes first so that the write below would hit freed memory if it had taken the
    // pixels with it.
    image.reset();
    back.SetPixel(5, 3, White); // still owned by the surface
    EXPECT_EQ(back.PixelAt(5, 3), White);
}

TEST(Image, PerspectiveNeedsAClipAtLeastFivePixelsWide)
{
    auto image = MakeImage(20, 10, false);
    Surface surface = MakeCanvas(20, 10);
    DrawTarget target(surface);
    // This clip is four pixels wide, 3 to 7, and draws nothing, which leaves the canvas clean for
    // the five-pixel clip that follows.
    image->DrawPerspective(target, { 0, 0, 20, 10 }, { 3, 0, 7, 10 }, 0, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(surface.PixelAt(x, y), Sentinel);
    image->DrawPerspective(target, { 0, 0, 20, 10 }, { 3, 0, 8, 10 }, 0, 0);
    // The strip starts at the clip, sampled from the clipped column on through the linear column
    // table (17 columns spread over 18 samples); it never leaves the clip.
    const double linear[2] = { 0.0, 1.0 };
    std::vector<int> columns = BuildEasingTable(0, 17, 18, linear, 2);
    EXPECT_EQ(surface.PixelAt(3, 0), Numbered(3, 0));
    // Canvas column 7 is the fifth of the strip, hence entry 4, counted from the clipped column 3.
    EXPECT_EQ(surface.PixelAt(7, 5), Numbered(3 + columns[4], 5));
    EXPECT_EQ(surface.PixelAt(8, 5), Sentinel);
}

TEST(Image, PerspectiveOfATallerPictureLosesItsBottom)
{
    auto image = MakeImage(10, 12, false);
    Surface surface = MakeCanvas(10, 8);
    DrawTarget target(surface);
    // Rows are not squeezed: 12 source rows meet 8 canvas rows, row 6 still shows source row 6 and
    // the last four fall away. Columns go through the table even at equal width.
    image->DrawPerspective(target, { 0, 0, 10, 8 }, { 0, 0, 10, 8 }, 0, 0);
    const double linear[2] = { 0.0, 1.0 };
    std::vector<int> columns = BuildEasingTable(0, 10, 11, linear, 2);
    EXPECT_EQ(surface.PixelAt(0, 0), Numbered(0, 0));
    EXPECT_EQ(surface.PixelAt(4, 6), Numbered(columns[4], 6));
}

}
}
