#pragma once

#include "toolkit/animation/ScreenAnimation.h"

#include <vector>

namespace nimbrel {

// The new screen rises from the bottom edge of the area while it fades in:
// a band at the bottom, growing along the easing curve (a sample every 5 ms),
// shows the top rows of the new screen cross-faded over the old one.
class SlideFadeInOutAnimation : public ScreenAnimation {
public:
    // The band grows from 0 to the area's height.
    SlideFadeInOutAnimation(int duration, int areaHeight);

    void RenderFrame(bool& done, int elapsed, Surface& from, Surface& to, Surface& out, const Rect& area) override;

    const std::vector<int>& Heights() const { return m_heights; }

protected:
    // The band's height at every sample: for subclasses that fill it otherwise.
    std::vector<int>& MutableHeights() { return m_heights; }

private:
    std::vector<int> m_heights;
};

// A plain cross-fade: the band covers the area from the first frame.
class FadeInOutAnimation : public SlideFadeInOutAnimation {
public:
    // Every sample holds `height` (the main window's height, so the whole area).
    FadeInOutAnimation(int duration, int height);
};

}
