#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>


namespace nimbrel {

namespace detail {

inline constexpr uint64_t HashMultiplier = 0x100000001B3ull;
inline constexpr size_t HashPowerCount = 256;

struct HashPowers {
    uint64_t values[HashPowerCount] {};
    constexpr HashPowers()
    {
        values[0] = 1;
        for (size_t i = 1; i < HashPowerCount; ++i)
            values[i] = values[i - 1] * HashMultiplier;
    }
};

inline constexpr HashPowers Powers;

uint64_t LargeHashPower(size_t exponent);

inline uint64_t HashPower(size_t exponent)
{
    return exponent < HashPowerCount ? Powers.values[exponent] : LargeHashPower(exponent);
}

}

// The hash of a text together with its length. The hash is polynomial, so the
// hash of a joined text follows from its parts: the key resolution hashes the
// context, type, name and key once and combines them for all six candidates
// without ever building a candidate key. An ASCII byte text hashes as the same
// text in UTF-16.
struct HashedText {
    uint64_t hash { 0 };
    size_t length { 0 };

    static HashedText Of(std::u16string_view text);
    static HashedText Of(std::string_view ascii);
    // The hash of this text followed by `next`.
    HashedText Then(HashedText next) const { return { hash * detail::HashPower(next.length) + next.hash, length + next.length }; }
    // The hash the table keys by: the polynomial hash mixed, so its low bits depend on every character.
    uint64_t Scrambled() const
    {
        uint64_t h = (hash ^ length) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }
};

// ASCII bytes to UTF-16, `length` characters.
void WidenAscii(const char* from, size_t length, char16_t* to);

// Whether two texts are equal (a plain memory comparison).
inline bool SameText(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// Texts kept until Clear in large blocks; the views handed out stay valid until then.
class TextArena {
public:
    std::u16string_view Keep(std::u16string_view text);
    // Room for `length` characters, kept like a text; null for 0.
    char16_t* Allocate(size_t length)
    {
        if (length != 0 && length <= BlockSize / 4 && !m_blocks.empty() && m_used + length <= BlockSize) {
            char16_t* start = m_blocks[m_current].get() + m_used;
            m_used += length;
            m_size += length;
            return start;
        }
        return AllocateSlow(length);
    }
    // Gives back the room of the latest Allocate, unused.
    void Release(char16_t* start, size_t length);
    void Clear();
    // Characters kept since the last clear.
    size_t Size() const { return m_size; }

private:
    char16_t* AllocateSlow(size_t length);

    static constexpr size_t BlockSize = 32768;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    std::vector<std::unique_ptr<char16_t[]>> m_large;
    size_t m_current { 0 };
    size_t m_used { 0 };
    size_t m_size { 0 };
};

// Open-addressing table from full key to a value with a stable address.
// Entries are only added, or all removed at once; keys live in the table's arena.
template<typename Value>
class SettingKeyTable {
public:
    // Aligned so that an entry of up to 64 bytes lies in one line of memory.
    struct alignas(64) Entry {
        std::u16string_view key;
        uint64_t hash { 0 };
        Value value {};
    };

    // The entry whose key has the given scrambled hash and length and for which `matches(key)` holds.
    template<typename Matches>
    Entry* Find(uint64_t hash, size_t length, Matches&& matches) const
    {
        size_t emptySlot;
        return m_count == 0 ? nullptr : Search(hash, length, matches, emptySlot);
    }

    Entry* Find(std::u16string_view key) const
    {
        return Find(HashedText::Of(key).Scrambled(), key.size(), [key](std::u16string_view candidate) { return SameText(candidate, key); });
    }

    // The entry of the key, created with an empty value when absent.
    Entry& FindOrAdd(std::u16string_view key) { return FindOrAdd(key, HashedText::Of(key).Scrambled()); }

    // The same with the key's scrambled hash, computed beforehand.
    Entry& FindOrAdd(std::u16string_view key, uint64_t hash)
    {
        size_t emptySlot;
        if (Entry* existing = Search(hash, key.size(), [key](std::u16string_view candidate) { return SameText(candidate, key); }, emptySlot))
            return *existing;
        return Add(m_text.Keep(key), hash, emptySlot);
    }

    // The same for a key of ASCII bytes with its scrambled hash; the key is
    // widened into the table's text only when it is added.
    Entry& FindOrAdd(std::string_view asciiKey, uint64_t hash)
    {
        auto matches = [asciiKey](std::u16string_view candidate) {
            for (size_t i = 0; i < candidate.size(); ++i) {
                if (candidate[i] != static_cast<unsigned char>(asciiKey[i]))
                    return false;
            }
            return true;
        };
        size_t emptySlot;
        if (Entry* existing = Search(hash, asciiKey.size(), matches, emptySlot))
            return *existing;
        char16_t* widened = m_text.Allocate(asciiKey.size());
        WidenAscii(asciiKey.data(), asciiKey.size(), widened);
        return Add({ widened, asciiKey.size() }, hash, emptySlot);
    }

    // Starts reading the place where a key of this scrambled hash would be,
    // so the search that follows other work finds it at hand.
    void Prefetch(uint64_t hash) const
    {
        if (!m_tags.empty())
            __builtin_prefetch(&m_tags[hash & (m_tags.size() - 1)]);
    }

    // Room for a text kept as long as the entries (the values stored with them).
    char16_t* Allocate(size_t length) { return m_text.Allocate(length); }
    // Gives back the room of the latest Allocate.
    void Release(char16_t* start, size_t length) { m_text.Release(start, length); }

    // Makes room for `count` entries, so filling up to that many never rehashes.
    void Reserve(size_t count)
    {
        size_t wanted = 64;
        while (wanted < count * 2)
            wanted *= 2;
        if (wanted > m_tags.size())
            Grow(wanted);
    }

    // Removes every entry; the room made stays.
    void Clear()
    {
        // The entry chunks stay too, for the next load to fill again.
        m_count = 0;
        m_text.Clear();
        std::fill(m_tags.begin(), m_tags.end(), 0);
    }

    size_t Size() const { return m_count; }
    // Characters of text kept for keys and values since the last clear.
    size_t TextSize() const { return m_text.Size(); }
    // Calls visit(entry) for every entry, in the order they were first added.
    template<typename Visit>
    void ForEachEntry(Visit&& visit) const
    {
        for (size_t i = 0; i < m_count; ++i)
            visit(static_cast<const Entry&>(m_chunks[i / ChunkSize][i % ChunkSize]));
    }

private:
    // The entry, or null and the empty slot where it would go (none while the table has no slots).
    template<typename Matches>
    Entry* Search(uint64_t hash, size_t length, Matches&& matches, size_t& emptySlot) const
    {
        emptySlot = SIZE_MAX;
        if (m_tags.empty())
            return nullptr;
        size_t mask = m_tags.size() - 1;
        uint32_t tag = TagOf(hash);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            uint32_t slotTag = m_tags[i];
            if (slotTag == 0) {
                emptySlot = i;
                return nullptr;
            }
            if (slotTag == tag) {
                Entry* entry = m_entries[i];
                if (entry->hash == hash && entry->key.size() == length && matches(entry->key))
                    return entry;
            }
        }
    }

    Entry& Add(std::u16string_view key, uint64_t hash, size_t emptySlot)
    {
        size_t chunk = m_count / ChunkSize;
        if (chunk == m_chunks.size())
            m_chunks.push_back(std::make_unique<Entry[]>(ChunkSize));
        Entry& entry = m_chunks[chunk][m_count % ChunkSize];
        ++m_count;
        entry.key = key;
        entry.hash = hash;
        if constexpr (requires { entry.value.Reset(); })
            entry.value.Reset();
        else
            entry.value = Value {};
        if (emptySlot == SIZE_MAX || m_count * 2 > m_tags.size()) {
            // The table grows, and the entry is placed with all the others.
            Grow(std::max<size_t>(m_tags.size() * 2, 64));
        } else {
            m_tags[emptySlot] = TagOf(hash);
            m_entries[emptySlot] = &entry;
        }
        return entry;
    }

    // The slot's mark: high bits of the hash, never 0 (0 marks an empty slot).
    static uint32_t TagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32) | 1; }

    void Grow(size_t slotCount)
    {
        m_tags.assign(slotCount, 0);
        m_entries.assign(slotCount, nullptr);
        for (size_t i = 0; i < m_count; ++i)
            Place(&m_chunks[i / ChunkSize][i % ChunkSize]);
    }

    void Place(Entry* entry)
    {
        size_t mask = m_tags.size() - 1;
        size_t i = entry->hash & mask;
        while (m_tags[i] != 0)
            i = (i + 1) & mask;
        m_tags[i] = TagOf(entry->hash);
        m_entries[i] = entry;
    }

    static constexpr size_t ChunkSize = 512;
    // Open addressing over two arrays: a search reads only the small marks
    // until one matches, then that slot's entry.
    std::vector<uint32_t> m_tags;
    std::vector<Entry*> m_entries;
    // Entries live in chunks, so their addresses stay put while the table grows.
    std::vector<std::unique_ptr<Entry[]>> m_chunks;
    size_t m_count { 0 };
    TextArena m_text;
};

}
