#pragma once

// The owned list of controls that windows and panels keep, and the list edits
// both make the same way.

#include <algorithm>
#include <memory>
#include <vector>

namespace nimbrel {

class LightControl;

using ChildList = std::vector<std::unique_ptr<LightControl>>;

// Puts `child` first in the list; null is refused.
inline LightControl* InsertChildAtFront(ChildList& children, std::unique_ptr<LightControl> child)
{
    if (!child)
        return nullptr;
    children.insert(children.begin(), std::move(child));
    return children.front().get();
}

// Hands ownership of `child` back to the caller, or null when it is not listed.
inline std::unique_ptr<LightControl> TakeChild(ChildList& children, LightControl* child)
{
    auto found = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == child; });
    if (found == children.end())
        return nullptr;
    std::unique_ptr<LightControl> removed = std::move(*found);
    children.erase(found);
    return removed;
}

}
