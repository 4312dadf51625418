#pragma once

#include <algorithm>
#include <cstdint>

namespace nimbrel {

// A 64-bit coordinate result pinned to the int range, for sums and differences of
// coordinates that may lie anywhere an outside rectangle puts them.
constexpr int SaturateToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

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
// Coordinates may be anything an outside caller gives, so sizes and moves are
// computed in 64 bits and pinned to the int range rather than wrapped.
struct Rect {
    int left { 0 };
    int top { 0 };
    int right { 0 };
    int bottom { 0 };

    // Negative for an inverted rectangle; INT32_MAX for one wider than an int can count.
    constexpr int Width() const { return SaturateToInt(int64_t(right) - left); }
    constexpr int Height() const { return SaturateToInt(int64_t(bottom) - top); }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    constexpr Rect Offset(int dx, int dy) const
    {
        return { SaturateToInt(int64_t(left) + dx), SaturateToInt(int64_t(top) + dy), SaturateToInt(int64_t(right) + dx),
                 SaturateToInt(int64_t(bottom) + dy) };
    }
    constexpr Rect Inflate(int dx, int dy) const
    {
        return { SaturateToInt(int64_t(left) - dx), SaturateToInt(int64_t(top) - dy), SaturateToInt(int64_t(right) + dx),
                 SaturateToInt(int64_t(bottom) + dy) };
    }
    // A rectangle from its top-left corner and size, pinned where the far edge would pass the int range.
    static constexpr Rect FromCorner(int left, int top, int width, int height)
    {
        return { left, top, SaturateToInt(int64_t(left) + width), SaturateToInt(int64_t(top) + height) };
    }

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
