#pragma once

#include "toolkit/list/ISmartListFilter.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbrel {

class PhonePadKeys;

// The views of the contact list: each filter decides which rows pass, gives
// the caption the main screen's header shows while it is installed, bounds
// the rows shown and may order them. A filter never holds a row. Captions
// are the global texts filled by the safe formatter, never used as formats.

// Every row except an SMS row without unread messages.
class AllContactsFilterItem : public ISmartListFilter {
public:
    bool Accepts(IListItem* row) override;
    std::u16string GetCaption() override;
    void OnFiltered(SmartListControl* list, std::vector<IListItem*>& visibleRows) override;
    int GetMaxCount() override;
};

// Contact rows with SMS or calls, ordered unread first, then newest (SmsItemLess).
class SmsFilterItem : public ISmartListFilter {
public:
    bool Accepts(IListItem* row) override;
    std::u16string GetCaption() override;
    void OnFiltered(SmartListControl* list, std::vector<IListItem*>& visibleRows) override;
    int GetMaxCount() override;
};

// Contact rows flagged as favourites.
class FavoriteFilterItem : public ISmartListFilter {
public:
    bool Accepts(IListItem* row) override;
    std::u16string GetCaption() override;
    void OnFiltered(SmartListControl* list, std::vector<IListItem*>& visibleRows) override;
    int GetMaxCount() override;
};

// The three filters by one value of a contact field.
class ValueFilterItem : public ISmartListFilter {
public:
    explicit ValueFilterItem(std::u16string_view value);
    void OnFiltered(SmartListControl* list, std::vector<IListItem*>& visibleRows) override;
    int GetMaxCount() override;
    const std::u16string& Value() const { return m_value; }

protected:
    std::u16string m_value;
};

// Contact rows whose city is the value exactly (case included).
class CityFilterItem : public ValueFilterItem {
public:
    using ValueFilterItem::ValueFilterItem;
    bool Accepts(IListItem* row) override;
    std::u16string GetCaption() override;
};

// Contact rows whose company is the value exactly.
class CompanyFilterItem : public ValueFilterItem {
public:
    using ValueFilterItem::ValueFilterItem;
    bool Accepts(IListItem* row) override;
    std::u16string GetCaption() override;
};

// With a value: contact rows one of whose comma-separated categories (white
// space trimmed) is the value, so "Work" does not take "Network". With the
// empty value: contact rows without categories.
class CategoryFilterItem : public ValueFilterItem {
public:
    using ValueFilterItem::ValueFilterItem;
    bool Accepts(IListItem* row) override;
    std::u16string GetCaption() override;
};

// Whether a categories text ("Work, Home") holds the category as one of its pieces.
bool HasCategory(std::u16string_view categories, std::u16string_view category);

// What the user typed: contact rows whose first line contains the text
// (without regard to case), whose number (digits and '+') contains it, or one
// of whose words starts with letters the typed phone-pad keys can spell. The
// text is kept in lower case as characters are appended, so testing a row
// changes nothing (the loading thread tests rows too).
class LettersFilterItem : public ISmartListFilter {
public:
    static constexpr int MaxCount = 10;

    explicit LettersFilterItem(std::shared_ptr<const PhonePadKeys> keys, std::u16string_view text = {});

    bool Accepts(IListItem* row) override;
    // "filter.letter.text" with the text; the all-contacts caption while empty.
    std::u16string GetCaption() override;
    void OnFiltered(SmartListControl* list, std::vector<IListItem*>& visibleRows) override;
    int GetMaxCount() override;

    const std::u16string& Text() const { return m_text; }
    void Append(char16_t character);
    void RemoveLast();
    void Clear();

    // The rule on a row's search key (ContactSearchKey::Units and the name's length).
    bool MatchesKey(std::u16string_view units, size_t nameLength) const;
    // Verdicts worked out beforehand for rows about to be tested, in the order
    // they will be; Accepts answers a row from them when it is the next one
    // there and tests it itself otherwise. Set and cleared under the list's lock.
    void SetVerdicts(std::vector<std::pair<IListItem*, bool>> verdicts);
    void ClearVerdicts();

private:
    void UpdateGroups();
    bool SpellsAWord(std::u16string_view name) const;

    std::shared_ptr<const PhonePadKeys> m_keys;
    std::u16string m_text;
    // The letter group of each typed character (empty: no key).
    std::vector<std::u16string_view> m_groups;
    std::vector<std::pair<IListItem*, bool>> m_verdicts;
    size_t m_nextVerdict { 0 };
};

}
