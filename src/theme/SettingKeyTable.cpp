#include "theme/SettingKeyTable.h"

#include <stdexcept>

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

uint64_t KeyPieces::HashOf(std::u16string_view text)
{
    // Four characters per step keeps the multiplications independent of each other.
    uint64_t hash = 0;
    size_t i = 0;
    const uint64_t p2 = Powers.values[2], p3 = Powers.values[3], p4 = Powers.values[4];
    for (; i + 4 <= text.size(); i += 4)
        hash = hash * p4 + text[i] * p3 + text[i + 1] * p2 + text[i + 2] * Multiplier + text[i + 3];
    for (; i < text.size(); ++i)
        hash = hash * Multiplier + text[i];
    return hash;
}

void KeyPieces::Append(std::u16string_view piece)
{
    if (piece.empty())
        return;
    if (m_count == MaxPieces)
        throw std::length_error("too many key pieces");
    m_pieces[m_count++] = piece;
    m_hash = m_hash * PowerOf(piece.size()) + HashOf(piece);
    m_length += piece.size();
}

void KeyPieces::Append(const KeyPieces& other)
{
    if (m_count + other.m_count > MaxPieces)
        throw std::length_error("too many key pieces");
    for (size_t i = 0; i < other.m_count; ++i)
        m_pieces[m_count++] = other.m_pieces[i];
    m_hash = m_hash * PowerOf(other.m_length) + other.m_hash;
    m_length += other.m_length;
}

uint64_t KeyPieces::Hash() const
{
    uint64_t h = m_hash;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

bool KeyPieces::Equals(std::u16string_view whole) const
{
    if (whole.size() != m_length)
        return false;
    size_t offset = 0;
    for (size_t i = 0; i < m_count; ++i) {
        if (whole.substr(offset, m_pieces[i].size()) != m_pieces[i])
            return false;
        offset += m_pieces[i].size();
    }
    return true;
}

std::u16string KeyPieces::Join() const
{
    std::u16string result;
    result.reserve(m_length);
    for (size_t i = 0; i < m_count; ++i)
        result.append(m_pieces[i]);
    return result;
}

}
