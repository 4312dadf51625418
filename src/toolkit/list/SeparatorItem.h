#pragma once

#include "toolkit/list/BaseItem.h"

#include <string>

namespace nimbrel {

// The letter row before each run of rows that share an index letter. Its
// height is the owner's "separator.item.height"; at 5 pixels or less it takes
// its room but paints nothing.
class SeparatorItem : public BaseItem {
public:
    SeparatorItem(SmartListControl* owner, char16_t letter);

    int Paint(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted) override;
    int Attach(SmartListControl* list, const Rect& rowArea) override;
    char16_t GetIndexLetter() override;

    const std::u16string& Label() const { return m_label; }

private:
    std::u16string m_label;
};

}
