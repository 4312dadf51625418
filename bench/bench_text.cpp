// Text and theme backgrounds over a 480x640 back buffer, against a plain copy of the frame.
//
// Instructions per pixel: run this binary under callgrind with collection limited to
// the drawing functions below, e.g.
//   valgrind --tool=callgrind --toggle-collect='*DrawTextScreenWarm*' --toggle-collect='*PaintThemeBackground*'
//            build/bench/bench_text --benchmark_filter='TextScreen$|ThemeBackground' --benchmark_min_time=0.05
// and divide each function's inclusive instruction count by its calls and by the
// "pixels" counter the benchmark reports (for text, the pixels the screen inks).
//
// BM_TextScreenPlainBlend draws the same glyphs the plain way, every pixel of every glyph
// box one at a time, as the baseline of BM_TextScreen in the same run.

#include "graphics/Image.h"
#include "platform/drawing/DrawTarget.h"
#include "theme/Background.h"
#include "theme/Font.h"
#include "theme/ImageHolder.h"

#include <unordered_map>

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

// The glyphs of the lines as the rasteriser gives them, for the plain baseline.
std::unordered_map<char16_t, GlyphBitmap> RenderedGlyphs(const TextFace& face, const std::vector<std::u16string>& lines)
{
    std::unordered_map<char16_t, GlyphBitmap> glyphs;
    for (const auto& line : lines) {
        for (char16_t c : line) {
            if (!glyphs.count(c))
                glyphs.emplace(c, face.RenderGlyph(c));
        }
    }
    return glyphs;
}

__attribute__((noinline)) void DrawTextScreenPlain(const TextFace& face, Surface& surface, const std::unordered_map<char16_t, GlyphBitmap>& glyphs,
                                                   const std::vector<std::u16string>& lines)
{
    const Pixel565 color = 0;
    const uint32_t spread = (color | (uint32_t(color) << 16)) & 0x07E0F81Fu;
    for (size_t i = 0; i < lines.size(); ++i) {
        int pen = 4;
        const int baseline = 4 + static_cast<int>(i) * 21 + face.Ascent();
        for (char16_t c : lines[i]) {
            const GlyphBitmap& glyph = glyphs.at(c);
            for (int y = 0; y < glyph.height; ++y) {
                Pixel565* row = surface.Row(baseline - glyph.top + y) + pen + glyph.left;
                const uint8_t* coverage = glyph.coverage.data() + static_cast<size_t>(y) * glyph.width;
                for (int x = 0; x < glyph.width; ++x) {
                    uint32_t weight = (coverage[x] + 4u) >> 3;
                    if (weight == 0)
                        continue;
                    if (weight >= 32) {
                        row[x] = color;
                        continue;
                    }
                    uint32_t d = row[x];
                    d = (d | (d << 16)) & 0x07E0F81Fu;
                    d = (d + (((spread - d) * weight) >> 5)) & 0x07E0F81Fu;
                    row[x] = static_cast<Pixel565>(d | (d >> 16));
                }
            }
            pen += glyph.advance;
        }
    }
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

// The pixels the text covers and the time each of them cost.
void CountTextPixels(benchmark::State& state, int pixels)
{
    state.counters["pixels"] = pixels;
    state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(pixels) * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A screen of the lines in a 14-pixel face, drawn again and again with the glyph caches warm.
void DrawTextScreenRepeatedly(benchmark::State& state, const std::vector<std::u16string>& lines)
{
    Font font(u"14,regular,Arial,#000000");
    Surface surface = WhiteScreen();
    DrawTarget target(surface);
    DrawTextScreen(font, target, lines);
    const int pixels = CountChanged(surface, 0xFFFF);
    for (auto _ : state) {
        DrawTextScreenWarm(font, target, lines);
        benchmark::ClobberMemory();
    }
    CountTextPixels(state, pixels);
}

// 30 lines of 40 characters.
void BM_TextScreen(benchmark::State& state)
{
    DrawTextScreenRepeatedly(state, TextLines());
}
BENCHMARK(BM_TextScreen);

// The same screen blended the plain way, from the same glyphs.
void BM_TextScreenPlainBlend(benchmark::State& state)
{
    Font font(u"14,regular,Arial,#000000");
    auto lines = TextLines();
    const TextFace& face = *font.GetHandle();
    auto glyphs = RenderedGlyphs(face, lines);
    Surface surface = WhiteScreen();
    DrawTextScreenPlain(face, surface, glyphs, lines);
    Surface fast = WhiteScreen();
    DrawTarget target(fast);
    DrawTextScreen(font, target, lines);
    if (std::memcmp(surface.Pixels(), fast.Pixels(), surface.PixelBytes()) != 0)
        state.SkipWithError("the plain blend and the drawing differ");
    const int pixels = CountChanged(surface, 0xFFFF);
    for (auto _ : state) {
        DrawTextScreenPlain(face, surface, glyphs, lines);
        benchmark::ClobberMemory();
    }
    CountTextPixels(state, pixels);
}
BENCHMARK(BM_TextScreenPlainBlend);

// Contact names in seven scripts, most of their characters from fallback fonts.
void BM_TextScreenScripts(benchmark::State& state)
{
    std::vector<std::u16string> lines;
    const std::u16string names[] = { u"\u738b\u5c0f\u660e \u674e\u5a1c", u"\u3055\u304f\u3089 \u5c71\u7530", u"\uae40\ubbfc\uc218 \ubc15\uc9c0\uc601",
                                     u"\u0645\u062d\u0645\u062f \u0639\u0644\u064a", u"\u05d3\u05d5\u05d3 \u05dc\u05d5\u05d9", u"\u0930\u093e\u092e \u0936\u0930\u094d\u092e\u093e",
                                     u"\u0e2a\u0e21\u0e0a\u0e32\u0e22 \u0e43\u0e08\u0e14\u0e35", u"\u00c9mile \u00c5ngstr\u00f6m" };
    for (int i = 0; i < 30; ++i)
        lines.push_back(names[i % 8] + u" " + names[(i + 3) % 8]);
    DrawTextScreenRepeatedly(state, lines);
}
BENCHMARK(BM_TextScreenScripts);

// The first character of a script no face has yet drawn: the fontconfig query, opening the
// fallback font and rendering the glyph, against opening the face itself.
void BM_FallbackFirstCharacter(benchmark::State& state)
{
    const bool withCharacter = state.range(0) != 0;
    for (auto _ : state) {
        ResetFontsForTests();
        auto face = OpenFontFace({ u"Arial", 14, 400, false });
        if (withCharacter)
            benchmark::DoNotOptimize(face->TextWidth(u"\u738b"));
    }
    state.SetLabel(withCharacter ? "open face + first CJK character" : "open face only");
}
BENCHMARK(BM_FallbackFirstCharacter)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
