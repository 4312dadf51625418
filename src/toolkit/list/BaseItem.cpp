/*
 * Keeps a row's text and the packed start of its sort key.
 */
#include "toolkit/list/BaseItem.h"

namespace nimbrel {

BaseItem::BaseItem(SmartListControl* owner)
    : IListItem(owner)
{
    SetKind(RowKind::Base);
}

char16_t BaseItem::GetIndexLetter()
{
    return m_text.empty() ? u' ' : m_text.front();
}

void BaseItem::SetSortBytes(std::string bytes)
{
    m_sortBytes = std::move(bytes);
    uint64_t prefix = 0;
    // The unsigned cast stops bytes above 0x7F from spreading their sign; "ab" gives
    // 0x6162000000000000.
    for (size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < m_sortBytes.size() ? static_cast<uint8_t>(m_sortBytes[i]) : 0u);
    m_sortPrefix = prefix;
}

}
