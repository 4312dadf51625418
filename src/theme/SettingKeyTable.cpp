#include "theme/SettingKeyTable.h"

#include <algorithm>
#include <array>

namespace nimbrel {

namespace {

constexpr uint64_t Multiplier = 0x100000001B3ull;
constexpr size_t PowerTableSize = 256;

struct PowerTable {
    std::array<uint64_t, PowerTableSize> values {};
    constexpr PowerTable()
    {
        values[0] = 1;
        for (size_t i = 1; i < PowerTableSize; ++i)
            values[i] = values[i - 1] * Multiplier;
    }
};

constexpr PowerTable Powers;

uint64_t PowerOf(size_t exponent)
{
    if (exponent < PowerTableSize)
        return Powers.values[exponent];
    uint64_t result = 1;
    uint64_t base = Multiplier;
    while (exponent) {
        if (exponent & 1)
            result *= base;
        base *= base;
        exponent >>= 1;
    }
    return result;
}

}

HashedText HashedText::Of(std::u16string_view text)
{
    // Four characters per step keeps the multiplications independent of each other.
    uint64_t hash = 0;
    size_t i = 0;
    const uint64_t p2 = Powers.values[2], p3 = Powers.values[3], p4 = Powers.values[4];
    for (; i + 4 <= text.size(); i += 4)
        hash = hash * p4 + text[i] * p3 + text[i + 1] * p2 + text[i + 2] * Multiplier + text[i + 3];
    for (; i < text.size(); ++i)
        hash = hash * Multiplier + text[i];
    return { hash, text.size() };
}

HashedText HashedText::Then(HashedText next) const
{
    return { hash * PowerOf(next.length) + next.hash, length + next.length };
}

uint64_t HashedText::Scrambled() const
{
    uint64_t h = hash ^ length;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

std::u16string_view TextArena::Keep(std::u16string_view text)
{
    if (text.empty())
        return {};
    if (text.size() > BlockSize / 4) {
        auto block = std::make_unique<char16_t[]>(text.size());
        std::copy(text.begin(), text.end(), block.get());
        m_large.push_back(std::move(block));
        return { m_large.back().get(), text.size() };
    }
    if (m_blocks.empty()) {
        m_blocks.push_back(std::make_unique<char16_t[]>(BlockSize));
        m_current = 0;
        m_used = 0;
    } else if (m_used + text.size() > BlockSize) {
        // Blocks kept from before the last clear are filled again first.
        if (++m_current == m_blocks.size())
            m_blocks.push_back(std::make_unique<char16_t[]>(BlockSize));
        m_used = 0;
    }
    char16_t* start = m_blocks[m_current].get() + m_used;
    std::copy(text.begin(), text.end(), start);
    m_used += text.size();
    return { start, text.size() };
}

void TextArena::Clear()
{
    // The blocks stay for the next load, which usually needs as many.
    m_large.clear();
    m_current = 0;
    m_used = 0;
}

}
