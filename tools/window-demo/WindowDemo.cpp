// The window layer on its own: one window filling the screen in dark grey.
// A tap draws a white 20x20 square where the finger lifts, a drag draws a red
// line 4 pixels wide along the finger, "c" clears the window, and a green
// 10x10 square in the top-left corner blinks once a second.
//
// NIMBREL_BACKEND=sdl|headless chooses the display; NIMBREL_SCRIPT=FILE runs
// a script of input steps against it (see platform/ScriptRunner.h).

#include "ToolExit.h"

#include "platform/window/Display.h"
#include "platform/window/InputPanel.h"
#include "platform/window/Keys.h"
#include "platform/files/Screen.h"
#include "platform/files/SystemInfo.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace nimbrel;

constexpr Pixel565 Background = Rgb565(0x20, 0x20, 0x20);
constexpr Pixel565 White = Rgb565(0xFF, 0xFF, 0xFF);
constexpr Pixel565 Red = Rgb565(0xFF, 0x00, 0x00);
constexpr Pixel565 Green = Rgb565(0x00, 0xFF, 0x00);
constexpr uintptr_t BlinkTimer = 1;
// Has to be even, because DrawLine puts half of it on each side of the point: 5 / 2 is 2, which
// would still give a square 4 pixels wide.
constexpr int PenWidth = 4;

// The canvas holds the whole picture between paints: input and timer change it, and WM_PAINT only
// copies from it. The points and "moved" have a meaning only from a press up to its release.
struct Demo {
    Surface canvas;
    bool pressed { false };
    bool moved { false };
    Point pressPoint;
    Point lastPoint;
    bool greenShown { false };
};

Demo g_demo;

void Fill(WindowHandle window, Rect rect, Pixel565 colour)
{
    // Clipping keeps the row writes inside the canvas. A tap at 5,5 asks for -5..15 on both axes
    // and fills 0..15. The clipped rectangle is also the one marked for repaint.
    rect = rect.Intersect(g_demo.canvas.Bounds());
    for (int y = rect.top; y < rect.bottom; ++y)
        std::fill(g_demo.canvas.Row(y) + rect.left, g_demo.canvas.Row(y) + rect.right, colour);
    InvalidateRect(window, &rect);
}

void Clear(WindowHandle window)
{
    Fill(window, g_demo.canvas.Bounds(), Background);
    // The clearing has just painted over the corner, so a blinking square that is in its shown
    // phase is put back; otherwise the screen would disagree with greenShown.
    if (g_demo.greenShown)
        Fill(window, { 0, 0, 10, 10 }, Green);
}

// A line as a run of pen-sized squares, one at every step from one point to the next.
void DrawLine(WindowHandle window, Point from, Point to)
{
    // The longer axis sets the number of steps, so neither coordinate moves by more than one pixel
    // at a time and the line has no gaps.
    int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    for (int i = 0; i <= steps; ++i) {
        // Multiplying before dividing keeps the fraction: from 0,0 to 6,3 there are 6 steps, and
        // step 3 lands on 3,1. Equal points give 0 steps, which would divide by zero, so they draw
        // a single square.
        int x = steps == 0 ? from.x : from.x + (to.x - from.x) * i / steps;
        int y = steps == 0 ? from.y : from.y + (to.y - from.y) * i / steps;
        Fill(window, { x - PenWidth / 2, y - PenWidth / 2, x + PenWidth / 2, y + PenWidth / 2 }, Red);
    }
}

void MakeCanvas(WindowHandle window, Size size)
{
    // A new size starts with an empty canvas; what was drawn before is dropped.
    g_demo.canvas = Surface(size.width, size.height);
    Clear(window);
}

