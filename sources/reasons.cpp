/*
 * Turns the ACM decoder's error codes into translatable phrases, for failures to open and to read
 * alike.
 */
#include "sources/reasons.h"

#include "acm/acm.h"

namespace sources {

base::Text decoderError(int code) {
    // Each case spells out its key because reason() is consteval: a key computed from code at run
    // time would not compile.
    switch (code) {
    case ACM_ERR_OTHER:
        return reason("__ACM_ERROR__");
    case ACM_ERR_OPEN:
        return reason("__ACM_CANNOT_OPEN__");
    case ACM_ERR_NOT_ACM:
        return reason("__ACM_NOT_ACM__");
    case ACM_ERR_READ:
        return reason("__ACM_READ_ERROR__");
    case ACM_ERR_BADFMT:
        return reason("__ACM_BAD_FORMAT__");
    case ACM_ERR_CORRUPT:
        return reason("__ACM_CORRUPT__");
    case ACM_ERR_UNEXPECTED_EOF:
        return reason("__ACM_UNEXPECTED_EOF__");
    case ACM_ERR_NOT_SEEKABLE:
        return reason("__ACM_NOT_SEEKABLE__");
    default:
        // 0 is no error, and no failure is made of it.
        return reason("__ACM_UNKNOWN_ERROR__");
    }
}

} // namespace sources
