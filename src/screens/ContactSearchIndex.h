#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbrel {

class IListItem;
class LettersFilterItem;

// The search keys of every row of the contact list, copied in list order into
// one buffer, so a typed key tests ten thousand rows in one pass over flat
// memory without touching the rows. It follows the list lazily: before each
// use it checks, in one pass over the row pointers, that the list holds the
// same rows in the same order and that no row's key was made again since
// (ContactSearchKey::Generation), and copies the keys afresh otherwise.
// Used under the list's lock only.
class ContactSearchIndex {
public:
    // The verdicts of the typed filter on the rows, in the rows' order; a row
    // the index does not hold in that order (a fallback row, rows in another
    // order) gets none and is tested the plain way.
    using Verdicts = std::vector<std::pair<IListItem*, bool>>;

    // Brings the index up to date with the list's rows, all of them in order.
    void Follow(const std::vector<IListItem*>& allRows);
    // Tests the rows (the shown ones: all rows or some, in list order) with
    // the filter's rule; the rows of senders it accepts go to `senders`.
    Verdicts Test(const std::vector<IListItem*>& rows, const LettersFilterItem& filter, std::vector<IListItem*>* senders = nullptr) const;
    // Every row the filter's rule accepts, in list order, but the senders'
    // rows that `senderShown` turns down (it reads no other row); the
    // senders' rows taken go to `senders`. Only on an index that follows the
    // list (Follow, then Covers).
    std::vector<IListItem*> Select(const LettersFilterItem& filter, bool (*senderShown)(IListItem*), std::vector<IListItem*>& senders) const;
    // Whether the index holds the rows in this order.
    bool Covers(const std::vector<IListItem*>& allRows) const { return IsCurrent(allRows); }
    // The bytes the index holds.
    size_t MemoryBytes() const;
    size_t RowCount() const { return m_entries.size(); }

private:
    static constexpr uint32_t NotAContact = (1u << 31) - 1;

    struct Entry {
        IListItem* row { nullptr };
        // Where the row's key starts in the buffer; it ends where the next begins.
        uint32_t offset { 0 };
        // NotAContact for rows that typing never shows (separators).
        uint32_t nameLength : 31 { NotAContact };
        // The row of a sender who is no contact.
        uint32_t sender : 1 { 0 };
    };
    bool IsCurrent(const std::vector<IListItem*>& allRows) const;
    std::u16string_view KeyOf(size_t entry) const;

    std::vector<Entry> m_entries;
    std::vector<char16_t> m_units;
    uint64_t m_generation { 0 };
    bool m_built { false };
};

}
