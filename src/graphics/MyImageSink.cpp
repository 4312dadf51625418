#include "graphics/MyImageSink.h"

#include "graphics/Image.h"

#include <algorithm>

namespace nimbrel {

namespace {

inline Pixel565 ArgbTo565(uint32_t p)
{
    return static_cast<Pixel565>((((p >> 16) & 0xFF) >> 3) << 11 | (((p >> 8) & 0xFF) >> 2) << 5 | ((p & 0xFF) >> 3));
}

}

MyImageSink::MyImageSink(Image& image)
    : m_image(image)
{
}

bool MyImageSink::BeginSink(const ImageInfo& source)
{
    Surface& surface = m_image.GetSurface();
    if (m_begun || !surface.IsValid() || source.width <= 0 || source.height <= 0)
        return false;
    const int width = surface.Width();
    const int height = surface.Height();
    m_source = source;
    if (source.hasAlpha)
        m_alpha.assign(static_cast<size_t>(surface.StridePixels()) * height, 255);

    // Nearest neighbour in 14.18 fixed point, 64-bit so that no size overflows the step.
    const int64_t columnStep = (int64_t(source.width) << 18) / width;
    m_columnMap.resize(static_cast<size_t>(width));
    for (int j = 0; j < width; ++j)
        m_columnMap[j] = static_cast<int>(std::min<int64_t>((int64_t(j) * columnStep) >> 18, source.width - 1));
    m_rowStep = (int64_t(source.height) << 18) / height;
    // Every image row takes one source row; a source row may feed several image rows (enlarging)
    // or none (shrinking). Image rows are consecutive for one source row, so the first one and
    // the row step give the rest.
    m_firstImageRow.assign(static_cast<size_t>(source.height), -1);
    for (int i = height - 1; i >= 0; --i) {
        int64_t row = std::min<int64_t>((int64_t(i) * m_rowStep) >> 18, source.height - 1);
        m_firstImageRow[row] = i;
    }
    m_rowDone.assign(static_cast<size_t>(height), 0);
    m_convertedRows = 0;
    m_begun = true;
    m_succeeded = false;
    return true;
}

void MyImageSink::ConvertRow(int sourceRow, const Rect& area, const uint32_t* row)
{
    Surface& surface = m_image.GetSurface();
    const int width = surface.Width();
    const int height = surface.Height();
    const int first = m_firstImageRow[sourceRow];
    if (first < 0)
        return;
    for (int i = first; i < height; ++i) {
        if (std::min<int64_t>((int64_t(i) * m_rowStep) >> 18, m_source.height - 1) != sourceRow)
            break;
        Pixel565* pixels = surface.Row(i);
        uint8_t* alpha = m_alpha.empty() ? nullptr : m_alpha.data() + static_cast<size_t>(height - 1 - i) * surface.StridePixels();
        // Only the columns this push covers; the others keep what an earlier push gave them.
        for (int j = 0; j < width; ++j) {
            int column = m_columnMap[j];
            if (column < area.left || column >= area.right)
                continue;
            uint32_t p = row[column - area.left];
            pixels[j] = ArgbTo565(p);
            if (alpha)
                alpha[j] = static_cast<uint8_t>(p >> 24);
        }
        if (!m_rowDone[i] && area.left <= 0 && area.right >= m_source.width) {
            m_rowDone[i] = 1;
            ++m_convertedRows;
        }
    }
}

bool MyImageSink::PushRows(const Rect& area, const uint32_t* argb, int stridePixels)
{
    // A rectangle wider than the rows handed over cannot be read safely: refuse it.
    if (!m_begun || !argb || area.IsEmpty() || int64_t(stridePixels) < int64_t(area.right) - area.left)
        return m_begun;
    // Rows and columns outside the picture are ignored; the image has all its rows once every
    // one was converted, and later pushes change nothing.
    Rect inside = area.Intersect({ 0, 0, m_source.width, m_source.height });
    if (!inside.IsEmpty() && m_convertedRows < m_image.GetSurface().Height()) {
        for (int y = inside.top; y < inside.bottom; ++y) {
            const uint32_t* row = argb + static_cast<ptrdiff_t>(y - area.top) * stridePixels + (inside.left - area.left);
            ConvertRow(y, inside, row);
        }
    }
    // After every buffer, whether or not it gave rows, so that shrinking decodes show progress too.
    if (m_convertedRows % 50 == 0) {
        if (Image::ProgressHandler progress = Image::DecodeProgressHandler())
            progress();
    }
    return true;
}

void MyImageSink::EndSink(bool success)
{
    Surface& surface = m_image.GetSurface();
    // A decode that left rows unconverted is a failure even when the decoder says otherwise.
    m_succeeded = success && m_begun && surface.IsValid() && m_convertedRows == surface.Height();
    if (m_succeeded && !m_alpha.empty() && surface.AddAlpha())
        std::copy(m_alpha.begin(), m_alpha.end(), surface.Alpha());
    m_alpha.clear();
    m_alpha.shrink_to_fit();
    m_columnMap.clear();
    m_firstImageRow.clear();
    m_rowDone.clear();
    m_begun = false;
}

}
