#pragma once

#include "platform/drawing/Geometry.h"

#include <algorithm>

namespace nimbrel {

// Something that moves over time, stepped by a runner against the clock.
class Animation {
public:
    // A negative duration counts as 0.
    explicit Animation(int duration)
        : m_duration(std::max(duration, 0))
    {
    }
    virtual ~Animation() = default;

    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Moves the animated thing to its state `elapsed` milliseconds after the
    // start and returns the window rectangle to repaint; sets `done` once the
    // time is past the duration (the state is then the final one). Never
    // clears `done`.
    virtual Rect Step(bool& done, int elapsed) = 0;

    int Duration() const { return m_duration; }

protected:
    void SetDuration(int duration) { m_duration = std::max(duration, 0); }
    // The elapsed time limited to [0, duration]; sets `done` when it was past it.
    int CapElapsed(bool& done, int elapsed) const
    {
        if (elapsed > m_duration) {
            done = true;
            return m_duration;
        }
        return std::max(elapsed, 0);
    }

private:
    int m_duration { 0 };
};

}
