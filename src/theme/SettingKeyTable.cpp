#include "theme/SettingKeyTable.h"

#include <algorithm>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nimbrel {

namespace detail {

uint64_t LargeHashPower(size_t exponent)
{
    uint64_t result = 1;
    uint64_t base = HashMultiplier;
    while (exponent) {
        if (exponent & 1)
            result *= base;
        base *= base;
        exponent >>= 1;
    }
    return result;
}

}

namespace {

using detail::HashMultiplier;
using detail::Powers;

template<typename Char>
uint64_t CharacterAt(const Char* text, size_t i)
{
    return static_cast<std::make_unsigned_t<Char>>(text[i]);
}

// Weights of the last eight characters of a text when `r` of them are left
// after the steps of eight: the others weigh nothing.
struct TailWeights {
    uint64_t values[8][8] {};
    constexpr TailWeights()
    {
        for (size_t r = 0; r < 8; ++r) {
            for (size_t j = 8 - r; j < 8; ++j)
                values[r][j] = Powers.values[7 - j];
        }
    }
};

constexpr TailWeights Tails;

// Eight characters per step keeps the multiplications independent of each
// other; a text of eight characters or more ends with one more step over its
// last eight, weighted so the characters already counted count nothing, which
// spares a loop whose length changes from text to text.
template<typename Char>
HashedText HashCharacters(const Char* text, size_t size)
{
    uint64_t hash = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        hash = hash * Powers.values[8] + CharacterAt(text, i) * Powers.values[7] + CharacterAt(text, i + 1) * Powers.values[6]
            + CharacterAt(text, i + 2) * Powers.values[5] + CharacterAt(text, i + 3) * Powers.values[4]
            + CharacterAt(text, i + 4) * Powers.values[3] + CharacterAt(text, i + 5) * Powers.values[2]
            + CharacterAt(text, i + 6) * HashMultiplier + CharacterAt(text, i + 7);
    }
    size_t left = size - i;
    if (size >= 8) {
        const uint64_t* weight = Tails.values[left];
        const Char* last = text + size - 8;
        hash = hash * Powers.values[left] + CharacterAt(last, 0) * weight[0] + CharacterAt(last, 1) * weight[1]
            + CharacterAt(last, 2) * weight[2] + CharacterAt(last, 3) * weight[3] + CharacterAt(last, 4) * weight[4]
            + CharacterAt(last, 5) * weight[5] + CharacterAt(last, 6) * weight[6] + CharacterAt(last, 7) * weight[7];
        return { hash, size };
    }
    for (; i < size; ++i)
        hash = hash * HashMultiplier + CharacterAt(text, i);
    return { hash, size };
}

}

void WidenAscii(const char* from, size_t length, char16_t* to)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    if (length >= 16) {
        // Whole blocks, then one last block that ends with the text (it may go over characters already done).
        for (size_t i = 0;; i += 16) {
            if (i + 16 > length)
                i = length - 16;
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(bytes, zero));
            if (i + 16 == length)
                return;
        }
    }
    if (length >= 8) {
        for (size_t i : { size_t(0), length - 8 }) {
            __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(bytes, zero));
        }
        return;
    }
#endif
    for (size_t i = 0; i < length; ++i)
        to[i] = static_cast<unsigned char>(from[i]);
}

HashedText HashedText::Of(std::u16string_view text)
{
    return HashCharacters(text.data(), text.size());
}

HashedText HashedText::Of(std::string_view ascii)
{
    return HashCharacters(ascii.data(), ascii.size());
}

std::u16string_view TextArena::Keep(std::u16string_view text)
{
    char16_t* start = Allocate(text.size());
    std::copy(text.begin(), text.end(), start);
    return { start, text.size() };
}

char16_t* TextArena::AllocateSlow(size_t length)
{
    if (length == 0)
        return nullptr;
    m_size += length;
    if (length > BlockSize / 4) {
        m_large.push_back(std::make_unique_for_overwrite<char16_t[]>(length));
        return m_large.back().get();
    }
    if (m_blocks.empty()) {
        m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(BlockSize));
        m_current = 0;
        m_used = 0;
    } else if (m_used + length > BlockSize) {
        // Blocks kept from before the last clear are filled again first.
        if (++m_current == m_blocks.size())
            m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(BlockSize));
        m_used = 0;
    }
    char16_t* start = m_blocks[m_current].get() + m_used;
    m_used += length;
    return start;
}

void TextArena::Release(char16_t* start, size_t length)
{
    if (length == 0)
        return;
    if (!m_large.empty() && m_large.back().get() == start) {
        m_large.pop_back();
        m_size -= length;
        return;
    }
    if (!m_blocks.empty() && m_used >= length && m_blocks[m_current].get() + m_used - length == start) {
        m_used -= length;
        m_size -= length;
    }
}

void TextArena::Clear()
{
    // The blocks stay for the next load, which usually needs as many.
    m_large.clear();
    m_current = 0;
    m_used = 0;
    m_size = 0;
}

}
