/*
 * Passes every transition that navigation asks for straight to the matching toolkit function,
 * arguments unchanged, and hands out the one object that does so.
 */
#include "app/ScreenTransitions.h"

#include "toolkit/animation/ScreenTransitions.h"

namespace nimbrel {

namespace {

// The toolkit's animated transitions, with their durations from the settings.
class AnimatedTransitions final : public IScreenTransitions {
public:
    void Slide(WindowHandle window, bool direction, const Rect* area) override { RunSlideTransition(window, direction, area); }
    void Switch(WindowHandle window, bool direction, const Rect* area) override { RunSwitchTransition(window, direction, area); }
    void Flip(WindowHandle window, bool direction) override { RunFlipTransition(window, direction); }
    void Genie(WindowHandle window, const Rect& area, const Rect& target) override { RunGenieTransition(window, area, target); }
};

}

IScreenTransitions& DefaultScreenTransitions()
{
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static AnimatedTransitions transitions;
    return transitions;
}

}
