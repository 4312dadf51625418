/*
 * Checks picture decoding from encoded bytes to ARGB pixels, for PNG, JPEG, GIF and BMP. Fixtures
 * encode known pixels, Picture::FromBuffer reads the header, and Decode, PushIntoSink or
 * GetThumbnail then yields pixels to compare with the source. Failure can come at either stage: a
 * null picture for a header that is refused, or false for data that cannot be decoded. Two sets of
 * caps run through the tests, a wide one for the size a source may claim and a narrower one for
 * the size a picture may be held at.
 */
#include "platform/imaging/Imaging.h"
#include "platform/imaging/PictureDecoders.h"

#include "support/PictureFixtures.h"
#include "support/ProcessMemory.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace nimbrel {
namespace {

using test::PeakResidentKilobytes;
using test::PixelNear;

// Returns an empty vector whether the header or the pixel data fails, so callers can compare or
// test for emptiness. The info and format are filled before decoding starts and stay untouched
// when there is no picture.
std::vector<uint32_t> DecodeAll(const std::string& bytes, ImageInfo* info = nullptr, PictureFormat* format = nullptr)
{
    auto picture = Picture::FromBuffer(bytes);
    if (!picture)
        return {};
    if (info)
        *info = picture->Info();
    if (format)
        *format = picture->Format();
    std::vector<uint32_t> pixels;
    if (!picture->Decode(pixels))
        return {};
    return pixels;
}

// Counts how many pixels differ from the expectation by more than the tolerance.
int Mismatches(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int tolerance, bool compareAlpha = true)
{
    // A failed decode arrives here as an empty vector; -1 keeps it from passing as zero
    // mismatches.
    if (got.size() != want.size())
        return -1;
    int bad = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        // Clearing the top byte on both sides takes alpha out of the comparison.
        uint32_t mask = compareAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
        if (!PixelNear(got[i] & mask, want[i] & mask, tolerance))
            ++bad;
    }
    return bad;
}

