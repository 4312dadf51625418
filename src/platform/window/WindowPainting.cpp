/*
 * Keeps one rectangle per window that still needs painting, and copies finished drawings into the
 * shared screen frame. InvalidateRect grows the rectangle and wakes the window's queue,
 * UpdateWindow sends WM_PAINT directly while it is not empty, and BeginPaint hands it to the
 * painter and clears it. PresentSurface then cuts the drawn surface down to the parts of the
 * window that show and copies those. Window data is read under the one state mutex, which is
 * released before WM_PAINT is sent or FrameChanged is called.
 */
#include "platform/window/WindowSystemInternal.h"

#include "platform/window/Display.h"

#include <algorithm>

namespace nimbrel {

using namespace detail;

// Invalidation, painting and presenting window surfaces on the screen frame.

bool InvalidateRect(WindowHandle handle, const Rect* rect)
{
    std::lock_guard lock(GlobalState().mutex);
    WindowData* window = FindLocked(handle);
    if (!window)
        return false;
    Rect client { 0, 0, window->bounds.Width(), window->bounds.Height() };
    Rect area = rect ? rect->Intersect(client) : client;
    if (area.IsEmpty())
        return true;
    // The union is a bounding rectangle: (0,0,10,10) and then (50,50,60,60) leave (0,0,60,60) to
    // paint.
    window->update = window->update.Union(area);
    WakeQueueLocked(*window->queue);
    return true;
}

bool ValidateRect(WindowHandle handle, const Rect* rect)
{
    std::lock_guard lock(GlobalState().mutex);
    WindowData* window = FindLocked(handle);
    if (!window)
        return false;
    // The invalid area is kept as one rectangle; validating part of it keeps it all.
    if (!rect || (rect->Union(window->update) == *rect))
        window->update = {};
    return true;
}

bool GetUpdateRect(WindowHandle handle, Rect& rect)
{
    std::lock_guard lock(GlobalState().mutex);
    const WindowData* window = FindLocked(handle);
    rect = window ? window->update : Rect {};
    return !rect.IsEmpty();
}

Rect BeginPaint(WindowHandle handle)
{
    std::lock_guard lock(GlobalState().mutex);
    WindowData* window = FindLocked(handle);
    if (!window)
        return {};
    // Cut again to the client area, since the window may have shrunk after the invalidation.
    // Clearing the update here, before any drawing, means an InvalidateRect made while painting
    // survives and leads to another paint.
    Rect area = window->update.Intersect({ 0, 0, window->bounds.Width(), window->bounds.Height() });
    window->update = {};
    return area;
}

void EndPaint(WindowHandle)
{
}

bool UpdateWindow(WindowHandle handle)
{
    Rect rect;
    if (!GetUpdateRect(handle, rect) || !IsWindowVisible(handle))
        return false;
    // GetUpdateRect has already released the mutex, which the handler needs for BeginPaint.
    SendMessage(handle, WM_PAINT, 0, 0);
    return true;
}

namespace {

// Removes a rectangle from a set of disjoint rectangles.
void Subtract(std::vector<Rect>& pieces, const Rect& hole)
{
    // A hole splits a piece into at most four: full-width bands above and below, then left and
    // right parts only as high as the overlap, so the results stay disjoint. (0,0,100,100) less
    // (20,30,60,70) gives (0,0,100,30), (0,70,100,100), (0,30,20,70) and (60,30,100,70); a hole
    // over the whole piece leaves nothing.
    std::vector<Rect> result;
    for (const Rect& piece : pieces) {
        Rect common = piece.Intersect(hole);
        if (common.IsEmpty()) {
            result.push_back(piece);
            continue;
        }
        if (piece.top < common.top)
            result.push_back({ piece.left, piece.top, piece.right, common.top });
        if (common.bottom < piece.bottom)
            result.push_back({ piece.left, common.bottom, piece.right, piece.bottom });
        if (piece.left < common.left)
            result.push_back({ piece.left, common.top, common.left, common.bottom });
        if (common.right < piece.right)
            result.push_back({ common.right, common.top, piece.right, common.bottom });
    }
    pieces = std::move(result);
}

std::vector<Rect> ShapeOnScreenLocked(const WindowData& window, const Rect& screen)
{
    // An empty region means the window is a plain rectangle, not that nothing of it shows. Region
    // rectangles are relative to the window's corner, hence the offset.
    if (window.region.empty())
        return { screen };
    std::vector<Rect> shape;
    for (const Rect& rect : window.region)
        shape.push_back(rect.Offset(screen.left, screen.top));
    return shape;
}

}

bool PresentSurface(WindowHandle handle, const Surface& surface, const Rect& clientRect, Point surfaceOrigin)
{
    State& state = GlobalState();
    Rect changed;
    {
        std::lock_guard lock(state.mutex);
        WindowData* window = FindLocked(handle);
        if (!window || !surface.IsValid())
            return false;
        WindowHandle topHandle = TopLevelLocked(handle);
        const WindowData* top = FindLocked(topHandle);
        // A frame for a hidden or minimised window still takes its time, so
        // an animation that runs meanwhile ends as it would on screen.
        if (!IsVisibleLocked(*window) || !top || top->minimized) {
            AdvanceFrameClock();
            return true;
        }
        Surface& frame = FrameLocked();
        if (!frame.IsValid())
            return false;

        Rect screen = ScreenRectLocked(*window);
        // Adding dx and dy turns a client position into a surface position. With clientRect.left
        // 40 and surfaceOrigin.x 0, dx is -40, so client column 45 reads surface column 5.
        int dx = surfaceOrigin.x - clientRect.left;
        int dy = surfaceOrigin.y - clientRect.top;
        Rect clip = clientRect.Intersect({ 0, 0, window->bounds.Width(), window->bounds.Height() });
        // Moved into surface coordinates, cut to what the surface holds and moved back, so the
        // copy below cannot read outside it.
        clip = clip.Offset(dx, dy).Intersect(surface.Bounds()).Offset(-dx, -dy);
        Rect target = clip.Offset(screen.left, screen.top).Intersect(frame.Bounds());

        std::vector<Rect> pieces;
        for (const Rect& part : ShapeOnScreenLocked(*window, screen))
            if (Rect piece = part.Intersect(target); !piece.IsEmpty())
                pieces.push_back(piece);
        // A child shows only inside its parents' client areas and shapes.
        for (const WindowData* parent = FindLocked(window->parent); parent; parent = FindLocked(parent->parent)) {
            Rect parentScreen = ScreenRectLocked(*parent);
            std::vector<Rect> clipped;
            for (const Rect& piece : pieces)
                for (const Rect& part : ShapeOnScreenLocked(*parent, parentScreen))
                    if (Rect inside = piece.Intersect(part); !inside.IsEmpty())
                        clipped.push_back(inside);
            pieces = std::move(clipped);
        }
        // Windows in front keep their pixels.
        for (WindowHandle frontHandle : state.topLevel) {
            // The list runs from front to back, so whatever follows this window's own top-level
            // window lies behind it and hides nothing.
            if (frontHandle == topHandle)
                break;
            const WindowData* front = FindLocked(frontHandle);
            if (!front || !front->visible || front->minimized || front->destroying)
                continue;
            for (const Rect& part : ShapeOnScreenLocked(*front, front->bounds))
                Subtract(pieces, part);
        }
        // Visible child windows lie over their parent: it never paints over them.
        for (WindowHandle childHandle : window->children) {
            const WindowData* child = FindLocked(childHandle);
            if (!child || !child->visible || child->destroying)
                continue;
            for (const Rect& part : ShapeOnScreenLocked(*child, ScreenRectLocked(*child)))
                Subtract(pieces, part);
        }
        for (const Rect& piece : pieces) {
            for (int y = piece.top; y < piece.bottom; ++y) {
                // Goes from screen to client to surface coordinates: with screen.left 10 and dx
                // -40, a piece starting at 55 reads from column 5. Rows are fetched one by one
                // because surfaces store them bottom-up.
                const Pixel565* source = surface.Row(y - screen.top + dy) + (piece.left - screen.left + dx);
                std::copy(source, source + piece.Width(), frame.Row(y) + piece.left);
            }
            changed = changed.Union(piece);
        }
    }
    // Called even when the window is fully covered; the rectangle is then empty and the result
    // still true.
    FrameChanged(changed);
    return true;
}

}
