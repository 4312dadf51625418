#pragma once

#include "platform/drawing/Geometry.h"

#include <cstdint>
#include <memory>

namespace nimbrel {

// One RGB565 pixel: red in bits 15-11, green 10-5, blue 4-0.
using Pixel565 = uint16_t;

constexpr Pixel565 Rgb565(int red, int green, int blue)
{
    return static_cast<Pixel565>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | ((blue & 0xF8) >> 3));
}

// A 0x00BBGGRR colour (the phone's COLORREF) to RGB565.
constexpr Pixel565 ColorRefTo565(uint32_t color)
{
    return Rgb565(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// 16-bit pixels laid out as every picture and back buffer of the system:
// rows bottom-up (the first row in memory is the bottom row), a row stride of
// the width times 2 bytes rounded up to a multiple of 4, and an optional 8-bit
// alpha layer (0 transparent, 255 opaque) in the same row order whose stride in
// bytes equals the pixel stride in pixels.
class Surface {
public:
    Surface() = default;
    // Owns fresh, zeroed pixels; an empty surface when the size is not positive
    // or too large to allocate.
    Surface(int width, int height, bool withAlpha = false);
    // Like the constructor, but the memory is not cleared: for callers that fill every byte at once.
    static Surface Uninitialised(int width, int height, bool withAlpha = false);
    // Uses pixels (and alpha) owned by someone else, laid out as above.
    static Surface Borrow(Pixel565* pixels, uint8_t* alpha, int width, int height);

    Surface(Surface&&) noexcept;
    Surface& operator=(Surface&&) noexcept;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface();

    bool IsValid() const { return m_pixels != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Size Dimensions() const { return { m_width, m_height }; }
    Rect Bounds() const { return { 0, 0, m_width, m_height }; }
    // Row stride in pixels (the width rounded up to an even number).
    int StridePixels() const { return m_stride; }
    static int StrideFor(int width) { return (width + 1) & ~1; }

    // The memory as laid out (bottom row first).
    Pixel565* Pixels() { return m_pixels; }
    const Pixel565* Pixels() const { return m_pixels; }
    uint8_t* Alpha() { return m_alpha; }
    const uint8_t* Alpha() const { return m_alpha; }
    bool HasAlpha() const { return m_alpha != nullptr; }
    // Adds a fully opaque alpha layer when there is none; false when it cannot be allocated.
    bool AddAlpha();

    // Row y counted from the top of the picture.
    Pixel565* Row(int y) { return m_pixels + static_cast<ptrdiff_t>(m_height - 1 - y) * m_stride; }
    const Pixel565* Row(int y) const { return m_pixels + static_cast<ptrdiff_t>(m_height - 1 - y) * m_stride; }
    uint8_t* AlphaRow(int y) { return m_alpha + static_cast<ptrdiff_t>(m_height - 1 - y) * m_stride; }
    const uint8_t* AlphaRow(int y) const { return m_alpha + static_cast<ptrdiff_t>(m_height - 1 - y) * m_stride; }

    Pixel565 PixelAt(int x, int y) const { return Row(y)[x]; }
    void SetPixel(int x, int y, Pixel565 value) { Row(y)[x] = value; }

    size_t PixelBytes() const { return static_cast<size_t>(m_stride) * m_height * 2; }

private:
    void Release();

    int m_width { 0 };
    int m_height { 0 };
    int m_stride { 0 };
    Pixel565* m_pixels { nullptr };
    uint8_t* m_alpha { nullptr };
    bool m_owned { false };
};

}
