#pragma once

#include "toolkit/list/IListItem.h"
#include "toolkit/list/ISmartListFilter.h"
#include "toolkit/list/SmartListControl.h"

#include <memory>
#include <string>
#include <string_view>

namespace nimbrel {

class ContactSmartListControl;
class FilterMenuPanel;

// The filter menu's list ("filterlist", type "list"): the shown entries sort
// by label, and a letter of the index strip scrolls to the first label at or
// after it.
class FilterSmartListControl : public SmartListControl {
public:
    static constexpr int JumpMilliseconds = 750;

    FilterSmartListControl(WindowHandle ownerWindow, std::u16string_view name, FilterMenuPanel* menu);

    Rect OnKey(int virtualKey, char16_t character) override;
    void OnItemsChanged() override;

    FilterMenuPanel* Menu() const { return m_menu; }

private:
    FilterMenuPanel* m_menu;
};

// One entry of the filter menu: a label, the value it filters by (its key)
// and the contact list it sets the filter of.
class FilterBase : public IListItem {
public:
    FilterBase(SmartListControl* list, ContactSmartListControl* targetList);

    // The row background, then the label in the list's "item.text.box" with
    // its "item.font", centred vertically.
    int Paint(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted) override;
    char16_t GetIndexLetter() override;

    const std::u16string& Key() const { return m_key; }
    void SetKey(std::u16string_view key) { m_key = key; }
    const std::u16string& Label() const { return m_label; }
    void SetLabel(std::u16string_view label) { m_label = label; }
    ContactSmartListControl* TargetList() const { return m_targetList; }

private:
    std::u16string m_key;
    std::u16string m_label;
    ContactSmartListControl* m_targetList;
};

// An entry that installs a filter on the contact list and closes the menu.
class FilterChoice : public FilterBase {
public:
    using FilterBase::FilterBase;
    void OnClick(SmartListControl* list, int x, int y) override;
    virtual std::unique_ptr<ISmartListFilter> CreateFilter() = 0;
};

// An entry that replaces the menu's entries by one choice per value found among the contacts.
class FilterFolder : public FilterBase {
public:
    using FilterBase::FilterBase;
    void OnClick(SmartListControl* list, int x, int y) override;
    // Appends the folder's choices to the list.
    virtual void Fill(SmartListControl& list) = 0;
};

class FavoriteFilterChoice : public FilterChoice {
public:
    using FilterChoice::FilterChoice;
    std::unique_ptr<ISmartListFilter> CreateFilter() override;
};

class AllFilterChoice : public FilterChoice {
public:
    using FilterChoice::FilterChoice;
    std::unique_ptr<ISmartListFilter> CreateFilter() override;
};

class SmsFilterChoice : public FilterChoice {
public:
    using FilterChoice::FilterChoice;
    std::unique_ptr<ISmartListFilter> CreateFilter() override;
};

class CompanyFilterChoice : public FilterChoice {
public:
    using FilterChoice::FilterChoice;
    std::unique_ptr<ISmartListFilter> CreateFilter() override;
};

class CityFilterChoice : public FilterChoice {
public:
    using FilterChoice::FilterChoice;
    std::unique_ptr<ISmartListFilter> CreateFilter() override;
};

class CategoryFilterChoice : public FilterChoice {
public:
    using FilterChoice::FilterChoice;
    std::unique_ptr<ISmartListFilter> CreateFilter() override;
};

// The distinct companies of the contacts; the empty one labelled "filter.nocategory.text".
class CompanyFilterFolder : public FilterFolder {
public:
    using FilterFolder::FilterFolder;
    void Fill(SmartListControl& list) override;
};

// The distinct cities; the empty one labelled "filter.nocity.text".
class CityFilterFolder : public FilterFolder {
public:
    using FilterFolder::FilterFolder;
    void Fill(SmartListControl& list) override;
};

// The distinct categories (each comma piece, trimmed), always with the empty
// one, labelled "filter.nocategory.text".
class CategoryFilterFolder : public FilterFolder {
public:
    using FilterFolder::FilterFolder;
    void Fill(SmartListControl& list) override;
};

// Whether entry a comes before entry b: by label under the locale's
// collation, empty labels last; rows that are not entries after all entries.
bool FilterItemLess(IListItem* a, IListItem* b);

}
