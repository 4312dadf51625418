#pragma once

// The scale every JPEG reader asks libjpeg to decode at.

#include <cstdio>

#include <jpeglib.h>

namespace nimbrel {

// libjpeg reduces while it decodes, at n/8 of the size for n from 1 to 8, for
// far less work than decoding every pixel: sets the smallest scale that still
// gives at least wantedWidth by wantedHeight (the picture's own size where that
// is smaller). No wanted size (0): full size. Call after jpeg_read_header; it
// may raise libjpeg errors, so the caller's error trap must be set.
void ChooseJpegScale(jpeg_decompress_struct& cinfo, int wantedWidth, int wantedHeight);

}
