#pragma once

#include "toolkit/animation/Animation.h"

namespace nimbrel {

class IListItem;
class SmartListControl;

// Grows or shrinks a row to a new height over 400 ms, linearly. A row out of
// view takes the new height at once. Every step makes the list add its rows
// up again.
class ItemHeightAnimation : public Animation {
public:
    ItemHeightAnimation(IListItem& row, SmartListControl& list, int targetHeight);

    Rect Step(bool& done, int elapsed) override;

private:
    int m_from { 0 };
    int m_to { 0 };
    IListItem& m_row;
    SmartListControl& m_list;
};

}
