/*
 * Fills and blends runs of RGB565 pixels, with vector loops on x86 and pixel by pixel elsewhere.
 * The loops of PixelKernels.inc are compiled twice, in the namespaces sse2 and avx2, each time
 * against the wrapper type that S names there. A row blender first runs the widest loop the
 * processor has, then gives a remainder of eight or more pixels to the SSE2 loop, and finishes
 * with Blend. The value a loop returns is taken as the number of pixels done, so it must match
 * what the loop has written.
 */
#include "platform/drawing/PixelRows.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Left undefined on other processors, where #if reads it as 0 and the plain loops do all the work.
#define NIMBREL_X86 1
#endif

namespace nimbrel {

namespace {

// (d * (256 - w) + s * w) >> 8 per channel equals d + ((s - d) * w >> 8) with the shift
// rounding toward minus infinity, and needs no signed arithmetic; no sum exceeds 16 bits.
inline Pixel565 Blend(Pixel565 d, Pixel565 s, unsigned w)
{
    // w must lie in 0..256, since above that the subtraction wraps round. At 256 the destination's
    // share is 0 and s * 256 >> 8 gives the source back exactly.
    unsigned iw = 256 - w;
    // Rounds down: red 0 toward 31 with w = 128 is 3968 >> 8 = 15.
    unsigned r = ((d >> 11) * iw + (s >> 11) * w) >> 8;
    unsigned g = (((d >> 5) & 0x3F) * iw + ((s >> 5) & 0x3F) * w) >> 8;
    unsigned b = ((d & 0x1F) * iw + (s & 0x1F) * w) >> 8;
    return static_cast<Pixel565>((r << 11) | (g << 5) | b);
}

#if NIMBREL_X86

// The operations the shared loops are written in, on eight 16-bit lanes. Avx2 must offer the same
// names with the same meaning, or the two copies of the loops would differ.
struct Sse2 {
    using V = __m128i;
    static constexpr int Lanes = 8;
    static V Load(const Pixel565* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void Store(Pixel565* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    // Reads exactly 8 bytes and interleaves them with zeros, so each weight fills a 16-bit lane.
    static V LoadWeights(const uint8_t* a) { return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const V*>(a)), _mm_setzero_si128()); }
    // A colour with its top red bit set turns negative in the cast, but the lane keeps the same 16
    // bits.
    static V Splat(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static V Add(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Mul(V a, V b) { return _mm_mullo_epi16(a, b); }
    // The upper 16 bits of a signed product: a lane of 0x8000 or more counts as negative.
    static V MulHigh(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    template <int N> static V Right(V a) { return _mm_srli_epi16(a, N); }
    // Copies the sign bit in from the left, where Right brings in zeros; differences below zero
    // need this one.
    template <int N> static V RightSigned(V a) { return _mm_srai_epi16(a, N); }
    template <int N> static V Left(V a) { return _mm_slli_epi16(a, N); }
    static V Equal(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    // The mask has one bit per byte, so 16 bits must be set for eight lanes.
    static bool AllOnes(V a) { return _mm_movemask_epi8(a) == 0xFFFF; }
};

namespace sse2 {
using S = Sse2;
#include "platform/drawing/PixelKernels.inc"
}

#endif

}
}

#if NIMBREL_X86
// The AVX2 copy of the loops, compiled for AVX2 and used only when the processor has it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace nimbrel {
namespace {

// Whatever stands between the push and the pop may contain AVX2 instructions, so it must be
// reached only after HasAvx2 was found true. The standard headers are included above that range to
// keep their inline functions out of it.
struct Avx2 {
    using V = __m256i;
    static constexpr int Lanes = 16;
    static V Load(const Pixel565* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void Store(Pixel565* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V LoadWeights(const uint8_t* a) { return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))); }
    static V Splat(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Mul(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHigh(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    template <int N> static V Right(V a) { return _mm256_srli_epi16(a, N); }
    template <int N> static V RightSigned(V a) { return _mm256_srai_epi16(a, N); }
    template <int N> static V Left(V a) { return _mm256_slli_epi16(a, N); }
    static V Equal(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    // 32 bytes give 32 mask bits; all of them set read as -1 in an int.
    static bool AllOnes(V a) { return _mm256_movemask_epi8(a) == -1; }
    // Fills one register from two runs of 8 pixels that need not be neighbours.
    static V LoadHalves(const Pixel565* low, const Pixel565* high)
    {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
    }
    // The low half is written first, so where the two runs overlap the high half wins.
    static void StoreHalves(Pixel565* low, Pixel565* high, V v)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(low), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(high), _mm256_extracti128_si256(v, 1));
    }
};

namespace avx2 {
using S = Avx2;
#include "platform/drawing/PixelKernels.inc"
}

}
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

namespace nimbrel {
namespace {

#if NIMBREL_X86
bool DetectAvx2()
{
    __builtin_cpu_init(); // static initialisers may run before the compiler's own
    return __builtin_cpu_supports("avx2");
}

// Set while static objects are initialised. A blend called before that reads false and takes the
// SSE2 loops.
const bool HasAvx2 = DetectAvx2();

#endif

}

void FillRow(Pixel565* destination, Pixel565 color, int n)
{
    int i = 0;
#if NIMBREL_X86
    const __m128i value = _mm_set1_epi16(static_cast<short>(color));
    // Stores only whole groups of 8 inside the row: for n = 21 two stores cover pixels 0 to 15 and
    // the loop below sets the last 5. A row of zero or negative length writes nothing.
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), value);
#endif
    for (; i < n; ++i)
        destination[i] = color;
}

void BlendRowColor(Pixel565* destination, Pixel565 color, int n, int w)
{
    int i = 0;
#if NIMBREL_X86
    i = HasAvx2 ? avx2::ColorLoop(destination, color, n, w) : sse2::ColorLoop(destination, color, n, w);
    // Sixteen lanes can leave up to 15 pixels. With n = 29 and 16 done, 13 remain: SSE2 takes 8
    // and Blend the last 5. The loop counts from the pointer it is given, hence the += and the
    // advanced pointers.
    if (n - i >= 8)
        i += sse2::ColorLoop(destination + i, color, n - i, w);
#endif
    for (; i < n; ++i)
        destination[i] = Blend(destination[i], color, static_cast<unsigned>(w));
}

void BlendRowConstant(Pixel565* destination, const Pixel565* source, int n, int w)
{
    int i = 0;
#if NIMBREL_X86
    i = HasAvx2 ? avx2::ConstantLoop(destination, source, n, w) : sse2::ConstantLoop(destination, source, n, w);
    if (n - i >= 8)
        i += sse2::ConstantLoop(destination + i, source + i, n - i, w);
#endif
    for (; i < n; ++i)
        destination[i] = Blend(destination[i], source[i], static_cast<unsigned>(w));
}

void BlendRowsInto(Pixel565* out, const Pixel565* destination, const Pixel565* source, int n, int w)
{
    int i = 0;
#if NIMBREL_X86
    i = HasAvx2 ? avx2::ConstantIntoLoop(out, destination, source, n, w) : sse2::ConstantIntoLoop(out, destination, source, n, w);
    if (n - i >= 8)
        i += sse2::ConstantIntoLoop(out + i, destination + i, source + i, n - i, w);
#endif
    for (; i < n; ++i)
        out[i] = Blend(destination[i], source[i], static_cast<unsigned>(w));
}

void BlendRowMask(Pixel565* destination, const Pixel565* source, const uint8_t* alpha, int n, int globalAlpha)
{
    // Every weight would be 0 here, and a negative value would turn huge in the unsigned product
    // below.
    if (globalAlpha <= 0)
        return;
    // Keeps t at 255 or less, so the test for a plain copy below catches the top weight.
    globalAlpha = std::min(globalAlpha, 255);
    int i = 0;
#if NIMBREL_X86
    i = HasAvx2 ? avx2::MaskLoop(destination, source, alpha, n, globalAlpha) : sse2::MaskLoop(destination, source, alpha, n, globalAlpha);
    if (n - i >= 8)
        i += sse2::MaskLoop(destination + i, source + i, alpha + i, n - i, globalAlpha);
#endif
    for (; i < n; ++i) {
        // Rounds down: alpha 128 under globalAlpha 128 is 16384 / 255 = 64, and alpha 1 under 254
        // gives 0, which leaves the pixel alone.
        unsigned t = static_cast<unsigned>(alpha[i]) * static_cast<unsigned>(globalAlpha) / 255;
        if (t == 0)
            continue;
        // Full weight needs its own case, because Blend divides by 256: red 0 toward 31 with w =
        // 255 would stop at 30.
        destination[i] = t == 255 ? source[i] : Blend(destination[i], source[i], t);
    }
}

void BlendRowColorWeights(Pixel565* destination, Pixel565 color, const uint16_t* weights, int n)
{
    int i = 0;
#if NIMBREL_X86
    i = HasAvx2 ? avx2::ColorWeightsLoop(destination, color, weights, n) : sse2::ColorWeightsLoop(destination, color, weights, n);
    if (n - i >= 8)
        i += sse2::ColorWeightsLoop(destination + i, color, weights + i, n - i);
#endif
    // Weights are 16 bits wide because 256, the exact copy, does not fit a byte. Their range is
    // not checked here.
    for (; i < n; ++i)
        destination[i] = Blend(destination[i], color, weights[i]);
}

void BlendMaskPieces(const PlacedMask* masks, int n, ptrdiff_t rowStep, Pixel565 color)
{
#if NIMBREL_X86
    if (HasAvx2)
        avx2::MaskPiecesLoop(masks, n, rowStep, color);
    else
        sse2::MaskPiecesLoop(masks, n, rowStep, color);
#else
    for (int m = 0; m < n; ++m) {
        // Stops at count, so the repeated piece that pads an odd count is not blended a second
        // time.
        for (int k = 0; k < masks[m].count; ++k) {
            // rowStep counts pixels, not bytes, and may be negative, as it is going down a
            // bottom-up surface: row 2, column 8 with a step of -20 lies 32 pixels before origin.
            Pixel565* p = masks[m].origin + masks[m].pieces[k].row * rowStep + masks[m].pieces[k].column;
            const uint16_t* weights = masks[m].weights + k * MaskPieceWidth;
            for (int i = 0; i < MaskPieceWidth; ++i)
                p[i] = Blend(p[i], color, weights[i]);
        }
    }
#endif
}

}
