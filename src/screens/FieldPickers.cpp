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
        // The loading thread changes the rows: they are read under the list's lock, the sorting waits.
        SmartListControl::RowLock lock(*source);
        std::unordered_set<std::u16string> seen;
        std::vector<std::u16string> values;
        for (IListItem* item : source->AllItems()) {
            auto* row = dynamic_cast<ContactListItem*>(item);
            if (!row)
                continue;
            values.clear();
            Collect(*row, values);
            for (std::u16string& value : values) {
                if (seen.insert(value).second)
                    distinct.push_back(std::move(value));
            }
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

void CityAutocompleteAction::Collect(const ContactListItem& row, std::vector<std::u16string>& values) const
{
    values.push_back(row.city);
}

void CompanyAutocompleteAction::Collect(const ContactListItem& row, std::vector<std::u16string>& values) const
{
    values.push_back(row.company);
}

bool CategoryAutocompleteAction::IsMultiValue(IListItem*)
{
    return true;
}

void CategoryAutocompleteAction::Collect(const ContactListItem& row, std::vector<std::u16string>& values) const
{
    std::vector<std::u16string> pieces;
    SplitString(row.categories, u",", pieces);
    for (const std::u16string& piece : pieces) {
        std::u16string_view trimmed = TrimWhiteSpace(piece);
        // The splitting can leave a piece of separators alone ("a , ,, b"): it names no category.
        if (std::all_of(trimmed.begin(), trimmed.end(), [](char16_t c) { return c == u',' || IsWhiteSpace(c); }))
            continue;
        values.emplace_back(trimmed);
    }
}

void CountryAutocompleteAction::Fill(SmartListControl& list, EditControl&)
{
    for (std::u16string_view name : CountryNames)
        list.AddItem(new SimpleItem(&list, name));
}

}
