#include "platform/PixelRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nimbrel {

namespace {

// (d * (256 - w) + s * w) >> 8 per channel equals d + ((s - d) * w >> 8) with the shift
// rounding toward minus infinity, and needs no signed arithmetic.
inline Pixel565 Blend(Pixel565 d, Pixel565 s, unsigned w)
{
    unsigned iw = 256 - w;
    unsigned r = ((d >> 11) * iw + (s >> 11) * w) >> 8;
    unsigned g = (((d >> 5) & 0x3F) * iw + ((s >> 5) & 0x3F) * w) >> 8;
    unsigned b = ((d & 0x1F) * iw + (s & 0x1F) * w) >> 8;
    return static_cast<Pixel565>((r << 11) | (g << 5) | b);
}

#if defined(__SSE2__)
inline __m128i Blend8(__m128i d, __m128i s, __m128i w)
{
    const __m128i mask5 = _mm_set1_epi16(0x1F);
    const __m128i mask6 = _mm_set1_epi16(0x3F);
    __m128i iw = _mm_sub_epi16(_mm_set1_epi16(256), w);
    __m128i r = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(d, 11), iw), _mm_mullo_epi16(_mm_srli_epi16(s, 11), w));
    __m128i g = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(d, 5), mask6), iw),
                              _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(s, 5), mask6), w));
    __m128i b = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, mask5), iw), _mm_mullo_epi16(_mm_and_si128(s, mask5), w));
    r = _mm_slli_epi16(_mm_srli_epi16(r, 8), 11);
    g = _mm_slli_epi16(_mm_srli_epi16(g, 8), 5);
    b = _mm_srli_epi16(b, 8);
    return _mm_or_si128(_mm_or_si128(r, g), b);
}
#endif

}

void BlendRowColor(Pixel565* destination, Pixel565 color, int n, int w)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i s = _mm_set1_epi16(static_cast<short>(color));
    const __m128i weight = _mm_set1_epi16(static_cast<short>(w));
    for (; i + 8 <= n; i += 8) {
        auto* p = reinterpret_cast<__m128i*>(destination + i);
        _mm_storeu_si128(p, Blend8(_mm_loadu_si128(p), s, weight));
    }
#endif
    for (; i < n; ++i)
        destination[i] = Blend(destination[i], color, static_cast<unsigned>(w));
}

void BlendRowConstant(Pixel565* destination, const Pixel565* source, int n, int w)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i weight = _mm_set1_epi16(static_cast<short>(w));
    for (; i + 8 <= n; i += 8) {
        auto* p = reinterpret_cast<__m128i*>(destination + i);
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_si128(p, Blend8(_mm_loadu_si128(p), s, weight));
    }
#endif
    for (; i < n; ++i)
        destination[i] = Blend(destination[i], source[i], static_cast<unsigned>(w));
}

void BlendRowMask(Pixel565* destination, const Pixel565* source, const uint8_t* alpha, int n, int globalAlpha)
{
    if (globalAlpha <= 0)
        return;
    if (globalAlpha > 255)
        globalAlpha = 255;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i all = _mm_set1_epi16(255);
    const __m128i global = _mm_set1_epi16(static_cast<short>(globalAlpha));
    for (; i + 8 <= n; i += 8) {
        __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + i)), zero);
        if (globalAlpha != 255) {
            // v / 255 for v = a * global <= 65025, exactly: (v + 1 + (v >> 8)) >> 8.
            __m128i v = _mm_mullo_epi16(a, global);
            a = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_srli_epi16(v, 8)), 8);
        }
        int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(a, zero));
        if (mask == 0xFFFF)
            continue;
        auto* p = reinterpret_cast<__m128i*>(destination + i);
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(a, all)) == 0xFFFF) {
            _mm_storeu_si128(p, s);
            continue;
        }
        // A weight of 255 copies: make it 256.
        __m128i w = _mm_sub_epi16(a, _mm_cmpeq_epi16(a, all));
        _mm_storeu_si128(p, Blend8(_mm_loadu_si128(p), s, w));
    }
#endif
    for (; i < n; ++i) {
        unsigned t = static_cast<unsigned>(alpha[i]) * static_cast<unsigned>(globalAlpha) / 255;
        if (t == 0)
            continue;
        destination[i] = t == 255 ? source[i] : Blend(destination[i], source[i], t);
    }
}

}
