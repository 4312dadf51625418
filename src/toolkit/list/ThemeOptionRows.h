#pragma once

#include "theme/ThemeOptionList.h"
#include "toolkit/list/ControlItem.h"

#include <memory>

namespace nimbrel {

class AutocompleteAction;
class SmartListControl;

// A row of the theme's group in the options list: the group header or an
// option's row. It owns its picker's provider (with its own copy of the
// choices), since the theme's options go with the next load while the row
// stays until the group is rebuilt.
class ThemeOptionItem final : public ControlItem {
public:
    ThemeOptionItem(SmartListControl* owner, std::unique_ptr<LightControl> control,
        std::unique_ptr<AutocompleteAction> picker = nullptr);
    ~ThemeOptionItem() override;

    AutocompleteAction* Picker() const { return m_picker.get(); }

private:
    std::unique_ptr<AutocompleteAction> m_picker;
};

// The options dialog's list as the settings store rebuilds and reads the
// theme's group in it (see SettingsStore::InsertThemeOptionRows):
//   ThemeOptionRows rows(*list);
//   GetSettingsStore().InsertThemeOptionRows(rows);
// Rows it inserts are ThemeOptionItems; a check row is a CheckButton named
// after the option's key, a pick-one row an EditControl named after it whose
// input is a "settinglabel" Label named after the current choice.
class ThemeOptionRows final : public IThemeOptionList {
public:
    explicit ThemeOptionRows(SmartListControl& list) : m_list(list) { }

    int RowCount() const override;
    ThemeOptionRow Row(int index) const override;
    void RemoveRow(int index) override;
    void InsertGroupHeader(int index, std::u16string_view name) override;
    void InsertCheckRow(int index, std::u16string_view key, bool checked) override;
    void InsertPickRow(int index, std::u16string_view key, std::u16string_view current,
        const std::vector<std::u16string>& choices) override;

private:
    SmartListControl& m_list;
};

}
