/*
 * Copies the contact rows' search keys into one flat buffer and runs the typed filter on that
 * copy. Follow has to run first, because Test and Select use the entries as they stand without
 * comparing them with the list. Both cut a key out of the buffer with KeyOf and let the filter
 * decide: Test for the rows it is given, Select for every entry.
 */
#include "screens/ContactSearchIndex.h"

#include "contacts/ContactListItem.h"
#include "screens/ContactListFilters.h"

namespace nimbrel {

bool ContactSearchIndex::IsCurrent(const std::vector<IListItem*>& allRows) const
{
    // The size check also keeps the loop below inside m_entries.
    if (!m_built || m_generation != ContactSearchKey::Generation() || m_entries.size() != allRows.size())
        return false;
    for (size_t i = 0; i < allRows.size(); ++i) {
        if (m_entries[i].row != allRows[i])
            return false;
    }
    return true;
}

void ContactSearchIndex::Follow(const std::vector<IListItem*>& allRows)
{
    if (IsCurrent(allRows))
        return;
    m_entries.clear();
    m_units.clear();
    m_entries.reserve(allRows.size());
    for (IListItem* row : allRows) {
        Entry entry { row, static_cast<uint32_t>(m_units.size()), NotAContact, 0 };
        if (IsContactRowKind(row->Kind())) {
            const ContactSearchKey& key = static_cast<const ContactListItem*>(row)->SearchKey();
            // Keeps every offset below NotAContact, so the casts to 32 bits lose nothing.
            if (m_units.size() + key.Units().size() >= NotAContact) {
                // Never with real contacts; the rows are then tested one by one.
                m_entries.clear();
                m_units.clear();
                m_built = false;
                return;
            }
            entry.nameLength = static_cast<uint32_t>(key.Name().size());
            entry.sender = row->Kind() == ContactRowKind::Sender;
            m_units.insert(m_units.end(), key.Units().begin(), key.Units().end());
        }
        // Separators are entered too, with no units, so entry i stays paired with row i for
        // IsCurrent.
        m_entries.push_back(entry);
    }
    m_entries.shrink_to_fit();
    m_units.shrink_to_fit();
    // Read after the keys: a key made while copying shows as a change next time.
    m_generation = ContactSearchKey::Generation();
    m_built = true;
}

std::u16string_view ContactSearchIndex::KeyOf(size_t entry) const
{
    // Keys of 5, 0 and 3 units have offsets 0, 5 and 5: the first ends at 5, the second is empty,
    // and the last runs to the buffer's end at 8.
    const size_t end = entry + 1 < m_entries.size() ? m_entries[entry + 1].offset : m_units.size();
    return { m_units.data() + m_entries[entry].offset, end - m_entries[entry].offset };
}

ContactSearchIndex::Verdicts ContactSearchIndex::Test(const std::vector<IListItem*>& rows, const LettersFilterItem& filter,
    std::vector<IListItem*>* senders) const
{
    Verdicts verdicts;
    verdicts.reserve(rows.size());
    // Only moves forward, so the whole call is one pass: with entries A, B, C, D and rows B, D it
    // goes from 0 to 2 to 4.
    size_t at = 0;
    for (IListItem* row : rows) {
        // The shown rows are the list's rows less those filtered out, in the same order.
        size_t found = at;
        while (found < m_entries.size() && m_entries[found].row != row)
            ++found;
        // A row that is not ahead (a fallback row, rows in another order):
        // it and the rows after it are tested the plain way.
        if (found == m_entries.size())
            break;
        at = found + 1;
        const Entry& entry = m_entries[found];
        const bool accepted = entry.nameLength != NotAContact && filter.MatchesKey(KeyOf(found), entry.nameLength);
        verdicts.emplace_back(row, accepted);
        if (accepted && entry.sender && senders)
            senders->push_back(row);
    }
    // Verdict i belongs to rows[i]; after an early stop there are fewer verdicts than rows.
    return verdicts;
}

std::vector<IListItem*> ContactSearchIndex::Select(const LettersFilterItem& filter, bool (*senderShown)(IListItem*),
    std::vector<IListItem*>& senders) const
{
    std::vector<IListItem*> rows;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (entry.nameLength == NotAContact || !filter.MatchesKey(KeyOf(i), entry.nameLength))
            continue;
        if (entry.sender) {
            // Asked after the filter, so a sender turned down here enters neither vector.
            if (!senderShown(entry.row))
                continue;
            senders.push_back(entry.row);
        }
        rows.push_back(entry.row);
    }
    return rows;
}

size_t ContactSearchIndex::MemoryBytes() const
{
    // Capacity counts, not size, as spare room is held too.
    return m_entries.capacity() * sizeof(Entry) + m_units.capacity() * sizeof(char16_t);
}

}
