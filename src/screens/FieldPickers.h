#pragma once

#include "toolkit/AutocompleteAction.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class ContactListItem;
class SmartListControl;

// The contact editor's value pickers. The city, company and category pickers
// offer the distinct values of the loaded contacts (every contact row of the
// source list, whatever it shows), sorted as names are, the empty value
// first; the country picker offers a fixed table. Each value is both what the
// row shows and what it writes back.

// The rows a picker reads: the given list, or when none the contact page's list.
class ContactValuesPicker : public SimpleAutocompleteAction {
public:
    explicit ContactValuesPicker(SmartListControl* source) : m_source(source) { }

    void Fill(SmartListControl& list, EditControl& target) override;
    // The distinct values, sorted, as Fill lists them.
    std::vector<std::u16string> Values();

protected:
    // Gathers the distinct values of the rows.
    class ValueSink;
    // Hands each of the row's values to `values` (under the source's lock;
    // views into the row stay valid while it is held).
    virtual void Collect(const ContactListItem& row, ValueSink& values) const = 0;

private:
    SmartListControl* Source() const;
    // Hands the distinct values to `visit` in their sorted order.
    void ForEachSortedValue(const std::function<void(std::u16string_view value)>& visit);
    SmartListControl* m_source;
};

// Every city, the empty one included (the new-contact row has none).
class CityAutocompleteAction : public ContactValuesPicker {
public:
    using ContactValuesPicker::ContactValuesPicker;

protected:
    void Collect(const ContactListItem& row, ValueSink& values) const override;
};

class CompanyAutocompleteAction : public ContactValuesPicker {
public:
    using ContactValuesPicker::ContactValuesPicker;

protected:
    void Collect(const ContactListItem& row, ValueSink& values) const override;
};

// The categories: the pieces of every row's categories text between commas
// (as the filter menu splits them), trimmed, empty ones dropped. Several may
// be ticked.
class CategoryAutocompleteAction : public ContactValuesPicker {
public:
    using ContactValuesPicker::ContactValuesPicker;
    bool IsMultiValue(IListItem* row) override;

protected:
    void Collect(const ContactListItem& row, ValueSink& values) const override;
};

// The country table in its own order.
class CountryAutocompleteAction : public SimpleAutocompleteAction {
public:
    void Fill(SmartListControl& list, EditControl& target) override;
};

inline constexpr size_t CountryCount = 268;
extern const std::array<std::u16string_view, CountryCount> CountryNames;

}
