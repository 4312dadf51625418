#pragma once

#include "toolkit/animation/ScreenAnimation.h"

#include <vector>

namespace nimbrel {

// The old screen slides out sideways while the new one slides in beside it,
// along the easing curve with a sample every millisecond. With the direction
// set the old screen leaves to the right and the new one comes from the
// left; clear, the other way round.
class SlideScreenAnimation : public ScreenAnimation {
public:
    SlideScreenAnimation(int duration, int areaWidth, bool direction);

    void RenderFrame(bool& done, int elapsed, Surface& from, Surface& to, Surface& out, const Rect& area) override;

    const std::vector<int>& Offsets() const { return m_offsets; }

private:
    std::vector<int> m_offsets;
    bool m_firstFrame { true };
    bool m_direction { false };
};

}
