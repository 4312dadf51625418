#pragma once

#include "platform/drawing/Geometry.h"

#include <cstdint>

namespace nimbrel {

// What a decoder knows of a picture before it decodes the pixels.
struct ImageInfo {
    int width { 0 };
    int height { 0 };
    bool hasAlpha { false }; // the picture carries transparency worth keeping
};

// The receiving end of a decoder: the picture arrives as 32-bit ARGB rows
// (0xAARRGGBB in a native uint32_t: alpha bits 31..24, red 23..16, green 15..8,
// blue 7..0), at the size BeginSink announces; the sink does any scaling.
//
// A decoder calls BeginSink once, then PushRows any number of times (rows in any
// order, usually top-down, each call a rectangle of the picture), then EndSink once,
// also after a failure. A sink never trusts the rectangles: rows and columns outside
// the picture are ignored.
class ImageSink {
public:
    virtual ~ImageSink() = default;

    // The size of the rows that follow and whether they have alpha: the picture's
    // own size, or a smaller one when the decoder was told the wanted size (see
    // DecodedPicture::PushIntoSink). False refuses the picture: the decoder stops
    // and EndSink(false) follows.
    virtual bool BeginSink(const ImageInfo& source) = 0;
    // Rows area.top .. area.bottom - 1, columns area.left .. area.right - 1 of the picture;
    // a row counts as decoded once it has been pushed across the picture's full width;
    // row r of the area starts at argb + r * stridePixels. False stops the decoder.
    virtual bool PushRows(const Rect& area, const uint32_t* argb, int stridePixels) = 0;
    // success is true only when every row of the picture was decoded and pushed.
    virtual void EndSink(bool success) = 0;
};

// A picture that can be decoded into a sink: what a decoder hands the system after it
// has read the picture's header. The picture's pixels exist only in the sink.
class DecodedPicture {
public:
    virtual ~DecodedPicture() = default;

    virtual ImageInfo Info() const = 0;
    // Decodes the whole picture into the sink (BeginSink, PushRows, EndSink). False when the
    // decode failed or the sink refused it; EndSink(false) has then been called.
    // wanted is the size the sink will scale to (empty: the picture's own). A decoder may
    // then deliver rows of a smaller size on its own (a JPEG at 1/8 to 8/8 of its size,
    // a picture it must hold whole at the wanted size), never smaller than the wanted
    // size (or the picture's own where that is smaller) and never beyond the caps
    // for anything it holds.
    virtual bool PushIntoSink(ImageSink& sink, Size wanted) = 0;
};

}
