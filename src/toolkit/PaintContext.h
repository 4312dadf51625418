#pragma once

#include "platform/drawing/DrawTarget.h"
#include "platform/drawing/Surface.h"

namespace nimbrel {

// What every Paint receives: the window's back buffer as a drawing target over
// the whole surface, its size, and a count of the controls painted in the
// current pass.
struct PaintContext {
    DrawTarget target;
    Surface* surface { nullptr };
    int width { 0 };
    int height { 0 };
    int paintedCount { 0 };

    PaintContext() = default;
    explicit PaintContext(Surface& backBuffer)
        : target(backBuffer)
        , surface(&backBuffer)
        , width(backBuffer.Width())
        , height(backBuffer.Height())
    {
    }

    Pixel565* Bits() const { return surface ? surface->Pixels() : nullptr; }
    bool IsValid() const { return surface && surface->IsValid(); }
};

}
