/*
 * Turns an errno value into text for people by searching a small table that pairs error numbers
 * with catalog phrases. A number in the table yields a translatable phrase; any other falls back
 * to the C library's wording.
 */
#include "base/reasons.h"

#include <cerrno>
#include <cstring>

namespace base {

Text systemError(int error) {
    static constexpr struct {
        int error;
        // Refers to the entry in kReasons itself; the Text made from it keeps that address, which
        // stays good for the whole run.
        const Phrase &phrase;
    } kSystem[] = {
        {ENOENT, reason("__SYSTEM_ENOENT__")},
        {EACCES, reason("__SYSTEM_EACCES__")},
        {EPERM, reason("__SYSTEM_EPERM__")},
        {EISDIR, reason("__SYSTEM_EISDIR__")},
        {ENOTDIR, reason("__SYSTEM_ENOTDIR__")},
        {ELOOP, reason("__SYSTEM_ELOOP__")},
        {ENAMETOOLONG, reason("__SYSTEM_ENAMETOOLONG__")},
        {ENOSPC, reason("__SYSTEM_ENOSPC__")},
        {EDQUOT, reason("__SYSTEM_EDQUOT__")},
        {EFBIG, reason("__SYSTEM_EFBIG__")},
        {EROFS, reason("__SYSTEM_EROFS__")},
        {EIO, reason("__SYSTEM_EIO__")},
        {EEXIST, reason("__SYSTEM_EEXIST__")},
        {ENOTEMPTY, reason("__SYSTEM_ENOTEMPTY__")},
        {EBUSY, reason("__SYSTEM_EBUSY__")},
        {ETXTBSY, reason("__SYSTEM_ETXTBSY__")},
        {EMFILE, reason("__SYSTEM_EMFILE__")},
        {ENFILE, reason("__SYSTEM_ENFILE__")},
        {ENOMEM, reason("__SYSTEM_ENOMEM__")},
        {EXDEV, reason("__SYSTEM_EXDEV__")},
        {ENXIO, reason("__SYSTEM_ENXIO__")},
        {ENODEV, reason("__SYSTEM_ENODEV__")},
        {ESTALE, reason("__SYSTEM_ESTALE__")},
        {EOVERFLOW, reason("__SYSTEM_EOVERFLOW__")},
        {EINVAL, reason("__SYSTEM_EINVAL__")},
    };
    for (const auto &known : kSystem)
        if (known.error == error) return Text(known.phrase);
    // Text copies these words into its own string, so a later strerror call cannot change them.
    return Text(std::strerror(error));
}

} // namespace base
