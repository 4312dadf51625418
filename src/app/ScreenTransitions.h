#pragma once

#include "platform/drawing/Geometry.h"
#include "platform/window/Messages.h"

namespace nimbrel {

// The screen transitions that navigation runs after it changed which pages
// are visible; each shows the change from what the window last painted to
// what it paints now, and tells every control before and after.
class IScreenTransitions {
public:
    virtual ~IScreenTransitions() = default;
    // area null: the whole client area.
    virtual void Slide(WindowHandle window, bool direction, const Rect* area) = 0;
    virtual void Switch(WindowHandle window, bool direction, const Rect* area) = 0;
    virtual void Flip(WindowHandle window, bool direction) = 0;
    virtual void Genie(WindowHandle window, const Rect& area, const Rect& target) = 0;
};

// The transitions the program runs.
IScreenTransitions& DefaultScreenTransitions();

}
