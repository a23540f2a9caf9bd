/*
 * Turns a zlib status code into the matching phrase of the reason table.
 */
#include "archives/reasons.h"

#include <zlib.h>

namespace archives {

base::Text zlibError(int status) {
    switch (status) {
    case Z_ERRNO:
        return reason("__ZLIB_ERRNO__");
    case Z_STREAM_ERROR:
        return reason("__ZLIB_STREAM_ERROR__");
    case Z_DATA_ERROR:
        return reason("__ZLIB_DATA_ERROR__");
    case Z_MEM_ERROR:
        return reason("__ZLIB_MEM_ERROR__");
    case Z_BUF_ERROR:
        return reason("__ZLIB_BUF_ERROR__");
    case Z_VERSION_ERROR:
        return reason("__ZLIB_VERSION_ERROR__");
    case Z_NEED_DICT:
        return reason("__ZLIB_NEED_DICT__");
    // Other codes, such as Z_STREAM_END, have no phrase in the table and take zlib's own text.
    default:
        return zError(status);
    }
}

} // namespace archives
