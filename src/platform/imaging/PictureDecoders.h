#pragma once

// The format decoders behind Picture; not for use outside the imaging service.

#include "platform/imaging/Imaging.h"

#include <functional>

namespace nimbrel::decoders {

// Receives one decoded row (y counted from the top, info.width ARGB pixels); false stops the decode.
using RowReceiver = std::function<bool(int y, const uint32_t* argb)>;

// Each reads only the header (info) or decodes every row in order, top first.
// Both return false for damaged data or sizes beyond the caps, and never read
// outside the bytes given.
bool ReadPngInfo(const uint8_t* data, size_t size, PictureInfo& info);
bool DecodePng(const uint8_t* data, size_t size, const RowReceiver& receive);

bool ReadGifInfo(const uint8_t* data, size_t size, PictureInfo& info);
bool DecodeGif(const uint8_t* data, size_t size, const RowReceiver& receive);

bool ReadBmpInfo(const uint8_t* data, size_t size, PictureInfo& info);
bool DecodeBmp(const uint8_t* data, size_t size, const RowReceiver& receive);

bool ReadJpegInfo(const uint8_t* data, size_t size, PictureInfo& info);
bool DecodeJpeg(const uint8_t* data, size_t size, const RowReceiver& receive);

}
