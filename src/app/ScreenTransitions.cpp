#include "app/ScreenTransitions.h"

#include "platform/window/WindowSystem.h"
#include "toolkit/WindowProc.h"

namespace nimbrel {

namespace {

// Until the animated transitions exist: the change is bracketed by the
// transition broadcasts and shown by one repaint of the whole window.
class PlainTransitions final : public IScreenTransitions {
public:
    void Slide(WindowHandle window, bool, const Rect*) override { Settle(window); }
    void Switch(WindowHandle window, bool, const Rect*) override { Settle(window); }
    void Flip(WindowHandle window, bool) override { Settle(window); }
    void Genie(WindowHandle window, const Rect&, const Rect&) override { Settle(window); }

private:
    static void Settle(WindowHandle window)
    {
        BroadcastTransitionStart(window);
        BroadcastTransitionEnd(window);
        InvalidateRect(window, nullptr);
    }
};

}

IScreenTransitions& DefaultScreenTransitions()
{
    static PlainTransitions transitions;
    return transitions;
}

}
