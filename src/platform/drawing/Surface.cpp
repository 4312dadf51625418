/*
 * Allocates, borrows, moves and frees the pixel and alpha memory of a picture. The allocating
 * paths set the fields only after every allocation has worked, so a failure leaves an empty
 * surface. m_owned speaks for both buffers at once: Release frees both or neither, and a move
 * hands the flag over with the pointers.
 */
#include "platform/drawing/Surface.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace nimbrel {

namespace {

// Larger surfaces than this are refused: no picture or back buffer of the system comes near it.
constexpr int64_t MaxPixels = 64ll * 1024 * 1024;

}

Surface::Surface(int width, int height, bool withAlpha)
{
    // The width is tested alone first, so that StrideFor cannot overflow on width + 1; the product
    // is then taken in 64 bits. Padding counts too: a width of 5 is charged as 6.
    if (width <= 0 || height <= 0 || width > MaxPixels || static_cast<int64_t>(StrideFor(width)) * height > MaxPixels)
        return;
    int stride = StrideFor(width);
    size_t count = static_cast<size_t>(stride) * static_cast<size_t>(height);
    auto* pixels = static_cast<Pixel565*>(std::calloc(count, sizeof(Pixel565)));
    if (!pixels)
        return;
    uint8_t* alpha = nullptr;
    if (withAlpha) {
        // One byte per pixel of the stride. Zeroed alpha means the new picture starts fully
        // transparent.
        alpha = static_cast<uint8_t*>(std::calloc(count, 1));
        if (!alpha) {
            std::free(pixels);
            return;
        }
    }
    m_width = width;
    m_height = height;
    m_stride = stride;
    m_pixels = pixels;
    m_alpha = alpha;
    m_owned = true;
}

Surface Surface::Uninitialised(int width, int height, bool withAlpha)
{
    Surface surface;
    if (width <= 0 || height <= 0 || width > MaxPixels || static_cast<int64_t>(StrideFor(width)) * height > MaxPixels)
        return surface;
    int stride = StrideFor(width);
    size_t count = static_cast<size_t>(stride) * static_cast<size_t>(height);
    // The contents are indeterminate until written, including the padding pixel that ends each row
    // of odd width.
    auto* pixels = static_cast<Pixel565*>(std::malloc(count * sizeof(Pixel565)));
    if (!pixels)
        return surface;
    uint8_t* alpha = nullptr;
    if (withAlpha) {
        alpha = static_cast<uint8_t*>(std::malloc(count));
        if (!alpha) {
            std::free(pixels);
            return surface;
        }
    }
    surface.m_width = width;
    surface.m_height = height;
    surface.m_stride = stride;
    surface.m_pixels = pixels;
    surface.m_alpha = alpha;
    surface.m_owned = true;
    return surface;
}

Surface Surface::Borrow(Pixel565* pixels, uint8_t* alpha, int width, int height)
{
    Surface surface;
    // No size limit applies here. The memory must hold StrideFor(width) * height pixels and
    // outlive the surface; alpha may be null.
    if (!pixels || width <= 0 || height <= 0)
        return surface;
    surface.m_width = width;
    surface.m_height = height;
    surface.m_stride = StrideFor(width);
    surface.m_pixels = pixels;
    surface.m_alpha = alpha;
    surface.m_owned = false;
    return surface;
}

Surface::Surface(Surface&& other) noexcept
{
    *this = std::move(other);
}

Surface& Surface::operator=(Surface&& other) noexcept
{
    // Without this test a self-move would free the picture and then take over its own nulls.
    if (this != &other) {
        Release();
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_stride = std::exchange(other.m_stride, 0);
        m_pixels = std::exchange(other.m_pixels, nullptr);
        m_alpha = std::exchange(other.m_alpha, nullptr);
        m_owned = std::exchange(other.m_owned, false);
    }
    return *this;
}

Surface::~Surface()
{
    Release();
}

bool Surface::AddAlpha()
{
    if (m_alpha)
        return true;
    // A borrowed surface is refused because Release would not free a layer allocated for it.
    if (!m_pixels || !m_owned)
        return false;
    size_t count = static_cast<size_t>(m_stride) * static_cast<size_t>(m_height);
    m_alpha = static_cast<uint8_t*>(std::malloc(count));
    if (!m_alpha)
        return false;
    std::memset(m_alpha, 255, count);
    return true;
}

void Surface::Release()
{
    // free accepts null, so a missing alpha layer needs no test.
    if (m_owned) {
        std::free(m_pixels);
        std::free(m_alpha);
    }
    m_pixels = nullptr;
    m_alpha = nullptr;
    m_width = m_height = m_stride = 0;
    m_owned = false;
}

}
