#pragma once

#include "platform/imaging/ByteStream.h"

#include <memory>

namespace nimbrel {

class Image;

// The size of a stream: seek to its end, take the low 32 bits of that
// position, seek back to the start. ResultFail for a missing stream or output.
HResult GetStreamSize(ByteStream* stream, uint32_t* size);

// A picture held in a stream (a contact's photo) as an image scaled to fit
// maximumWidth by maximumHeight keeping its aspect (enlarged when smaller).
// The image is null on any failure, which is returned.
HResult LoadThumbnailFromStream(ByteStream* stream, std::unique_ptr<Image>* image, int maximumWidth, int maximumHeight);

}
