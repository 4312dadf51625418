#pragma once

#include "toolkit/LightControl.h"

#include <cstdint>

namespace nimbrel {

// The invisible layer over the main window (type "gesturecontrol", name
// "gesture"; its box leaves the icon bar free). It sees every press and
// release first and takes nothing but a horizontal swipe, which switches
// between all contacts and the favourites (or back to the contact list from
// another page), and it turns a quick tap in the screen's top-right corner
// into a minimise. Thresholds are screen pixels, whatever the screen's size.
class GestureControl : public LightControl {
public:
    // The name is not used: the layer is always "gesture".
    GestureControl(WindowHandle ownerWindow, std::u16string_view name);
    ~GestureControl() override;

    // Records the press; never takes it.
    Rect OnPointerDown(int x, int y) override;
    // The control's bounds for a swipe (the release is taken), otherwise empty.
    Rect OnPointerUp(int x, int y) override;

    // Swipe: less vertical travel than this, more horizontal than half the width.
    static constexpr int SwipeMaxVertical = 30;
    // Minimise tap: less travel than this either way, quicker than MinimizeTapTime,
    // in the corner of MinimizeCorner pixels.
    static constexpr int MinimizeTapTravel = 20;
    static constexpr uint32_t MinimizeTapTime = 200;
    static constexpr int MinimizeCorner = 25;

private:
    int m_downX { 0 };
    int m_downY { 0 };
    uint32_t m_downTick { 0 };
    bool m_downInside { false };
};

}
