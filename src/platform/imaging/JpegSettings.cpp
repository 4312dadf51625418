/*
 * Sets two libjpeg options through cinfo: the memory limit and the decode scale, found by trying
 * eighths upward until the output covers the wanted size.
 */
#include "platform/imaging/JpegSettings.h"

#include <algorithm>

namespace nimbrel {

void LimitJpegMemory(jpeg_decompress_struct& cinfo)
{
    cinfo.mem->max_memory_to_use = static_cast<long>(MaxJpegWorkingBytes);
}

void ChooseJpegScale(jpeg_decompress_struct& cinfo, int wantedWidth, int wantedHeight)
{
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    if (wantedWidth <= 0 || wantedHeight <= 0)
        return;
    const JDIMENSION needWidth = std::min<JDIMENSION>(static_cast<JDIMENSION>(wantedWidth), cinfo.image_width);
    const JDIMENSION needHeight = std::min<JDIMENSION>(static_cast<JDIMENSION>(wantedHeight), cinfo.image_height);
    // For 900 by 600 from 4000 by 3000, 1/8 gives 500 by 375, too small; 2/8 gives 1000 by 750 and
    // is kept.
    for (unsigned eighths = 1; eighths < 8; ++eighths) {
        cinfo.scale_num = eighths;
        cinfo.scale_denom = 8;
        jpeg_calc_output_dimensions(&cinfo);
        if (cinfo.output_width >= needWidth && cinfo.output_height >= needHeight)
            return;
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
}

}
