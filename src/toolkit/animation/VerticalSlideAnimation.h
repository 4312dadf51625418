#pragma once

#include "toolkit/animation/Animation.h"

#include <vector>

namespace nimbrel {

class LightControl;

// Slides a control up or down to a new top edge (its height kept), with a
// sample every 5 ms; repaints only within the clip.
class VerticalSlideAnimation : public Animation {
public:
    VerticalSlideAnimation(LightControl& control, int targetTop, int duration, const Rect& clip);

    Rect Step(bool& done, int elapsed) override;

    const std::vector<int>& Tops() const { return m_tops; }

private:
    Rect m_clip;
    LightControl& m_control;
    std::vector<int> m_tops;
};

}
