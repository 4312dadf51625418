#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// One row of the options list as the theme's options see it.
struct ThemeOptionRow {
    enum class Kind {
        Other,  // a row whose control is neither of the two below
        Check,  // an on/off row (a check button)
        Pick,   // a pick-one row (an edit row whose input is a label named after the choice)
    };

    Kind kind { Kind::Other };
    // The name of the row's control.
    std::u16string name;
    // Inserted by InsertThemeOptionRows: the group header or an option row.
    bool themeGroup { false };
    bool checked { false };
    // A pick-one row's choice: the name of its input label.
    std::u16string picked;
};

// The options dialog's list, as the settings store rebuilds and reads the
// theme's group in it. The toolkit implements it over its list control, so
// the store needs no control of its own. Indexes count every row of the list.
class IThemeOptionList {
public:
    virtual ~IThemeOptionList() = default;

    virtual int RowCount() const = 0;
    virtual ThemeOptionRow Row(int index) const = 0;
    // Takes the row out of the list and releases it.
    virtual void RemoveRow(int index) = 0;
    // The rows below are inserted at the index and marked as the theme's group.
    virtual void InsertGroupHeader(int index, std::u16string_view name) = 0;
    virtual void InsertCheckRow(int index, std::u16string_view key, bool checked) = 0;
    // The row keeps its own copy of the choices.
    virtual void InsertPickRow(int index, std::u16string_view key, std::u16string_view current,
        const std::vector<std::u16string>& choices) = 0;
};

}
