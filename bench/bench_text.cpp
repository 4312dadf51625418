// Text and theme backgrounds over a 480x640 back buffer, against a plain copy of the frame.
//
// Instructions per pixel: run this binary under callgrind with collection limited to
// the two drawing functions below, e.g.
//   valgrind --tool=callgrind --toggle-collect='*DrawTextScreenWarm*' --toggle-collect='*PaintThemeBackground*'
//            build/bench/bench_text --benchmark_min_time=0.01
// and divide each function's inclusive instruction count by its calls and by the
// "pixels" counter the benchmark reports.

#include "graphics/Image.h"
#include "platform/drawing/DrawTarget.h"
#include "theme/Background.h"
#include "theme/Font.h"
#include "theme/ImageHolder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nimbrel;

constexpr int ScreenWidth = 480;
constexpr int ScreenHeight = 640;

Surface WhiteScreen()
{
    Surface surface(ScreenWidth, ScreenHeight);
    DrawTarget(surface).FillRect(surface.Bounds(), 0xFFFF);
    return surface;
}

int CountChanged(const Surface& surface, Pixel565 background)
{
    int changed = 0;
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x)
            changed += surface.PixelAt(x, y) != background;
    }
    return changed;
}

std::vector<std::u16string> TextLines()
{
    const std::u16string alphabet = u"The quick brown fox jumps over a lazy dog 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<std::u16string> lines;
    for (int i = 0; i < 30; ++i)
        lines.push_back(alphabet.substr(i % 30, 40));
    return lines;
}

__attribute__((noinline)) void DrawTextScreen(const Font& font, DrawTarget& target, const std::vector<std::u16string>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        Rect rect { 4, 4 + static_cast<int>(i) * 21, ScreenWidth - 4, 25 + static_cast<int>(i) * 21 };
        font.DrawText(target, lines[i], rect, 0);
    }
}

// The measured loops call these, so that callgrind counts warm drawing only.
__attribute__((noinline)) void DrawTextScreenWarm(const Font& font, DrawTarget& target, const std::vector<std::u16string>& lines)
{
    DrawTextScreen(font, target, lines);
}

__attribute__((noinline)) void PaintThemeBackground(Background& background, DrawTarget& target)
{
    background.Paint(target, { 0, 0, ScreenWidth, ScreenHeight }, { 0, 0, ScreenWidth, ScreenHeight });
}

Image* AddPicture(const std::u16string& key, int width, int height, bool alpha)
{
    Surface surface(width, height, alpha);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            surface.SetPixel(x, y, Rgb565(x * 255 / width, y * 255 / height, 128));
            if (alpha)
                surface.AlphaRow(y)[x] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
        }
    }
    auto image = std::make_unique<Image>();
    image->AdoptSurface(std::move(surface));
    return ImageCache::Instance().Insert(key, std::move(image));
}

void BM_MemcpyFrame(benchmark::State& state)
{
    Surface source = WhiteScreen();
    Surface destination(ScreenWidth, ScreenHeight);
    for (auto _ : state) {
        std::memcpy(destination.Pixels(), source.Pixels(), source.PixelBytes());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = ScreenWidth * ScreenHeight;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.PixelBytes()));
}
BENCHMARK(BM_MemcpyFrame);

// 30 lines of 40 characters in a 14-pixel face, glyph cache warm.
void BM_TextScreen(benchmark::State& state)
{
    Font font(u"14,regular,Arial,#000000");
    auto lines = TextLines();
    Surface surface = WhiteScreen();
    DrawTarget target(surface);
    DrawTextScreen(font, target, lines);
    const int pixels = CountChanged(surface, 0xFFFF);
    for (auto _ : state) {
        DrawTextScreenWarm(font, target, lines);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = pixels;
    state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(pixels) * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TextScreen);

// A theme background of a gradient, nine-patch corners, tiled and stretched edges and an over picture.
void BM_ThemeBackground(benchmark::State& state)
{
    AddPicture(u"lt.png", 24, 24, true);
    AddPicture(u"rt.png", 24, 24, true);
    AddPicture(u"lb.png", 24, 24, true);
    AddPicture(u"rb.png", 24, 24, true);
    AddPicture(u"top.png", 16, 24, false);
    AddPicture(u"bottom.png", 16, 24, true);
    AddPicture(u"left.png", 24, 16, false);
    AddPicture(u"right.png", 24, 16, true);
    AddPicture(u"over.png", 96, 96, true);
    Background background(u"vgradient(#F0F0F0,#303030),toptileimage(top.png),bottomstretchimage(bottom.png),"
                          u"lefttileimage(left.png),righttileimage(right.png),lefttopimage(lt.png),righttopimage(rt.png),"
                          u"leftbottomimage(lb.png),rightbottomimage(rb.png),overimage(over.png)");
    Surface surface = WhiteScreen();
    DrawTarget target(surface);
    PaintThemeBackground(background, target);
    for (auto _ : state) {
        PaintThemeBackground(background, target);
        benchmark::ClobberMemory();
    }
    const int pixels = ScreenWidth * ScreenHeight;
    state.counters["pixels"] = pixels;
    state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(pixels) * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ImageCache::Instance().Clear();
}
BENCHMARK(BM_ThemeBackground);

}
