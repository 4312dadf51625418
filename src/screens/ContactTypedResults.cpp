/*
 * Keeps results for the beginnings of a single typed text, one slot per length, so one string, one
 * rows version and one search-key generation describe them all. Keep fills a slot; Find gives one
 * back only while both stamps still match.
 */
#include "screens/ContactTypedResults.h"

#include "contacts/ContactSearchKey.h"

namespace nimbrel {

bool ContactTypedResults::Holds(uint64_t rowsVersion) const
{
    return !m_text.empty() && m_rowsVersion == rowsVersion && m_keyGeneration == ContactSearchKey::Generation();
}

void ContactTypedResults::Keep(std::u16string_view text, Result result, uint64_t rowsVersion)
{
    if (text.empty())
        return;
    const size_t length = text.size();
    // Results for the text's beginnings stay; any other goes.
    const std::u16string_view before = text.substr(0, length - 1);
    // With "abd" kept, "abc" leaves slots 0 and 1 and overwrites slot 2; with "xbd" kept, every
    // slot goes.
    if (!Holds(rowsVersion) || std::u16string_view(m_text).substr(0, before.size()) != before || m_text.size() < before.size()) {
        m_results.clear();
        m_kept.clear();
    }
    m_text = text;
    m_results.resize(length);
    // Shorter lengths never kept get slots marked false, so Find does not mistake them for results
    // without rows.
    m_kept.resize(length, false);
    m_results[length - 1] = std::move(result);
    m_kept[length - 1] = true;
    m_rowsVersion = rowsVersion;
    m_keyGeneration = ContactSearchKey::Generation();
}

const ContactTypedResults::Result* ContactTypedResults::Find(std::u16string_view text, uint64_t rowsVersion) const
{
    if (text.empty() || text.size() > m_text.size() || !Holds(rowsVersion))
        return nullptr;
    if (std::u16string_view(m_text).substr(0, text.size()) != text || !m_kept[text.size() - 1])
        return nullptr;
    // Points into m_results, so it is good only until the next Keep or Clear.
    return &m_results[text.size() - 1];
}

void ContactTypedResults::Clear()
{
    m_text.clear();
    m_results.clear();
    m_kept.clear();
}

size_t ContactTypedResults::MemoryBytes() const
{
    size_t bytes = 0;
    for (const Result& result : m_results)
        bytes += (result.rows.capacity() + result.senders.capacity()) * sizeof(IListItem*);
    return bytes;
}

}
