#pragma once

#include <algorithm>
#include <cstdint>

namespace nimbrel {

struct Point {
    int x { 0 };
    int y { 0 };
    bool operator==(const Point&) const = default;
};

struct Size {
    int width { 0 };
    int height { 0 };
    bool operator==(const Size&) const = default;
};

// A rectangle as the phone counts it: left and top inside, right and bottom
// one past the last pixel. Empty when it has no width or no height.
struct Rect {
    int left { 0 };
    int top { 0 };
    int right { 0 };
    int bottom { 0 };

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    constexpr Rect Offset(int dx, int dy) const { return { left + dx, top + dy, right + dx, bottom + dy }; }
    constexpr Rect Inflate(int dx, int dy) const { return { left - dx, top - dy, right + dx, bottom + dy }; }

    // The common part of two rectangles; an empty rectangle (all zero) when they do not overlap.
    constexpr Rect Intersect(const Rect& other) const
    {
        Rect r { std::max(left, other.left), std::max(top, other.top), std::min(right, other.right), std::min(bottom, other.bottom) };
        return r.IsEmpty() ? Rect {} : r;
    }

    // The smallest rectangle holding both; an empty side does not count.
    constexpr Rect Union(const Rect& other) const
    {
        if (IsEmpty())
            return other.IsEmpty() ? Rect {} : other;
        if (other.IsEmpty())
            return *this;
        return { std::min(left, other.left), std::min(top, other.top), std::max(right, other.right), std::max(bottom, other.bottom) };
    }

    bool operator==(const Rect&) const = default;
};

}
