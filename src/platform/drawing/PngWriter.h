#pragma once

#include "platform/drawing/Surface.h"

#include <string>

namespace nimbrel {

// Writes the surface as a PNG file (8 bits a channel; RGBA when it has an alpha layer,
// else RGB). path is a file-system path. False when the surface is empty or the file
// cannot be written; a failed write leaves no partial file behind.
bool SavePng(const Surface& surface, const std::string& path);

}
