#include "screens/FieldPickers.h"

#include "contacts/ContactListItem.h"
#include "contacts/NameCollation.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactScreenHost.h"
#include "screens/ContactSmartListControl.h"
#include "theme/TextRoutines.h"
#include "toolkit/list/SimpleItem.h"
#include "toolkit/list/SmartListControl.h"

#include <algorithm>
#include <unordered_set>

namespace nimbrel {

namespace {

void AppendValues(SmartListControl& list, const std::vector<std::u16string>& values)
{
    for (const std::u16string& value : values)
        list.AddItem(new SimpleItem(&list, value));
}

}

SmartListControl* ContactValuesPicker::Source() const
{
    if (m_source)
        return m_source;
    ContactContainerPanel* page = HostMainContactScreen();
    return page ? page->ContactList() : nullptr;
}

std::vector<std::u16string> ContactValuesPicker::Values()
{
    std::vector<std::u16string> distinct;
    SmartListControl* source = Source();
    if (!source)
        return distinct;
    {
        // The loading thread changes the rows: they are read under the list's
        // lock, and only the distinct values are copied out; the sorting waits.
        SmartListControl::RowLock lock(*source);
        std::unordered_set<std::u16string_view> seen;
        seen.reserve(std::min<size_t>(source->AllItems().size(), 4096));
        const AddValue add = [&](std::u16string_view value) {
            if (seen.insert(value).second)
                distinct.emplace_back(value);
        };
        for (IListItem* item : source->AllItems()) {
            if (auto* row = dynamic_cast<ContactListItem*>(item))
                Collect(*row, add);
        }
    }
    std::sort(distinct.begin(), distinct.end(), [](const std::u16string& a, const std::u16string& b) {
        if (a.empty() || b.empty())
            return a.empty() && !b.empty();
        const int order = CompareNames(a, b);
        // Texts the collation holds equal keep one order.
        return order != 0 ? order < 0 : a < b;
    });
    return distinct;
}

void ContactValuesPicker::Fill(SmartListControl& list, EditControl&)
{
    AppendValues(list, Values());
}

void CityAutocompleteAction::Collect(const ContactListItem& row, const AddValue& add) const
{
    add(row.city);
}

void CompanyAutocompleteAction::Collect(const ContactListItem& row, const AddValue& add) const
{
    add(row.company);
}

bool CategoryAutocompleteAction::IsMultiValue(IListItem*)
{
    return true;
}

void CategoryAutocompleteAction::Collect(const ContactListItem& row, const AddValue& add) const
{
    // Views into the row's own text: they stay valid under the lock.
    constexpr size_t Capacity = 32;
    std::u16string_view fixed[Capacity];
    std::vector<std::u16string_view> many;
    std::u16string_view* pieces = fixed;
    size_t count = SplitStringViews(row.categories, u",", fixed, Capacity);
    if (count > Capacity) {
        many.resize(count);
        count = std::min(count, SplitStringViews(row.categories, u",", many.data(), many.size()));
        pieces = many.data();
    }
    for (size_t i = 0; i < count; ++i) {
        std::u16string_view trimmed = TrimWhiteSpace(pieces[i]);
        // The splitting can leave a piece of separators alone ("a , ,, b"): it names no category.
        if (!std::all_of(trimmed.begin(), trimmed.end(), [](char16_t c) { return c == u',' || IsWhiteSpace(c); }))
            add(trimmed);
    }
}

void CountryAutocompleteAction::Fill(SmartListControl& list, EditControl&)
{
    for (std::u16string_view name : CountryNames)
        list.AddItem(new SimpleItem(&list, name));
}

}
