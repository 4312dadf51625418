// Feeds arbitrary bytes straight to the BMP decoder, signature or not.
#include "PictureFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return nimbrel::FuzzPictureDecoder(data, size, &nimbrel::decoders::ReadBmpInfo, &nimbrel::decoders::DecodeBmp);
}
