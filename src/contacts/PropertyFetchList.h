#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbrel {

// The reduced list of properties that the start-up load reads for every
// contact: the object id, the file-as name, the twelve phone and fax numbers,
// the three e-mail addresses, the favourite flag, then the properties that
// the configured formats name. Built once; a value array of such a read is
// indexed by position in this list.
class PropertyFetchList {
public:
    static constexpr int ObjectIdPosition = 0;
    static constexpr int FileAsPosition = 1;
    static constexpr int FavoritePosition = 17;

    // Fills the list: the fixed positions with the favourite property's id
    // (0 when unresolved), then CollectFieldProperties of each format in order.
    void Build(uint32_t favoritePropertyId, std::span<const std::u16string_view> formats);
    // Appends the property of every token that occurs in the format (as a plain
    // substring, in token order), each id once. A generic address token adds
    // its part of all three families, family by family.
    void CollectFieldProperties(std::u16string_view format);
    // The first position of the id; -1 when it is not in the list.
    int Find(uint32_t propertyId) const;
    // The same for an id with its position in a full read (ContactPropertyIds),
    // found in a table made by Build rather than by a walk over the list.
    int Find(uint32_t propertyId, int fullIndex) const;

    bool IsEmpty() const { return m_ids.empty(); }
    const std::vector<uint32_t>& Ids() const { return m_ids; }

private:
    void Append(uint32_t propertyId);

    std::vector<uint32_t> m_ids;
    // By position in a full read: the id there and its position in this list (-1: not in it).
    std::vector<std::pair<uint32_t, int>> m_byFullIndex;
    // The list's length when the table was made.
    size_t m_builtSize { 0 };
};

}
