#pragma once

#include "toolkit/list/IListItem.h"

#include <string>
#include <string_view>

namespace nimbrel {

// A row showing one text: the choice of a picker. The value is what the row
// stands for (written back by the picker); the label is shown and indexed.
class SimpleItem : public IListItem {
public:
    SimpleItem(SmartListControl* owner, std::u16string_view text);

    // The row background, then the label in the owner's "item.text.box" with
    // its "item.font"; returns 1.
    int Paint(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted) override;
    // The label's first unit in upper case; a space when it is empty.
    char16_t GetIndexLetter() override;

    const std::u16string& Value() const { return m_value; }
    void SetValue(std::u16string value) { m_value = std::move(value); }
    const std::u16string& Label() const { return m_label; }
    void SetLabel(std::u16string label) { m_label = std::move(label); }

private:
    std::u16string m_value;
    std::u16string m_label;
};

}