TEST(PictureFormat, IsRecognisedByItsFirstBytesOnly)
{
    // Near misses stand beside the real signatures: GIF88a is no known version, two JPEG bytes are
    // not yet enough, and "BM" alone is too short to be a bitmap although the letters fit.
    struct Case {
        std::string bytes;
        PictureFormat format;
    } cases[] = {
        { std::string("\x89PNG\r\n\x1a\n", 8), PictureFormat::Png },
        { "GIF89a", PictureFormat::Gif },
        { "GIF87a", PictureFormat::Gif },
        { "GIF88a", PictureFormat::Unknown },
        { "\xFF\xD8\xFF\xE0", PictureFormat::Jpeg },
        { "\xFF\xD8", PictureFormat::Unknown },
        { "BM" + std::string(16, '\0'), PictureFormat::Bmp },
        { "BM", PictureFormat::Unknown },
        { "", PictureFormat::Unknown },
        { "<svg>", PictureFormat::Unknown },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SniffPictureFormat(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.format) << c.bytes;
}

TEST(PictureDecoding, EveryFormatGivesItsPixelsWithinTolerance)
{
    // Odd sizes bring in row padding: 13 pixels of 24 bits take 39 bytes, which a BMP fills up to
    // 40.
    const int w = 13, h = 7;
    auto opaque = test::GradientPixels(w, h, false);
    auto translucent = test::GradientPixels(w, h, true);
    struct Case {
        const char* name;
        std::string bytes;
        // A reference to one of the two vectors above, which outlive the cases.
        const std::vector<uint32_t>& want;
        bool hasAlpha;
        PictureFormat format;
        // The allowed difference: zero for lossless formats, while JPEG rounds even at quality
        // 100.
        int tolerance;
    } cases[] = {
        { "png rgb", test::MakePng(w, h, opaque, false), opaque, false, PictureFormat::Png, 0 },
        { "png rgba", test::MakePng(w, h, translucent, true), translucent, true, PictureFormat::Png, 0 },
        { "png interlaced", test::MakePng(w, h, translucent, true, true), translucent, true, PictureFormat::Png, 0 },
        { "bmp 24", test::MakeBmp(w, h, opaque, false), opaque, false, PictureFormat::Bmp, 0 },
        { "bmp 32 with alpha mask", test::MakeBmp(w, h, translucent, true), translucent, true, PictureFormat::Bmp, 0 },
        { "jpeg", test::MakeJpeg(w, h, opaque, 100), opaque, false, PictureFormat::Jpeg, 24 },
    };
    for (const Case& c : cases) {
        ImageInfo info;
        PictureFormat format = PictureFormat::Unknown;
        auto pixels = DecodeAll(c.bytes, &info, &format);
        EXPECT_EQ(info.width, w) << c.name;
        EXPECT_EQ(info.height, h) << c.name;
        EXPECT_EQ(info.hasAlpha, c.hasAlpha) << c.name;
        EXPECT_EQ(format, c.format) << c.name;
        EXPECT_EQ(Mismatches(pixels, c.want, c.tolerance), 0) << c.name;
    }
}

TEST(PictureDecoding, InterlacedPngsOfEverySmallSizeGiveTheirPixels)
{
    // Below 8 pixels a side some of the seven passes are empty.
    for (int w = 1; w <= 9; ++w)
        for (int h = 1; h <= 9; ++h) {
            // Interlacing repeats in blocks of 8 x 8, so sizes up to 9 cover each partial block
            // and the first step into a second one.
            auto pixels = test::GradientPixels(w, h, true);
            EXPECT_EQ(Mismatches(DecodeAll(test::MakePng(w, h, pixels, true, true)), pixels, 0), 0) << w << "x" << h;
        }
}

TEST(PictureDecoding, WhatFollowsTheLastPngRowIsNeverInflated)
{
    // A stream that goes on past the rows and never ends can be taken only by a
    // reader that stops at the last row; one that inflated on would stall for
    // as long as the zeros last, then find no end.
    constexpr uint64_t MiB = uint64_t { 1 } << 20;
    // The extra bytes lie in the compressed stream behind the last row. Whether that stream ends
    // properly must not matter once the rows are complete, but a stream that ends before the last
    // row must fail.
    struct Case {
        const char* what;
        int width;
        int height;
        uint64_t extra;
        test::InflatingPngOptions options;
        bool decodes;
    } cases[] = {
        { "the rows and nothing more", 100, 100, 0, {}, true },
        { "a mebibyte more, never ending", 100, 100, MiB, { .streamEnds = false }, true },
        { "interlaced, a mebibyte more, never ending", 13, 7, MiB, { .interlaced = true, .streamEnds = false }, true },
        { "a gibibyte more, never ending", 100, 100, 1024 * MiB, { .streamEnds = false }, true },
        { "interlaced, a gibibyte more", 100, 100, 1024 * MiB, { .interlaced = true }, true },
        { "a stream that ends a row short", 100, 100, 0, { .rowsLeftOut = 1 }, false },
    };
    for (const Case& c : cases) {
        const std::string png = test::MakeInflatingPng(c.width, c.height, c.extra, c.options);
        // Zeros deflate about a thousand to one, so even a gibibyte of them takes only around a
        // mebibyte here. This keeps the fixture itself from being the large thing.
        EXPECT_LT(png.size(), 2 * MiB) << c.what;
        const std::vector<uint32_t> pixels = DecodeAll(png);
        if (c.decodes)
            EXPECT_EQ(Mismatches(pixels, test::GradientPixels(c.width, c.height, false), 0), 0) << c.what;
        else
            EXPECT_TRUE(pixels.empty()) << c.what;
    }
}

TEST(PictureDecoding, GrayscaleJpegComesOutAsGrey)
{
    auto pixels = test::GradientPixels(16, 16, false);
    auto decoded = DecodeAll(test::MakeJpeg(16, 16, pixels, 100, true));
    ASSERT_EQ(decoded.size(), pixels.size());
    for (size_t i = 0; i < decoded.size(); ++i) {
        // The source's green is the grey expected in all three channels, with full alpha; the
        // tolerance of 12 allows for JPEG's loss.
        uint32_t g = (pixels[i] >> 8) & 0xFF;
        ASSERT_TRUE(PixelNear(decoded[i], 0xFF000000u | g << 16 | g << 8 | g, 12)) << i;
    }
}

TEST(PictureDecoding, GifTakesTheFirstFrameWithItsTransparentIndexAsAlpha)
{
    const int w = 9, h = 11;
    std::vector<uint32_t> palette = { 0xFF0000, 0x00FF00, 0x0000FF, 0x123456 };
    // Rows are 9 wide and the indices repeat every 4, so each row starts one index further on than
    // the row above. Interlaced rows left in their stored order would therefore show.
    std::vector<uint8_t> indices(w * h);
    for (int i = 0; i < w * h; ++i)
        indices[i] = static_cast<uint8_t>(i % 4);
    for (bool interlaced : { false, true }) {
        ImageInfo info;
        PictureFormat format = PictureFormat::Unknown;
        auto pixels = DecodeAll(test::MakeGif(w, h, indices, palette, 3, interlaced), &info, &format);
        ASSERT_EQ(pixels.size(), size_t(w * h)) << interlaced;
        EXPECT_TRUE(info.hasAlpha);
        EXPECT_EQ(format, PictureFormat::Gif);
        for (int i = 0; i < w * h; ++i) {
            // Index 3 must come out as zero in all four channels, not as its palette colour with
            // the alpha cleared.
            uint32_t want = indices[i] == 3 ? 0u : 0xFF000000u | palette[indices[i]];
            ASSERT_EQ(pixels[i], want) << i << " interlaced " << interlaced;
        }
    }
    // Encoded without a transparent index, the same picture must report no alpha.
    ImageInfo info;
    DecodeAll(test::MakeGif(w, h, indices, palette), &info);
    EXPECT_FALSE(info.hasAlpha);
}

TEST(PictureDecoding, AGifCanvasLargerThanItsFrameShowsBackgroundOrNothingAroundIt)
{
    std::vector<uint32_t> palette = { 0x112233, 0xFFFFFF };
    // With -1 nothing is transparent; with 0 the background's own index is. The frame uses only
    // index 1, so it is white in both runs and only the area around it changes.
    for (int transparent : { -1, 0 }) {
        std::string gif = test::MakeGif(2, 2, { 1, 1, 1, 1 }, palette, transparent);
        // The canvas size is stored low byte first, the width at bytes 6 and 7 and the height at 8
        // and 9, so small values need only the first byte of each.
        gif[6] = 4; // canvas 4 x 3 around the 2 x 2 frame at the top-left
        gif[8] = 3;
        ImageInfo info;
        auto pixels = DecodeAll(gif, &info);
        ASSERT_EQ(pixels.size(), 12u) << transparent;
        EXPECT_EQ(info.width, 4);
        EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
        // Pixel 5 is row 1, column 1, the last corner of the frame on a canvas 4 wide.
        EXPECT_EQ(pixels[5], 0xFFFFFFFFu);
        // Outside the frame: the background colour, or transparent when the picture has transparency.
        uint32_t outside = transparent < 0 ? 0xFF112233u : 0u;
        // Pixel 2 lies just right of the frame in the first row, and pixel 11 is the bottom right
        // corner of the canvas.
        EXPECT_EQ(pixels[2], outside) << transparent;
        EXPECT_EQ(pixels[11], outside) << transparent;
    }
}

TEST(PictureDecoding, RunLengthBmpsAreNotRead)
{
    std::string bmp = test::MakeBmp8(2, 2, { 0, 1, 1, 0 }, { 0, 0xFFFFFF });
    // The bitmap is otherwise well formed, so the refusal comes from this compression field, and
    // already at the header.
    bmp[30] = 1; // BI_RLE8
    EXPECT_EQ(Picture::FromBuffer(bmp), nullptr);
}

TEST(PictureDecoding, PalettedTopDownBmpIsRead)
{
    std::vector<uint32_t> palette = { 0x000000, 0xFFFFFF, 0xFF8000 };
    // The second row mirrors the first, so reading the rows bottom up would give 2, 1, 0, 0, 1, 2
    // and fail. Three one-byte pixels also need one byte of padding a row.
    std::vector<uint8_t> indices = { 0, 1, 2, 2, 1, 0 };
    auto pixels = DecodeAll(test::MakeBmp8(3, 2, indices, palette));
    ASSERT_EQ(pixels.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pixels[i], 0xFF000000u | palette[indices[i]]) << i;
}

TEST(PictureSize, BeyondTheCapsAPictureFitsTheLargestAllowedSizeOfItsAspect)
{
    struct Case {
        // The sizes lie on both sides of the caps: square ones that meet the pixel cap, long ones
        // that meet the side cap, and strips one pixel thick, whose short side must not shrink to
        // zero.
        int width;
        int height;
    } cases[] = { { 4000, 3000 }, { 4096, 4096 }, { 4097, 4097 }, { 8660, 5773 }, { 11547, 8660 }, { 20000, 5000 },
        { 8193, 2 }, { 65535, 1 }, { 1, 65535 }, { 65535, 4096 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Size fitted = FitPictureSize(c.width, c.height);
        ASSERT_TRUE(IsPictureSizeAllowed(fitted.width, fitted.height));
        // A size within the caps must come back unchanged, and the checks below are meant for
        // reduced sizes only.
        if (IsPictureSizeAllowed(c.width, c.height)) {
            EXPECT_EQ(fitted, (Size { c.width, c.height }));
            continue;
        }
        // As large as the caps let it be: a side at its cap, or nearly all the pixels.
        EXPECT_TRUE(fitted.width == MaxPictureSide || fitted.height == MaxPictureSide
            || int64_t { fitted.width } * fitted.height > MaxPicturePixels * 99 / 100);
        // The aspect stays, within a pixel's rounding (and never below one pixel).
        if (c.width >= c.height)
            EXPECT_NEAR(std::max(1.0, double(fitted.width) / c.width * c.height), fitted.height, 1.0);
        else
            EXPECT_NEAR(std::max(1.0, double(fitted.height) / c.height * c.width), fitted.width, 1.0);
    }
    EXPECT_TRUE(IsPictureSizeAllowed(4096, 4096));
    // One more pixel a side adds 8193 pixels, which is enough to pass the cap on the total.
    EXPECT_FALSE(IsPictureSizeAllowed(4097, 4097));
    EXPECT_TRUE(IsSourceSizeAllowed(11547, 8660));
    // The source caps are wider: 65535 is still an allowed side, and this size has about 268
    // million pixels. One more on the side is refused, and so are the 900 million pixels of 30000
    // x 30000.
    EXPECT_TRUE(IsSourceSizeAllowed(65535, 4096));
    EXPECT_FALSE(IsSourceSizeAllowed(65536, 1));
    EXPECT_FALSE(IsSourceSizeAllowed(30000, 30000));
}

TEST(PictureDecoding, AHeaderBeyondTheSourceCapsGivesNoPictureBeforeAnyAllocation)
{
    // Each size breaks the caps in its own way: far too many pixels, one too long a side, a total
    // just over the cap, and a side of zero.
    for (auto size : { std::pair<uint32_t, uint32_t> { 30000, 30000 }, { 65536, 1 }, { 16384, 16385 }, { 0, 10 } })
        EXPECT_EQ(Picture::FromBuffer(test::MakeHugePngHeader(size.first, size.second)), nullptr) << size.first;
    // Larger than what is allocated, but a photo's size: known by its header, decoded scaled down.
    for (auto size : { std::pair<uint32_t, uint32_t> { 8193, 1 }, { 4097, 4097 }, { 11547, 8660 } }) {
        auto picture = Picture::FromBuffer(test::MakeHugePngHeader(size.first, size.second));
        ASSERT_TRUE(picture) << size.first;
        EXPECT_EQ(picture->Info().width, int(size.first));
        std::vector<uint32_t> pixels;
        EXPECT_FALSE(picture->Decode(pixels)) << "beyond the caps nothing decodes at full size";
    }

    // The same claims in the other formats.
    std::string bmp = test::MakeBmp(2, 2, test::GradientPixels(2, 2, false), false);
    // The width is stored low byte first from byte 18, so 00 00 01 and the zero already at byte 21
    // read as 65536.
    bmp[18] = '\x00'; bmp[19] = '\x00'; bmp[20] = '\x01'; // width 65536
    EXPECT_EQ(Picture::FromBuffer(bmp), nullptr);
    std::string gif = test::MakeGif(2, 2, { 0, 1, 1, 0 }, { 0, 0xFFFFFF });
    // 30000 is 0x7530, stored low byte first as 30 75.
    gif[6] = '\x30'; gif[7] = '\x75'; gif[8] = '\x30'; gif[9] = '\x75'; // canvas 30000 x 30000
    EXPECT_EQ(Picture::FromBuffer(gif), nullptr);
    std::string jpeg = test::MakeJpeg(8, 8, test::GradientPixels(8, 8, false));
    // FF C0 marks the frame header. Two bytes of length and one of precision follow it, so the
    // height starts at offset 5 and the width at 7, both high byte first, unlike in the other two
    // formats.
    size_t sof = jpeg.find("\xFF\xC0");
    // Stops the test here, as the writes below would otherwise index from npos.
    ASSERT_NE(sof, std::string::npos);
    jpeg[sof + 5] = '\x75'; jpeg[sof + 6] = '\x30'; jpeg[sof + 7] = '\x75'; jpeg[sof + 8] = '\x30';
    EXPECT_EQ(Picture::FromBuffer(jpeg), nullptr);
}

TEST(PictureDecoding, AProgressiveJpegBeyondTheDecodersWorkingMemoryFailsWithoutTakingIt)
{
    // Small progressive pictures decode as ever.
    auto small = Picture::FromBuffer(test::MakeFlatProgressiveJpeg(64, 48));
    ASSERT_TRUE(small);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(small->Decode(pixels));
    EXPECT_TRUE(PixelNear(pixels[0], 0xFF808080u, 2));

    // 16000 x 16000 in half a megabyte: every coefficient kept would take 512 MB. In a child
    // process, so that its peak memory is its own.
    const std::string bomb = test::MakeFlatProgressiveJpeg(16000, 16000);
    // Keeps the point of the case true: the input is small and only the memory it asks for is
    // large.
    ASSERT_LT(bomb.size(), 600000u);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A peak never goes down, so the reading taken now is subtracted later to leave what the
        // decode added.
        const long before = PeakResidentKilobytes();
        auto picture = Picture::FromBuffer(bomb);
        // The header must still be read, with its true width; the refusal has to come when pixels
        // are asked for. Even a tiny thumbnail needs the coefficients of the whole progressive
        // picture.
        bool refused = picture && picture->Info().width == 16000 && !picture->GetThumbnail(8, 8);
        bool bounded = PeakResidentKilobytes() - before < 300 * 1024;
        // Leaves without running the exit handlers or the remaining tests that the child
        // inherited. The two answers are separate bits, so the status can name both failures at
        // once: 1 + 2 gives 3.
        _exit((refused ? 0 : 1) | (bounded ? 0 : 2));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status to read, so that is told apart first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: decoded anyway, 2: took the memory, 3: both";
}

TEST(PictureDecoding, TruncatedOrCorruptPicturesGiveNothing)
{
    const int w = 32, h = 32;
    auto pixels = test::GradientPixels(w, h, true);
    std::vector<uint8_t> indices(w * h, 1);
    std::string sources[] = {
        test::MakePng(w, h, pixels, true),
        test::MakeJpeg(w, h, pixels),
        test::MakeGif(w, h, indices, { 0, 0xFFFFFF }),
        test::MakeBmp(w, h, pixels, false),
    };
    for (const std::string& whole : sources) {
        // Every cut, from the bare signature to one byte short, either fails at the header or while decoding.
        for (size_t cut : { whole.size() / 4, whole.size() / 2, whole.size() - 20, whole.size() - 3 }) {
            std::vector<uint32_t> out;
            auto picture = Picture::FromBuffer(whole.substr(0, cut));
            if (picture) {
                EXPECT_FALSE(picture->Decode(out)) << "format " << int(picture->Format()) << " cut " << cut;
            }
            // Rows decoded before the failure must not be left in the output, so that callers
            // cannot take part of a picture for a whole one.
            EXPECT_TRUE(out.empty());
        }
        // Garbage over the data part.
        std::string damaged = whole;
        // Overwrites the middle third with a fixed pattern, leaving the start of the file and its
        // length as they were. Being the same on every run, a failure can be repeated.
        for (size_t i = whole.size() / 3; i < whole.size() * 2 / 3; ++i)
            damaged[i] = static_cast<char>(i * 37);
        auto picture = Picture::FromBuffer(damaged);
        std::vector<uint32_t> out;
        // Damaged data may still decode, since a BMP's pixels carry no checksum. What is required
        // is only that a reported success comes with the full number of pixels.
        if (picture && picture->Decode(out)) {
            EXPECT_EQ(out.size(), size_t(picture->Info().width) * picture->Info().height);
        }
    }
    EXPECT_EQ(Picture::FromBuffer("not a picture"), nullptr);
    EXPECT_EQ(Picture::FromBuffer(""), nullptr);
}

// A sink that records everything it is given.
class RecordingSink : public ImageSink {
public:
    // The size given here is that of the rows to come, which may be smaller than the picture's
    // own. The filler value makes pixels that never arrive show up in a comparison, and the info
    // is kept even when the sink refuses.
    bool BeginSink(const ImageInfo& source) override
    {
        info = source;
        pixels.assign(size_t(source.width) * source.height, 0xDEADBEEF);
        return !refuse;
    }
    // The area is in picture coordinates, while argb starts at the area's own first pixel and
    // steps by its stride, which may exceed the width. With a picture 5 wide and an area starting
    // at row 2, column 0, the pixel at y 1, x 3 goes to (2 + 1) * 5 + 3 = 18. The pixels are
    // copied during the call, so the buffer need not outlive it.
    bool PushRows(const Rect& area, const uint32_t* argb, int stridePixels) override
    {
        for (int y = 0; y < area.Height(); ++y)
            for (int x = 0; x < area.Width(); ++x)
                pixels[size_t(area.top + y) * info.width + area.left + x] = argb[size_t(y) * stridePixels + x];
        ++pushes;
        rows += area.Height();
        return true;
    }
    void EndSink(bool succeeded) override
    {
        ended = true;
        outcome = succeeded;
    }

    // Set by a test before pushing, to make BeginSink turn the picture down.
    bool refuse { false };
    ImageInfo info;
    std::vector<uint32_t> pixels;
    // The sum of the heights received, which equals the picture's height when full-width rows
    // arrive once each.
    int rows { 0 };
    int pushes { 0 };
    // Kept apart from the outcome, because false there could also mean that EndSink was never
    // called.
    bool ended { false };
    bool outcome { false };
};

TEST(PictureSink, RowsArriveTopFirstThroughBuffersAndTheSinkHearsTheOutcome)
{
    auto pixels = test::GradientPixels(5, 4, true);
    auto picture = Picture::FromBuffer(test::MakePng(5, 4, pixels, true));
    ASSERT_TRUE(picture);
    RecordingSink sink;
    EXPECT_TRUE(picture->PushIntoSink(sink));
    EXPECT_EQ(sink.rows, 4);
    EXPECT_TRUE(sink.ended);
    EXPECT_TRUE(sink.outcome);
    EXPECT_EQ(sink.pixels, pixels);

    RecordingSink refusing;
    // A refusal must stop the rows but not the closing call: EndSink still comes, with false, so a
    // sink can clean up in one place.
    refusing.refuse = true;
    EXPECT_FALSE(picture->PushIntoSink(refusing));
    EXPECT_EQ(refusing.rows, 0);
    EXPECT_TRUE(refusing.ended);
    EXPECT_FALSE(refusing.outcome);

    std::string png = test::MakePng(5, 4, pixels, true);
    // The cut leaves the header whole, so the picture opens and the failure appears only while
    // rows are being pushed.
    auto truncated = Picture::FromBuffer(png.substr(0, png.size() - 30));
    ASSERT_TRUE(truncated);
    RecordingSink failing;
    EXPECT_FALSE(truncated->PushIntoSink(failing));
    EXPECT_TRUE(failing.ended);
    EXPECT_FALSE(failing.outcome);
}

// Wider than any picture may be allocated: every decoder must deliver it reduced toward
// what the sink wants, holding nothing at full size.
TEST(PictureDecoding, EveryFormatDeliversRowsReducedTowardTheWantedSize)
{
    const int w = 9000, h = 24;
    // Smooth in both directions, so that a reduction by any method stays near the source.
    auto source = [&](int x, int y) {
        // Red runs from 0 to 255 across the width and green from 0 to 255 down the height, so a
        // pixel's colour tells where it came from. Blue stays fixed.
        return 0xFF000000u | uint32_t(x * 255 / (w - 1)) << 16 | uint32_t(y * 255 / (h - 1)) << 8 | 0x40u;
    };
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = source(x, y);
    // The GIF's palette holds 16 x 16 steps of the same two gradients.
    std::vector<uint32_t> palette(256);
    // The high four bits of an index choose red and the low four green; 15 * 17 = 255 makes the
    // steps reach full strength.
    for (int i = 0; i < 256; ++i)
        palette[i] = uint32_t((i >> 4) * 17) << 16 | uint32_t((i & 15) * 17) << 8 | 0x40u;
    // The last column gives 8999 * 16 / 9000 = 15 and the last row 23 * 16 / 24 = 15, so both
    // parts stay within four bits.
    std::vector<uint8_t> indices(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            indices[size_t(y) * w + x] = static_cast<uint8_t>((x * 16 / w) << 4 | (y * 16 / h));
    auto gifSource = [&](int x, int y) { return 0xFF000000u | palette[indices[size_t(y) * w + x]]; };

    struct Case {
        const char* name;
        std::string bytes;
        std::function<uint32_t(int, int)> pixel;
        bool streams; // rows go out at full size one at a time; the sink scales
        bool jpeg;
    } cases[] = {
        { "png", test::MakePng(w, h, pixels, false), source, true, false },
        { "png interlaced", test::MakePng(w, h, pixels, false, true), source, false, false },
        { "gif", test::MakeGif(w, h, indices, palette), gifSource, false, false },
        { "gif interlaced", test::MakeGif(w, h, indices, palette, -1, true), gifSource, false, false },
        { "bmp", test::MakeBmp(w, h, pixels, false), source, true, false },
        { "jpeg", test::MakeJpeg(w, h, pixels, 95), source, false, true },
    };
    const Size fitted = FitPictureSize(w, h);
    for (const Case& c : cases) {
        // An empty size states no wish, the second is the largest that may be held, and 90 x 3 is
        // a small target with another aspect than the source.
        for (Size wanted : { Size {}, fitted, Size { 90, 3 } }) {
            SCOPED_TRACE(std::string(c.name) + " wanted " + std::to_string(wanted.width) + "x" + std::to_string(wanted.height));
            auto picture = Picture::FromBuffer(c.bytes);
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->Info().width, w);
            RecordingSink sink;
            ASSERT_TRUE(picture->PushIntoSink(sink, wanted));
            const Size got { sink.info.width, sink.info.height };
            if (c.streams) {
                EXPECT_EQ(got, (Size { w, h }));
            } else if (c.jpeg) {
                // The smallest of libjpeg's eighths that still gives the wanted size.
                const int eighths = wanted.width == 90 ? 1 : 8;
                // The sizes are rounded up: for the small target one eighth gives 1125 x 3, which
                // still covers 90 x 3. The other two need all eight eighths, the full 9000 x 24.
                EXPECT_EQ(got, (Size { (w * eighths + 7) / 8, (h * eighths + 7) / 8 }));
            } else {
                // These formats cannot pass rows on in final order as they are read, so they hold
                // a reduced picture: at the wanted size or, without a wish, at the largest
                // allowed.
                EXPECT_EQ(got, wanted.width ? wanted : fitted) << "held no larger than wanted or allowed";
            }
            ASSERT_EQ(sink.rows, got.height);
            // The decoder's own choice of source columns and rows is used for the expectation, so
            // the lossless formats can be compared with no tolerance at all.
            const std::vector<int> columns = decoders::NearestSourcePositions(w, got.width);
            const std::vector<int> rows = decoders::NearestSourcePositions(h, got.height);
            int bad = 0;
            for (int i = 0; i < got.height; ++i) {
                for (int j = 0; j < got.width; ++j) {
                    // JPEG's reduction blends neighbours instead of picking one, so the source is
                    // read at the centre of each output pixel: at 1125 columns, column 0 maps to
                    // 0.5 * 9000 / 1125 = 4. The smooth gradient keeps the blend within 16 of
                    // that.
                    uint32_t want = c.jpeg ? c.pixel(std::min(w - 1, int((j + 0.5) * w / got.width)), std::min(h - 1, int((i + 0.5) * h / got.height)))
                                           : c.pixel(columns[j], rows[i]);
                    if (!PixelNear(sink.pixels[size_t(i) * got.width + j], want, c.jpeg ? 16 : 0))
                        ++bad;
                }
            }
            EXPECT_EQ(bad, 0);
        }
    }
}

TEST(PictureThumbnail, HasExactlyTheAskedSizeAndAveragesItsSource)
{
    // Four quadrants of solid colours halve to one pixel each.
    std::vector<uint32_t> pixels(8 * 8);
    // Red and green on top, blue and white below, each 4 x 4, so a blend across a border or a
    // swapped channel would change a result pixel.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[y * 8 + x] = y < 4 ? (x < 4 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 4 ? 0xFF0000FFu : 0xFFFFFFFFu);
    auto picture = Picture::FromBuffer(test::MakePng(8, 8, pixels, false));
    ASSERT_TRUE(picture);
    auto small = picture->GetThumbnail(2, 2);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->Info().width, 2);
    EXPECT_EQ(small->Info().height, 2);
    RecordingSink sink;
    ASSERT_TRUE(small->PushIntoSink(sink));
    // The thumbnail already lies in memory at its final size, so it goes out whole in one call.
    EXPECT_EQ(sink.pushes, 1);
    EXPECT_EQ(sink.pixels, (std::vector<uint32_t> { 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu }));

    // One side grows from 8 to 16 while the other shrinks to 3: the asked size is taken literally
    // and the aspect is not kept.
    auto large = picture->GetThumbnail(16, 3);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->Info().width, 16);
    EXPECT_EQ(large->Info().height, 3);
    // A side of zero or a size beyond the caps gives no thumbnail, even though the source itself
    // is good.
    EXPECT_EQ(picture->GetThumbnail(0, 5), nullptr);
    EXPECT_EQ(picture->GetThumbnail(30000, 30000), nullptr);
}

TEST(PictureFile, IsReadByContentNotByName)
{
    test::TempFolder folder;
    auto pixels = test::GradientPixels(4, 4, false);
    // PNG bytes under a JPEG name, so going by the ending would choose the wrong decoder.
    folder.Write("photo.jpg", test::MakePng(4, 4, pixels, false));
    auto picture = Picture::FromFile(folder.SystemPath() + u"\\photo.jpg");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Format(), PictureFormat::Png);
    EXPECT_EQ(Picture::FromFile(folder.SystemPath() + u"\\missing.png"), nullptr);
}

}
}
