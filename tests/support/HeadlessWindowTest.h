#pragma once

#include "platform/window/Display.h"
#include "platform/window/WindowSystem.h"

#include <gtest/gtest.h>

namespace nimbrel::test {

// Handles every waiting message, paint included; at most 10000, so a message
// that keeps posting itself cannot hang a test.
inline void PumpMessages()
{
    Message message;
    for (int guard = 0; guard < 10000 && PeekMessage(message); ++guard) {
        TranslateMessage(message);
        DispatchMessage(message);
    }
}

// A test of one window on the headless screen: finger input at the window's
// client coordinates, each step handled at once, and the pixels it shows.
class HeadlessWindowTest : public ::testing::Test {
protected:
    static void Pump() { PumpMessages(); }

    void Press(int x, int y) { Pointer(PointerAction::Press, x, y); }
    void Move(int x, int y) { Pointer(PointerAction::Move, x, y); }
    void Release(int x, int y) { Pointer(PointerAction::Release, x, y); }
    void Tap(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }
    void Pointer(PointerAction action, int x, int y)
    {
        InjectPointer(action, ClientToScreen(m_handle, { x, y }));
        Pump();
    }

    // A pixel of the window's client area as the screen shows it.
    Pixel565 ScreenPixel(int x, int y)
    {
        const Point at = ClientToScreen(m_handle, { x, y });
        return ScreenFrame().PixelAt(at.x, at.y);
    }

    WindowHandle m_handle {};
};

}
