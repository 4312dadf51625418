#pragma once

#include "toolkit/animation/ScreenAnimation.h"

namespace nimbrel {

// The new screen pours out of a target rectangle: for the first 60 % of the
// time it rises from the target through a funnel that widens toward the top,
// then the funnel's spout widens until the new screen fills the area.
// Played backwards, the screen is sucked into the target.
class GenieAnimation : public ScreenAnimation {
public:
    // The target is in window coordinates.
    GenieAnimation(int duration, const Rect& target);

    void RenderFrame(bool& done, int elapsed, Surface& from, Surface& to, Surface& out, const Rect& area) override;

    const Rect& Target() const { return m_target; }

private:
    Rect m_target;
};

}
