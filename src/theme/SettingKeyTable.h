#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The hash of a text together with its length. The hash is polynomial, so the
// hash of a joined text follows from its parts: the key resolution hashes the
// context, type, name and key once and combines them for all six candidates
// without ever building a candidate key.
struct HashedText {
    uint64_t hash { 0 };
    size_t length { 0 };

    static HashedText Of(std::u16string_view text);
    // The hash of this text followed by `next`.
    HashedText Then(HashedText next) const;
    // The hash the table keys by (the polynomial hash scrambled).
    uint64_t Scrambled() const;
};

// Texts kept until Clear in large blocks; the views handed out stay valid until then.
class TextArena {
public:
    std::u16string_view Keep(std::u16string_view text);
    void Clear();

private:
    static constexpr size_t BlockSize = 32768;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    std::vector<std::unique_ptr<char16_t[]>> m_large;
    size_t m_current { 0 };
    size_t m_used { 0 };
};

// Open-addressing table from full key to a value with a stable address.
// Entries are only added, or all removed at once; keys live in the table's arena.
template<typename Value>
class SettingKeyTable {
public:
    struct Entry {
        std::u16string_view key;
        uint64_t hash { 0 };
        Value value {};
    };

    // The entry whose key has the given scrambled hash and length and for which `matches(key)` holds.
    template<typename Matches>
    Entry* Find(uint64_t hash, size_t length, Matches&& matches) const
    {
        if (m_count == 0)
            return nullptr;
        size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.entry == nullptr)
                return nullptr;
            if (slot.hash == hash && slot.entry->key.size() == length && matches(slot.entry->key))
                return slot.entry;
        }
    }

    Entry* Find(std::u16string_view key) const
    {
        return Find(HashedText::Of(key).Scrambled(), key.size(), [key](std::u16string_view candidate) { return candidate == key; });
    }

    // The entry of the key, created with an empty value when absent.
    Entry& FindOrAdd(std::u16string_view key)
    {
        uint64_t hash = HashedText::Of(key).Scrambled();
        if (Entry* existing = Find(hash, key.size(), [key](std::u16string_view candidate) { return candidate == key; }))
            return *existing;
        if ((m_count + 1) * 2 > m_slots.size())
            Grow(std::max<size_t>(m_slots.size() * 2, 64));
        size_t chunk = m_count / ChunkSize;
        if (chunk == m_chunks.size())
            m_chunks.push_back(std::make_unique<Entry[]>(ChunkSize));
        Entry& entry = m_chunks[chunk][m_count % ChunkSize];
        ++m_count;
        entry = Entry {};
        entry.key = m_text.Keep(key);
        entry.hash = hash;
        Place(&entry);
        return entry;
    }

    // Keeps a text as long as the entries (for the values stored with them).
    std::u16string_view Keep(std::u16string_view text) { return m_text.Keep(text); }

    // Makes room for `count` entries, so filling up to that many never rehashes.
    void Reserve(size_t count)
    {
        size_t wanted = 64;
        while (wanted < count * 2)
            wanted *= 2;
        if (wanted > m_slots.size())
            Grow(wanted);
    }

    // Removes every entry; the room made stays.
    void Clear()
    {
        // The entry chunks stay too, for the next load to fill again.
        m_count = 0;
        m_text.Clear();
        std::fill(m_slots.begin(), m_slots.end(), Slot {});
    }

    size_t Size() const { return m_count; }
    // Calls visit(entry) for every entry, in the order they were first added.
    template<typename Visit>
    void ForEachEntry(Visit&& visit) const
    {
        for (size_t i = 0; i < m_count; ++i)
            visit(static_cast<const Entry&>(m_chunks[i / ChunkSize][i % ChunkSize]));
    }

private:
    struct Slot {
        uint64_t hash { 0 };
        Entry* entry { nullptr };
    };

    void Grow(size_t slotCount)
    {
        m_slots.assign(slotCount, Slot {});
        for (size_t i = 0; i < m_count; ++i)
            Place(&m_chunks[i / ChunkSize][i % ChunkSize]);
    }

    void Place(Entry* entry)
    {
        size_t mask = m_slots.size() - 1;
        size_t i = entry->hash & mask;
        while (m_slots[i].entry != nullptr)
            i = (i + 1) & mask;
        m_slots[i] = { entry->hash, entry };
    }

    static constexpr size_t ChunkSize = 512;
    std::vector<Slot> m_slots;
    // Entries live in chunks, so their addresses stay put while the table grows.
    std::vector<std::unique_ptr<Entry[]>> m_chunks;
    size_t m_count { 0 };
    TextArena m_text;
};

}
