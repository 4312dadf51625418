#pragma once

#include "theme/Background.h"
#include "toolkit/LightControl.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Window.h"

#include <string_view>

namespace nimbrel::bench {

// A control that paints its "background" over its bounds, as most controls do.
class BackgroundBox : public LightControl {
public:
    BackgroundBox(std::u16string_view type, std::u16string_view name)
        : LightControl({}, type, name)
    {
    }
    int Paint(PaintContext& context, const Rect& clip) override
    {
        if (Bounds().Intersect(clip).IsEmpty())
            return 0;
        GetBackground(u"background", 0)->Paint(context.target, Bounds(), clip);
        return 1;
    }
};

// An empty window that a benchmark fills with its controls.
class BenchWindow : public Window {
public:
    BenchWindow()
        : Window(u"bench")
    {
    }
    void BuildUi() override { }
};

}
