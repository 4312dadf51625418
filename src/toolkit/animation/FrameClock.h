#pragma once

#include "platform/files/Clock.h"
#include "toolkit/animation/AnimationRunner.h"

#include <algorithm>
#include <cstdint>

namespace nimbrel {

// Times the frames of an animation by the layer's clock. When a frame took no
// time at all (a clock that moves only when told), a millisecond is waited
// for, so every animation ends.
class FrameClock {
public:
    FrameClock()
        : m_start(GetTickCount())
        , m_last(m_start)
    {
    }

    // Milliseconds since the clock was made; at most the time that shows every
    // animation's final state.
    int Elapsed()
    {
        uint32_t now = GetTickCount();
        if (now == m_last && m_frames > 0) {
            Sleep(1);
            now = GetTickCount();
        }
        m_last = now;
        ++m_frames;
        return static_cast<int>(std::min<uint32_t>(now - m_start, FinalStateMilliseconds));
    }

private:
    uint32_t m_start;
    uint32_t m_last;
    int m_frames { 0 };
};

}