LResult DemoProcedure(const Message& message)
{
    WindowHandle window = message.window;
    // Read as signed, because a captured drag can go left of or above the window and then has
    // negative coordinates. Only the mouse messages below use the point.
    Point point { LowSigned(message.lParam), HighSigned(message.lParam) };
    switch (message.id) {
    case WM_CREATE:
        SetTimer(window, BlinkTimer, 1000);
        return 0;
    case WM_SIZE:
        // Minimising keeps the present canvas and the drawing on it.
        if (message.wParam != SIZE_MINIMIZED)
            MakeCanvas(window, { LowSigned(message.lParam), HighSigned(message.lParam) });
        return 0;
    case WM_LBUTTONDOWN:
        // Capture keeps the moves and the release coming to this window when the finger leaves it.
        // The release handler gives it back.
        SetCapture(window);
        g_demo.pressed = true;
        g_demo.moved = false;
        g_demo.pressPoint = g_demo.lastPoint = point;
        return 0;
    case WM_MOUSEMOVE:
        // A move reported at the same point does not count as movement, so such a press can still
        // end as a tap.
        if (!g_demo.pressed || point == g_demo.lastPoint)
            return 0;
        g_demo.moved = true;
        DrawLine(window, g_demo.lastPoint, point);
        g_demo.lastPoint = point;
        return 0;
    case WM_LBUTTONUP:
        if (!g_demo.pressed)
            return 0;
        g_demo.pressed = false;
        ReleaseCapture();
        // A tap at 50,60 fills 40,50 to 60,70. A release away from the last known point draws the
        // missing end of the line, even if no move came in between. A drag that returns to its
        // start is no tap, since "moved" stays set.
        if (!g_demo.moved && point == g_demo.pressPoint)
            Fill(window, { point.x - 10, point.y - 10, point.x + 10, point.y + 10 }, White);
        else if (point != g_demo.lastPoint)
            DrawLine(window, g_demo.lastPoint, point);
        return 0;
    case WM_KEYDOWN:
        // The message carries the code of the key, which for a letter is its capital, so this
        // matches with or without Shift.
        if (message.wParam == 'C')
            Clear(window);
        return 0;
    case WM_TIMER:
        if (message.wParam == BlinkTimer) {
            g_demo.greenShown = !g_demo.greenShown;
            // The hidden phase paints the background colour, which also wipes whatever was drawn
            // in that corner.
            Fill(window, { 0, 0, 10, 10 }, g_demo.greenShown ? Green : Background);
        }
        return 0;
    case WM_SETTINGCHANGE:
        if (message.wParam == SETTINGCHANGE_RESET) {
            // The screen is measured again, so the window goes on filling it after a change of its
            // size.
            Size screen = ScreenSize();
            MoveWindow(window, { 0, 0, screen.width, screen.height });
        }
        return 0;
    case WM_PAINT: {
        // Only the part reported as dirty is copied from the canvas. BeginPaint and EndPaint have
        // to stay paired around it.
        Rect dirty = BeginPaint(window);
        PresentSurface(window, g_demo.canvas, dirty);
        EndPaint(window);
        return 0;
    }
    case WM_DESTROY:
        // Ends the message loop in main, with 0 as the exit code.
        PostQuitMessage(0);
        return 0;
    default:
        return DefaultWindowProcedure(message);
    }
}

}

int main(int argc, char** argv)
{
    if (const std::optional<int> code = tool::CheckNoArguments(argc, argv, "window-demo",
            "usage: window-demo\n"
            "  one window on the window layer alone: a tap draws a square, a drag a line, \"c\" clears;\n"
            "  headless under NIMBREL_SCRIPT, a script of input steps\n"))
        return *code;
    if (!StartDisplay()) {
        DebugOutput(std::string_view("window-demo: the display could not start"));
        return 1;
    }
    Size screen = ScreenSize();
    WindowCreation creation;
    creation.className = u"WindowDemo";
    creation.title = u"Window demo";
    creation.bounds = { 0, 0, screen.width, screen.height };
    creation.procedure = DemoProcedure;
    WindowHandle window = CreateWindow(creation);
    if (!window) {
        DebugOutput(std::string_view("window-demo: no window"));
        return 1;
    }
    // The window covers the whole screen, so the shell's bars go.
    SetFullScreen(window, FullScreenFlags::HideTaskBar | FullScreenFlags::HideSipButton);
    int code = RunMessageLoop();
    StopDisplay();
    return code;
}
