/*
 * Fills and blends rows of 5-6-5 pixels: with one colour, at one weight for the whole row, or
 * through a mask with a weight per pixel. A blend runs the widest vector loop the processor has,
 * then an 8-pixel SSE2 pass if enough is left, then a scalar tail. The vector loops return how
 * many pixels they finished, and the next stage starts there. They are written once as templates
 * over two sets of vector operations, Sse2 and Avx2. The stages must round alike, or seams would
 * show where one stage hands over to the next.
 */
#include "platform/PixelRows.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Unset on other processors, where the scalar loops below do the whole row.
#define NIMBREL_X86 1
// The AVX2 helpers pass vectors by value between always-inlined functions; no such value
// ever crosses a real call, so the ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace nimbrel {

namespace {

// (d * (256 - w) + s * w) >> 8 per channel equals d + ((s - d) * w >> 8) with the shift
// rounding toward minus infinity, and needs no signed arithmetic; no sum exceeds 16 bits.
inline Pixel565 Blend(Pixel565 d, Pixel565 s, unsigned w)
{
    // w runs from 0, which keeps d, to 256, which gives exactly s. With d = 20, s = 10 and w = 100
    // a channel becomes (20 * 156 + 10 * 100) >> 8 = 4120 >> 8 = 16.
    unsigned iw = 256 - w;
    unsigned r = ((d >> 11) * iw + (s >> 11) * w) >> 8;
    unsigned g = (((d >> 5) & 0x3F) * iw + ((s >> 5) & 0x3F) * w) >> 8;
    unsigned b = ((d & 0x1F) * iw + (s & 0x1F) * w) >> 8;
    return static_cast<Pixel565>((r << 11) | (g << 5) | b);
}

#if NIMBREL_X86

// The same rule on 8 pixels (SSE2) or 16 pixels (AVX2) at a time. The source side comes
// premultiplied by its weight per channel, so a constant colour costs nothing per pixel.
struct Sse2 {
    using V = __m128i;
    // Pixels per vector, and so the step of the loops below.
    static constexpr int Lanes = 8;
    // Unaligned, because a row may start at any pixel.
    static V Load(const Pixel565* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void Store(Pixel565* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    // Reads exactly 8 bytes, so the mask is not read past the pixels being blended, and widens
    // them with zeros to 16 bits.
    static V LoadWeights(const uint8_t* a) { return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const V*>(a)), _mm_setzero_si128()); }
    // A colour above 0x7FFF turns negative as a short but keeps its bits, and the bits are what
    // the lanes need.
    static V Splat(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static V Add(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Mul(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    // Fills with zeros, so a pixel whose top red bit is set does not smear it downwards;
    // RightSigned is the one for differences.
    template <int N> static V Right(V a) { return _mm_srli_epi16(a, N); }
    template <int N> static V Left(V a) { return _mm_slli_epi16(a, N); }
    template <int N> static V RightSigned(V a) { return _mm_srai_epi16(a, N); }
    static V MulHigh(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V Equal(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    // The mask holds one bit per byte, 16 for the vector, so all lanes matched when it is 0xFFFF.
    static bool AllOnes(V a) { return _mm_movemask_epi8(a) == 0xFFFF; }
    static V Select(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
};

// The same operations on twice the lanes. The target attribute lets these functions use AVX2 while
// the rest of the file is built for the plain processor, so they may run only after HasAvx2 was
// found true.
struct Avx2 {
    using V = __m256i;
    static constexpr int Lanes = 16;
    __attribute__((target("avx2"))) static V Load(const Pixel565* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    __attribute__((target("avx2"))) static void Store(Pixel565* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    // Reads exactly 16 mask bytes, one per lane.
    __attribute__((target("avx2"))) static V LoadWeights(const uint8_t* a) { return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))); }
    __attribute__((target("avx2"))) static V Splat(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    __attribute__((target("avx2"))) static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
    __attribute__((target("avx2"))) static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    __attribute__((target("avx2"))) static V Mul(V a, V b) { return _mm256_mullo_epi16(a, b); }
    __attribute__((target("avx2"))) static V And(V a, V b) { return _mm256_and_si256(a, b); }
    __attribute__((target("avx2"))) static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    template <int N> __attribute__((target("avx2"))) static V Right(V a) { return _mm256_srli_epi16(a, N); }
    template <int N> __attribute__((target("avx2"))) static V Left(V a) { return _mm256_slli_epi16(a, N); }
    template <int N> __attribute__((target("avx2"))) static V RightSigned(V a) { return _mm256_srai_epi16(a, N); }
    __attribute__((target("avx2"))) static V MulHigh(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    __attribute__((target("avx2"))) static V Equal(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    // All 32 byte bits set read as -1 in a signed int.
    __attribute__((target("avx2"))) static bool AllOnes(V a) { return _mm256_movemask_epi8(a) == -1; }
    __attribute__((target("avx2"))) static V Select(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
};

// Channels of 8 or 16 pixels, each in its own 16-bit lanes.
template <typename S>
struct Channels {
    typename S::V r, g, b;
};

template <typename S>
inline __attribute__((always_inline)) Channels<S> Split(typename S::V p)
{
    // Red needs no mask: the shift by 11 leaves nothing but its five bits.
    return { S::template Right<11>(p), S::And(S::template Right<5>(p), S::Splat(0x3F)), S::And(p, S::Splat(0x1F)) };
}

template <typename S>
inline __attribute__((always_inline)) typename S::V Join(const Channels<S>& c)
{
    // The channels arrive scaled by 256. Dropping the low 8 bits first rounds down and leaves
    // values of at most 31, 63 and 31, so the shifted fields cannot overlap.
    return S::Or(S::Or(S::template Left<11>(S::template Right<8>(c.r)), S::template Left<5>(S::template Right<8>(c.g))), S::template Right<8>(c.b));
}

// d * (256 - w) + weighted source, shifted back into place.
template <typename S>
inline __attribute__((always_inline)) typename S::V Mix(typename S::V d, const Channels<S>& weighted, typename S::V inverse)
{
    Channels<S> c = Split<S>(d);
    c.r = S::Add(S::Mul(c.r, inverse), weighted.r);
    c.g = S::Add(S::Mul(c.g, inverse), weighted.g);
    c.b = S::Add(S::Mul(c.b, inverse), weighted.b);
    return Join<S>(c);
}

// d + ((s - d) * w >> 8) per channel in signed lanes, w up to 256. Each channel's change is
// added to d in place: every channel stays within its field, so no carry crosses fields.
// Green is worked on where it lies: (gs - gd) * 32 times w * 8, high half, is floor(dg * w / 256).
template <typename S>
inline __attribute__((always_inline)) typename S::V Toward(typename S::V d, typename S::V s, typename S::V w, typename S::V w8)
{
    const typename S::V blueMask = S::Splat(0x1F);
    const typename S::V greenMask = S::Splat(0x07E0);
    // A difference lies between -31 and 31 and w is at most 256, so the product fits a signed
    // lane. The signed shift rounds down: -10 * 100 = -1000 gives -4, and 20 - 4 = 16 is what
    // Blend gives.
    typename S::V red = S::template RightSigned<8>(S::Mul(S::Sub(S::template Right<11>(s), S::template Right<11>(d)), w));
    // For a green difference of -10 and w = 100 this is (-320 * 800) >> 16 = -4, the same as -1000
    // >> 8.
    typename S::V green = S::MulHigh(S::Sub(S::And(s, greenMask), S::And(d, greenMask)), w8);
    typename S::V blue = S::template RightSigned<8>(S::Mul(S::Sub(S::And(s, blueMask), S::And(d, blueMask)), w));
    // A negative change wraps and may borrow from the field above in a partial sum. The total
    // modulo 65536 is still right, because the final channels all fit their fields.
    return S::Add(S::Add(d, S::template Left<11>(red)), S::Add(S::template Left<5>(green), blue));
}

template <typename S>
inline __attribute__((always_inline)) Channels<S> Weigh(typename S::V s, typename S::V w)
{
    Channels<S> c = Split<S>(s);
    return { S::Mul(c.r, w), S::Mul(c.g, w), S::Mul(c.b, w) };
}

template <typename S>
inline __attribute__((always_inline)) int ColorLoop(Pixel565* destination, Pixel565 color, int n, int w)
{
    const typename S::V weight = S::Splat(w);
    // The colour is weighed once before the loop; the largest product, 63 * 256 = 16128, fits a
    // lane.
    const Channels<S> weighted = Weigh<S>(S::Splat(color), weight);
    const typename S::V inverse = S::Splat(256 - w);
    int i = 0;
    // Stops when less than a full vector remains, so nothing past n is touched; the caller
    // finishes from the returned index.
    for (; i + S::Lanes <= n; i += S::Lanes)
        S::Store(destination + i, Mix<S>(S::Load(destination + i), weighted, inverse));
    return i;
}

template <typename S>
inline __attribute__((always_inline)) int ConstantLoop(Pixel565* destination, const Pixel565* source, int n, int w)
{
    const typename S::V weight = S::Splat(w);
    const typename S::V weight8 = S::Splat(w * 8);
    int i = 0;
    for (; i + S::Lanes <= n; i += S::Lanes)
        S::Store(destination + i, Toward<S>(S::Load(destination + i), S::Load(source + i), weight, weight8));
    return i;
}

template <typename S>
inline __attribute__((always_inline)) int MaskLoop(Pixel565* destination, const Pixel565* source, const uint8_t* alpha, int n, int global)
{
    const typename S::V zero = S::Splat(0);
    const typename S::V full = S::Splat(255);
    const typename S::V globalAlpha = S::Splat(global);
    const typename S::V one = S::Splat(1);
    int i = 0;
    for (; i + S::Lanes <= n; i += S::Lanes) {
        typename S::V a = S::LoadWeights(alpha + i);
        // A global alpha of 255 would leave the mask as it is, so the scaling is skipped.
        if (global != 255) {
            // v / 255 for v = a * global <= 65025, exactly: (v + 1 + (v >> 8)) >> 8.
            typename S::V v = S::Mul(a, globalAlpha);
            // For a = 128 and global = 128, v is 16384 and (16384 + 1 + 64) >> 8 = 64, as 16384 /
            // 255 rounded down. The largest sum, 65025 + 1 + 254, still fits 16 bits.
            a = S::template Right<8>(S::Add(S::Add(v, one), S::template Right<8>(v)));
        }
        // A fully transparent group leaves the destination alone, without reading the source.
        if (S::AllOnes(S::Equal(a, zero)))
            continue;
        typename S::V s = S::Load(source + i);
        // Opaque lanes hold -1 and the others 0, so subtracting this mask below adds one just
        // where the weight is 255.
        typename S::V opaque = S::Equal(a, full);
        if (S::AllOnes(opaque)) {
            S::Store(destination + i, s);
            continue;
        }
        // A weight of 255 copies: make it 256.
        typename S::V w = S::Sub(a, opaque);
        S::Store(destination + i, Toward<S>(S::Load(destination + i), s, w, S::template Left<3>(w)));
    }
    return i;
}

// These three wrappers give the always-inlined loops a caller built for AVX2, into which the
// compiler can inline them.
__attribute__((target("avx2"))) int ColorAvx2(Pixel565* d, Pixel565 c, int n, int w) { return ColorLoop<Avx2>(d, c, n, w); }
__attribute__((target("avx2"))) int ConstantAvx2(Pixel565* d, const Pixel565* s, int n, int w) { return ConstantLoop<Avx2>(d, s, n, w); }
__attribute__((target("avx2"))) int MaskAvx2(Pixel565* d, const Pixel565* s, const uint8_t* a, int n, int g) { return MaskLoop<Avx2>(d, s, a, n, g); }

bool DetectAvx2()
{
    __builtin_cpu_init(); // static initialisers may run before the compiler's own
    return __builtin_cpu_supports("avx2");
}

// Found once at start-up. A blend run by an earlier static initialiser would still see false and
// take the SSE2 path, with the same result.
const bool HasAvx2 = DetectAvx2();

#endif

}

// Writes groups of 8 where SSE2 is there and the rest singly; n of zero or less writes nothing.
void FillRow(Pixel565* destination, Pixel565 color, int n)
{
    int i = 0;
#if NIMBREL_X86
    const __m128i value = _mm_set1_epi16(static_cast<short>(color));
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), value);
#endif
    for (; i < n; ++i)
        destination[i] = color;
}

// w must lie between 0 and 256, 256 being the plain colour; it is not clamped here.
void BlendRowColor(Pixel565* destination, Pixel565 color, int n, int w)
{
    int i = 0;
#if NIMBREL_X86
    i = HasAvx2 ? ColorAvx2(destination, color, n, w) : ColorLoop<Sse2>(destination, color, n, w);
    // After AVX2 up to 15 pixels can be left. For n = 29 that makes 16 by AVX2, 8 by SSE2 and 5
    // singly. After an SSE2 first pass fewer than 8 remain and this is skipped.
    if (n - i >= 8)
        i += ColorLoop<Sse2>(destination + i, color, n - i, w);
#endif
    for (; i < n; ++i)
        destination[i] = Blend(destination[i], color, static_cast<unsigned>(w));
}

// Takes w from 0 to 256 as BlendRowColor does, with a source pixel for each destination pixel.
void BlendRowConstant(Pixel565* destination, const Pixel565* source, int n, int w)
{
    int i = 0;
#if NIMBREL_X86
    i = HasAvx2 ? ConstantAvx2(destination, source, n, w) : ConstantLoop<Sse2>(destination, source, n, w);
    if (n - i >= 8)
        i += ConstantLoop<Sse2>(destination + i, source + i, n - i, w);
#endif
    for (; i < n; ++i)
        destination[i] = Blend(destination[i], source[i], static_cast<unsigned>(w));
}

void BlendRowMask(Pixel565* destination, const Pixel565* source, const uint8_t* alpha, int n, int globalAlpha)
{
    // Alpha counts to 255 here, not 256: zero or less draws nothing, and larger values are cut to
    // 255, which the vector arithmetic relies on.
    if (globalAlpha <= 0)
        return;
    globalAlpha = std::min(globalAlpha, 255);
    int i = 0;
#if NIMBREL_X86
    i = HasAvx2 ? MaskAvx2(destination, source, alpha, n, globalAlpha) : MaskLoop<Sse2>(destination, source, alpha, n, globalAlpha);
    if (n - i >= 8)
        i += MaskLoop<Sse2>(destination + i, source + i, alpha + i, n - i, globalAlpha);
#endif
    for (; i < n; ++i) {
        // Division rounds down, just as the vector formula does.
        unsigned t = static_cast<unsigned>(alpha[i]) * static_cast<unsigned>(globalAlpha) / 255;
        if (t == 0)
            continue;
        // 255 has to copy the source, since Blend with 255 of 256 would fall slightly short of it.
        destination[i] = t == 255 ? source[i] : Blend(destination[i], source[i], t);
    }
}

}
