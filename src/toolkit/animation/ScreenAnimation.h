#pragma once

#include "platform/drawing/Geometry.h"
#include "platform/drawing/Surface.h"

#include <memory>

namespace nimbrel {

// A whole-screen transition: each frame is made from the old screen (what
// the window last painted) and the new screen (what its children paint now)
// into an output surface, within an area. The surfaces are full client size.
class ScreenAnimation {
public:
    // A negative duration counts as 0: such a transition shows its last frame at once.
    explicit ScreenAnimation(int duration);
    virtual ~ScreenAnimation();

    ScreenAnimation(const ScreenAnimation&) = delete;
    ScreenAnimation& operator=(const ScreenAnimation&) = delete;

    // Writes the frame `elapsed` milliseconds after the start into `out`
    // within the area (cut to the three surfaces); sets `done` once the time
    // is past the duration, and then the frame is the last one.
    virtual void RenderFrame(bool& done, int elapsed, Surface& from, Surface& to, Surface& out, const Rect& area) = 0;

    int Duration() const { return m_duration; }

protected:
    // The elapsed time within [0, duration]; sets `done` when it was past the
    // duration, or at once for a duration of 0.
    int CapElapsed(bool& done, int elapsed) const;
    // The area cut to every surface of the frame.
    static Rect FrameArea(const Rect& area, const Surface& from, const Surface& to, const Surface& out);

private:
    int m_duration { 0 };
};

// Plays another transition backwards, with the two screens exchanged: a
// dialog closes by playing its opening from the dialog to the screen under
// it. The inner transition's duration is the one that counts.
class ReverseAnimation : public ScreenAnimation {
public:
    explicit ReverseAnimation(std::unique_ptr<ScreenAnimation> inner);
    ~ReverseAnimation() override;

    void RenderFrame(bool& done, int elapsed, Surface& from, Surface& to, Surface& out, const Rect& area) override;

    ScreenAnimation& Inner() const { return *m_inner; }

private:
    std::unique_ptr<ScreenAnimation> m_inner;
};

}
