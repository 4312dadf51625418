#pragma once

// The format decoders behind Picture; not for use outside the imaging service.

#include "platform/imaging/Imaging.h"

#include <functional>
#include <vector>

namespace nimbrel::decoders {

// Where a decoder delivers: first the size of the rows (the picture's own, or a
// smaller one as DecodedPicture::PushIntoSink allows), then every row in order,
// top first (y counted from the top, width ARGB pixels). False from either stops the decode.
struct RowReceiver {
    std::function<bool(int width, int height)> begin;
    std::function<bool(int y, const uint32_t* argb)> row;
};

// Each reads only the header (info) or decodes every row in order, top first,
// reduced toward the wanted size (empty: the picture's own size) where it can.
// Both return false for damaged data or sizes beyond the caps, and never read
// outside the bytes given.
bool ReadPngInfo(const uint8_t* data, size_t size, PictureInfo& info);
bool DecodePng(const uint8_t* data, size_t size, Size wanted, const RowReceiver& receive);

bool ReadGifInfo(const uint8_t* data, size_t size, PictureInfo& info);
bool DecodeGif(const uint8_t* data, size_t size, Size wanted, const RowReceiver& receive);

bool ReadBmpInfo(const uint8_t* data, size_t size, PictureInfo& info);
bool DecodeBmp(const uint8_t* data, size_t size, Size wanted, const RowReceiver& receive);

bool ReadJpegInfo(const uint8_t* data, size_t size, PictureInfo& info);
bool DecodeJpeg(const uint8_t* data, size_t size, Size wanted, const RowReceiver& receive);

// The size at which a decoder that must hold a picture whole (interlaced rows)
// keeps it: the wanted size where that is smaller than the picture's own, and
// never beyond the allocation caps.
Size HeldSize(int width, int height, Size wanted);
// For each of `count` delivered positions, the nearest of `sourceCount` source positions.
std::vector<int> NearestSourcePositions(int sourceCount, int count);

}
