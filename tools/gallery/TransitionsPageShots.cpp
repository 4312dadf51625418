#include "TransitionsPageShots.h"

#include "platform/window/Display.h"
#include "toolkit/animation/ScreenTransitions.h"

#include <string>

namespace nimbrel::gallery {

void InstallMidShots(const GalleryArguments& arguments)
{
    const std::string name = arguments.Value("--midshot", "");
    if (name.empty())
        return;
    SetScreenAnimationObserver([name, count = 0, taken = false](const ScreenAnimationFrame& frame) mutable {
        if (frame.index == 0) {
            ++count;
            taken = false;
        }
        // The first frame shown at or past half the time; a transition of one frame shows that one.
        if (!taken && (2 * frame.elapsed >= frame.duration || frame.last)) {
            taken = true;
            SaveScreenshot(name + "-" + std::to_string(count) + ".png");
        }
    });
}

}
