// Raster hot paths on a 480x640 back buffer, each against a memcpy of the same bytes.
#include "graphics/Image.h"
#include "graphics/Raster.h"
#include "platform/drawing/DrawTarget.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace nimbrel {
namespace {

// Each benchmark prepares its surfaces first and then hands a single drawing call to a shared
// timing loop, which repeats it on one destination and reports bytes per second. The memcpy
// baseline has its own loop but counts bytes the same way, so the rates can be compared directly;
// no ratio is computed here. Destinations are all full size and are not restored between
// iterations, so a call that reads its destination works on the result of the one before.
constexpr int Width = 480;
constexpr int Height = 640;

// Builds a repeatable pattern in which neighbouring pixels differ. The alpha row is touched only
// when the surface was created with alpha. The weight wraps at 256: x = 200, y = 100 gives 300,
// stored as 44.
Surface MakePicture(bool alpha)
{
    Surface picture(Width, Height, alpha);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            picture.SetPixel(x, y, static_cast<Pixel565>(x * 37 + y * 11));
            if (alpha)
                picture.AlphaRow(y)[x] = static_cast<uint8_t>((x + y) & 0xFF); // every weight, mostly partial
        }
    }
    return picture;
}

// Call this after the loop, when the iteration count is final. Both factors are widened to 64 bits
// before multiplying, so long runs do not overflow a 32-bit product.
void SetBytes(benchmark::State& state, const Surface& surface)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(surface.PixelBytes()));
}

void BM_MemcpyBaseline(benchmark::State& state)
{
    Surface source = MakePicture(false);
    Surface destination(Width, Height);
    for (auto _ : state) {
        // One block copy is enough because both surfaces have the same size and neither has alpha;
        // a different size would make this overrun or fall short.
        std::memcpy(destination.Pixels(), source.Pixels(), source.PixelBytes());
        benchmark::ClobberMemory();
    }
    SetBytes(state, destination);
}
BENCHMARK(BM_MemcpyBaseline);

// Times one drawing call onto `destination` per run, counted in back buffer bytes.
template <typename Draw>
void TimeDrawing(benchmark::State& state, Surface& destination, Draw&& draw)
{
    // Made once outside the loop, so its construction is not timed.
    DrawTarget target(destination);
    for (auto _ : state) {
        draw(target);
        benchmark::ClobberMemory();
    }
    SetBytes(state, destination);
}

void BM_SolidFill(benchmark::State& state)
{
    Surface destination(Width, Height);
    Pixel565 color = 0x1234;
    // The colour is captured by reference and goes up by one after each fill, so consecutive fills
    // write different values.
    TimeDrawing(state, destination, [&](DrawTarget& target) { target.FillRect(destination.Bounds(), color++); });
}
BENCHMARK(BM_SolidFill);

void BM_OpaqueBlit(benchmark::State& state)
{
    Surface source = MakePicture(false);
    Surface destination(Width, Height);
    TimeDrawing(state, destination, [&](DrawTarget& target) { target.Blit({ 0, 0 }, source, source.Bounds()); });
}
BENCHMARK(BM_OpaqueBlit);

void BM_OpaqueImageDraw(benchmark::State& state)
{
    Image image;
    // The same pixels as in the opaque blit, but drawn through Image, so the gap between the two
    // rates is the cost of that path.
    image.AdoptSurface(MakePicture(false));
    Surface destination(Width, Height);
    TimeDrawing(state, destination, [&](DrawTarget& target) { image.DrawAt(target, 0, 0, destination.Bounds()); });
}
BENCHMARK(BM_OpaqueImageDraw);

void BM_ConstantAlphaFill(benchmark::State& state)
{
    // Starts from a varied picture instead of a blank surface; each fill then lands on top of the
    // previous one.
    Surface destination = MakePicture(false);
    TimeDrawing(state, destination, [&](DrawTarget& target) {
        RasterFillAlpha(target, destination.Bounds(), 0x336699, 120);
    });
}
BENCHMARK(BM_ConstantAlphaFill);

void BM_ConstantAlphaBlit(benchmark::State& state)
{
    Surface source = MakePicture(false);
    Surface destination(Width, Height);
    // Differs from the opaque blit only in the last argument, the constant alpha, which has the
    // same value as in the fill above.
    TimeDrawing(state, destination, [&](DrawTarget& target) { target.Blit({ 0, 0 }, source, source.Bounds(), 120); });
}
BENCHMARK(BM_ConstantAlphaBlit);

void BM_PerPixelAlphaPicture(benchmark::State& state)
{
    Image image;
    // The draw call matches the opaque image's; only the alpha in the adopted surface differs.
    image.AdoptSurface(MakePicture(true));
    Surface destination(Width, Height);
    TimeDrawing(state, destination, [&](DrawTarget& target) { image.DrawAt(target, 0, 0, destination.Bounds()); });
}
BENCHMARK(BM_PerPixelAlphaPicture);

void BM_PerPixelAlphaPictureGlobalAlpha(benchmark::State& state)
{
    Image image;
    image.AdoptSurface(MakePicture(true));
    Surface destination(Width, Height);
    TimeDrawing(state, destination, [&](DrawTarget& target) {
        // Adds one alpha for the whole picture to the weights each pixel already has.
        image.DrawAtAlpha(target, 0, 0, destination.Bounds(), 200);
    });
}
BENCHMARK(BM_PerPixelAlphaPictureGlobalAlpha);

void BM_StretchBlitHalfToFull(benchmark::State& state)
{
    // At 240x320, each source pixel spreads over a 2x2 block. The bytes reported are the
    // destination's, four times as many pixels as are read.
    Surface source(Width / 2, Height / 2);
    Surface destination(Width, Height);
    TimeDrawing(state, destination, [&](DrawTarget& target) {
        target.StretchBlit(destination.Bounds(), source, source.Bounds());
    });
}
BENCHMARK(BM_StretchBlitHalfToFull);

void BM_VerticalGradient(benchmark::State& state)
{
    Surface destination(Width, Height);
    TimeDrawing(state, destination, [&](DrawTarget& target) {
        target.FillGradient(destination.Bounds(), 0xFFFFFF, 0x888888, GradientDirection::Vertical);
    });
}
BENCHMARK(BM_VerticalGradient);

void BM_DimWholeSurface(benchmark::State& state)
{
    // Dimming works in place, so later iterations start from pixels that are already dimmed.
    Surface destination = MakePicture(false);
    TimeDrawing(state, destination, [&](DrawTarget& target) { DimSurfaceRect(target, 0, 0, Width, Height, 0); });
}
BENCHMARK(BM_DimWholeSurface);

void BM_Perspective(benchmark::State& state)
{
    Surface source = MakePicture(false);
    Surface destination(Width, Height);
    // Filled in once and captured by reference, so each iteration draws the same view. The rate
    // counts the whole destination, however much of it the blit covers.
    PerspectiveBlit blit;
    blit.destinationBottom = Height;
    blit.visibleWidth = Width;
    blit.visibleRows = Height;
    blit.depth = -200;
    blit.anchor = 1;
    TimeDrawing(state, destination, [&](DrawTarget& target) { RasterBlitPerspective(target, source, blit); });
}
BENCHMARK(BM_Perspective);

}
}
