#pragma once

#include "platform/imaging/ImageSink.h"

#include <cstdint>
#include <vector>

namespace nimbrel {

class Image;

// Turns a decoder's ARGB rows into an Image's RGB565 pixels (and alpha layer when the
// picture has alpha), scaling to the image's size by nearest neighbour while it decodes
// so a large picture never exists at full size. Every row lands by its own position:
// rows outside the picture, repeated rows and rows beyond the image's height are ignored.
class MyImageSink final : public ImageSink {
public:
    // The image must have pixels (Image::Render makes them first).
    explicit MyImageSink(Image& image);

    bool BeginSink(const ImageInfo& source) override;
    bool PushRows(const Rect& area, const uint32_t* argb, int stridePixels) override;
    void EndSink(bool success) override;

    // Image rows written so far.
    int ConvertedRows() const { return m_convertedRows; }
    bool Succeeded() const { return m_succeeded; }

private:
    void ConvertRow(int sourceRow, const Rect& area, const uint32_t* row);

    Image& m_image;
    ImageInfo m_source {};
    std::vector<uint8_t> m_alpha;     // built while decoding, handed over on success
    std::vector<int> m_columnMap;     // source column for every image column
    std::vector<int> m_firstImageRow; // for every source row, its first image row (-1 when unused)
    std::vector<uint8_t> m_rowDone;   // image rows already written
    int64_t m_rowStep { 0 };          // 14.18 fixed point
    int m_convertedRows { 0 };
    bool m_begun { false };
    bool m_succeeded { false };
};

}
