#include "platform/imaging/JpegErrorTrap.h"

#include <jerror.h>

namespace nimbrel {

namespace {

bool IsDamageWarning(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

void OnError(j_common_ptr common) { std::longjmp(static_cast<JpegErrorTrap*>(common->client_data)->jump, 1); }

void OnMessage(j_common_ptr common, int level)
{
    // libjpeg pads damaged or missing data with grey and goes on; we would
    // rather show nothing than a picture half made up.
    if (level < 0 && IsDamageWarning(common->err->msg_code))
        OnError(common);
}

}

void JpegErrorTrap::Attach(jpeg_decompress_struct& cinfo)
{
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = &OnError;
    errors.emit_message = &OnMessage;
    cinfo.client_data = this;
}

}
