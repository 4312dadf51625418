#pragma once

// libjpeg error handling shared by every JPEG reader: errors, and warnings
// that mean the data is damaged, jump back to the reader instead of ending the
// process or padding the picture with grey.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace nimbrel {

struct JpegErrorTrap {
    jpeg_error_mgr errors {};
    std::jmp_buf jump {};

    // Routes `cinfo`'s errors here; the caller sets its jump point with
    // setjmp(jump) in its own frame before calling into libjpeg.
    void Attach(jpeg_decompress_struct& cinfo);
};

}
