#pragma once

#include "toolkit/animation/Animation.h"

#include <vector>

namespace nimbrel {

class SmartListControl;

// Scrolls a list to an offset, one millisecond per pixel up to a maximum,
// with a sample of the offset every 10 ms. A negative target scrolls to 0.
class ListAnimation : public Animation {
public:
    ListAnimation(SmartListControl& list, int targetOffset, int maximumMilliseconds);

    Rect Step(bool& done, int elapsed) override;

    const std::vector<int>& Offsets() const { return m_offsets; }

private:
    SmartListControl& m_list;
    std::vector<int> m_offsets;
};

}
