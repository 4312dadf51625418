/*
 * Puts together the ids that a reduced read asks for and tells at which position of that read an
 * id's value lies. Build lays down the fixed part, lets the formats add to it and only then
 * records positions, so its table describes the final list. The two-argument Find answers from
 * that table while the list keeps the length Build left, and otherwise walks.
 */
#include "contacts/PropertyFetchList.h"

#include "contacts/ContactFields.h"

#include <algorithm>

namespace nimbrel {

namespace P = ContactProperty;

void PropertyFetchList::Build(uint32_t favoritePropertyId, std::span<const std::u16string_view> formats)
{
    // Replaces any earlier list. The order is bound to the header's position constants: seventeen
    // ids fill 0 to 16, so the favourite lands at 17.
    m_ids = { P::ObjectId, P::FileAs, P::MobilePhone, P::BusinessPhone, P::Business2Phone, P::HomePhone, P::Home2Phone,
        P::BusinessFax, P::HomeFax, P::Pager, P::CarPhone, P::RadioPhone, P::CompanyPhone, P::AssistantPhone, P::Email1,
        P::Email2, P::Email3 };
    // The favourite keeps its position even when the store gave no id.
    m_ids.push_back(favoritePropertyId);
    for (std::u16string_view format : formats)
        CollectFieldProperties(format);
    m_byFullIndex.clear();
    for (uint32_t id : ContactPropertyIds(favoritePropertyId))
        m_byFullIndex.emplace_back(id, Find(id));
    m_builtSize = m_ids.size();
}

void PropertyFetchList::CollectFieldProperties(std::u16string_view format)
{
    auto occurs = [format](std::u16string_view token) { return format.find(token) != std::u16string_view::npos; };
    for (const FieldToken& token : FieldTokens)
        if (token.kind == FieldTokenKind::Property && occurs(token.text))
            Append(token.propertyId);
    for (const AddressFamilyIds& family : AddressFamilyTable)
        for (const FieldToken& token : FieldTokens)
            if (token.kind == FieldTokenKind::GenericAddress && occurs(token.text))
                Append(family.Id(token.part));
}

int PropertyFetchList::Find(uint32_t propertyId) const
{
    auto found = std::find(m_ids.begin(), m_ids.end(), propertyId);
    return found == m_ids.end() ? -1 : static_cast<int>(found - m_ids.begin());
}

int PropertyFetchList::Find(uint32_t propertyId, int fullIndex) const
{
    // Lists grown by CollectFieldProperties after Build, and ids at another full position, are walked.
    const auto at = static_cast<size_t>(fullIndex);
    // After Build the list changes only through Append, which only adds, so an equal length means
    // the table still holds; its -1 is then a valid answer too.
    if (fullIndex < 0 || at >= m_byFullIndex.size() || m_byFullIndex[at].first != propertyId || m_ids.size() != m_builtSize)
        return Find(propertyId);
    return m_byFullIndex[at].second;
}

void PropertyFetchList::Append(uint32_t propertyId)
{
    if (Find(propertyId) < 0)
        m_ids.push_back(propertyId);
}

}
