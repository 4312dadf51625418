#pragma once

// What every JPEG reader asks of libjpeg: how much working memory it may take,
// and the scale it decodes at.

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace nimbrel {

// A progressive JPEG keeps every coefficient of the picture until its last scan
// (about 3 bytes a pixel): libjpeg may use this much, so a small file claiming a
// huge progressive picture fails cleanly instead of taking gigabytes. Sequential
// pictures need only a few rows and never come near it.
constexpr size_t MaxJpegWorkingBytes = size_t { 256 } << 20;

// Applies MaxJpegWorkingBytes; call right after jpeg_create_decompress.
void LimitJpegMemory(jpeg_decompress_struct& cinfo);

// libjpeg reduces while it decodes, at n/8 of the size for n from 1 to 8, for
// far less work than decoding every pixel: sets the smallest scale that still
// gives at least wantedWidth by wantedHeight (the picture's own size where that
// is smaller). No wanted size (0): full size. Call after jpeg_read_header; it
// may raise libjpeg errors, so the caller's error trap must be set.
void ChooseJpegScale(jpeg_decompress_struct& cinfo, int wantedWidth, int wantedHeight);

}
