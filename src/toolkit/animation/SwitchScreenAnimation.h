#pragma once

#include "toolkit/animation/ScreenAnimation.h"

#include <vector>

namespace nimbrel {

class Background;

// The two screens swing past each other like cards turned about a vertical
// axis, the receding one drawn smaller, over a background. Each of the four
// tables (positions and depths of both screens) has a sample every millisecond.
class SwitchScreenAnimation : public ScreenAnimation {
public:
    // With the direction set the old screen swings off to the right and the
    // new one comes from the left; clear, the other way round. The
    // background is the store's (not owned); null paints none.
    SwitchScreenAnimation(int duration, int areaWidth, bool direction, Background* background);

    void RenderFrame(bool& done, int elapsed, Surface& from, Surface& to, Surface& out, const Rect& area) override;

    const std::vector<int>& OldX() const { return m_oldX; }
    const std::vector<int>& OldDepth() const { return m_oldDepth; }
    const std::vector<int>& NewDepth() const { return m_newDepth; }
    const std::vector<int>& NewX() const { return m_newX; }

private:
    std::vector<int> m_oldX;
    std::vector<int> m_oldDepth;
    std::vector<int> m_newDepth;
    std::vector<int> m_newX;
    Background* m_background { nullptr };
};

}
