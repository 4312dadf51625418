#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// A full settings key given as up to eight pieces that are never joined:
// the key resolution tries six candidates made of the same few pieces, and
// joining each of them would cost a copy per candidate.
//
// The hash is polynomial, so the hash of a joined key follows from the hashes
// and lengths of its pieces; the pieces are hashed once per lookup.
class KeyPieces {
public:
    static constexpr size_t MaxPieces = 8;

    KeyPieces() = default;
    explicit KeyPieces(std::u16string_view whole) { Append(whole); }

    void Append(std::u16string_view piece);
    void Append(const KeyPieces& other);

    size_t Length() const { return m_length; }
    uint64_t RawHash() const { return m_hash; }
    // The hash that the table stores (the raw hash scrambled).
    uint64_t Hash() const;
    bool Equals(std::u16string_view whole) const;
    std::u16string Join() const;

    // The raw hash of one text.
    static uint64_t HashOf(std::u16string_view text);

private:
    std::array<std::u16string_view, MaxPieces> m_pieces {};
    size_t m_count { 0 };
    size_t m_length { 0 };
    uint64_t m_hash { 0 };
};

// Open-addressing table from full key to a value object with a stable
// address. Lookups take a KeyPieces, so the caller never builds the key.
// Entries are only added or all removed at once.
template<typename Value>
class SettingKeyTable {
public:
    struct Entry {
        std::u16string key;
        uint64_t hash { 0 };
        Value value;
    };

    Entry* Find(const KeyPieces& key) const
    {
        if (m_entries.empty())
            return nullptr;
        uint64_t hash = key.Hash();
        size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.index == EmptySlot)
                return nullptr;
            if (slot.hash == hash) {
                Entry* entry = m_entries[slot.index].get();
                if (key.Equals(entry->key))
                    return entry;
            }
        }
    }

    Entry* Find(std::u16string_view key) const { return Find(KeyPieces(key)); }

    // The entry of the key, created empty when absent.
    Entry& FindOrAdd(std::u16string_view key)
    {
        KeyPieces pieces(key);
        if (Entry* existing = Find(pieces))
            return *existing;
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            Grow(std::max<size_t>(m_slots.size() * 2, 64));
        auto entry = std::make_unique<Entry>();
        entry->key.assign(key);
        entry->hash = pieces.Hash();
        Entry& result = *entry;
        m_entries.push_back(std::move(entry));
        Place(result.hash, static_cast<uint32_t>(m_entries.size() - 1));
        return result;
    }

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
        m_entries.clear();
        std::fill(m_slots.begin(), m_slots.end(), Slot {});
    }

    size_t Size() const { return m_entries.size(); }
    // Entries in the order they were first added.
    const std::vector<std::unique_ptr<Entry>>& Entries() const { return m_entries; }

private:
    static constexpr uint32_t EmptySlot = 0xFFFFFFFFu;
    struct Slot {
        uint64_t hash { 0 };
        uint32_t index { EmptySlot };
    };

    void Grow(size_t slotCount)
    {
        m_slots.assign(slotCount, Slot {});
        for (size_t i = 0; i < m_entries.size(); ++i)
            Place(m_entries[i]->hash, static_cast<uint32_t>(i));
    }

    void Place(uint64_t hash, uint32_t index)
    {
        size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i].index != EmptySlot)
            i = (i + 1) & mask;
        m_slots[i] = { hash, index };
    }

    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

}
