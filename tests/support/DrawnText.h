#pragma once

#include "platform/drawing/Geometry.h"
#include "platform/drawing/Surface.h"

#include <functional>
#include <string>
#include <vector>

namespace nimbrel::test {

// The runs of text drawn while the work runs, in the order they were drawn.
std::vector<std::u16string> TextRunsDrawnWhile(const std::function<void()>& work);

// The smallest rectangle holding every pixel of the area that matches; empty when none does.
Rect BoundsOfMatchingPixels(const Surface& surface, const Rect& area, const std::function<bool(Pixel565)>& matches);

// Whether some column of the area matches over the area's whole height: a caret.
bool HasMatchingColumn(const Surface& surface, const Rect& area, const std::function<bool(Pixel565)>& matches);

}
