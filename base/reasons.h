#pragma once

// The reasons base gives, as phrases of the string tables (base/text.h).

#include "base/text.h"

#include <string_view>

namespace base {

inline constexpr Phrase kReasons[] = {
    // The system's own reasons, in the words strerror gives them.
    {"__SYSTEM_ENOENT__", "No such file or directory"},
    {"__SYSTEM_EACCES__", "Permission denied"},
    {"__SYSTEM_EPERM__", "Operation not permitted"},
    {"__SYSTEM_EISDIR__", "Is a directory"},
    {"__SYSTEM_ENOTDIR__", "Not a directory"},
    {"__SYSTEM_ELOOP__", "Too many levels of symbolic links"},
    {"__SYSTEM_ENAMETOOLONG__", "File name too long"},
    {"__SYSTEM_ENOSPC__", "No space left on device"},
    {"__SYSTEM_EDQUOT__", "Disk quota exceeded"},
    {"__SYSTEM_EFBIG__", "File too large"},
    {"__SYSTEM_EROFS__", "Read-only file system"},
    {"__SYSTEM_EIO__", "Input/output error"},
    {"__SYSTEM_EEXIST__", "File exists"},
    {"__SYSTEM_ENOTEMPTY__", "Directory not empty"},
    {"__SYSTEM_EBUSY__", "Device or resource busy"},
    {"__SYSTEM_ETXTBSY__", "Text file busy"},
    {"__SYSTEM_EMFILE__", "Too many open files"},
    {"__SYSTEM_ENFILE__", "Too many open files in system"},
    {"__SYSTEM_ENOMEM__", "Cannot allocate memory"},
    {"__SYSTEM_EXDEV__", "Invalid cross-device link"},
    {"__SYSTEM_ENXIO__", "No such device or address"},
    {"__SYSTEM_ENODEV__", "No such device"},
    {"__SYSTEM_ESTALE__", "Stale file handle"},
    {"__SYSTEM_EOVERFLOW__", "Value too large for defined data type"},
    {"__SYSTEM_EINVAL__", "Invalid argument"},
    // Files that are no regular files.
    {"__NAMED_PIPE__", "a named pipe, not a regular file"},
    {"__SOCKET__", "a socket, not a regular file"},
    {"__DEVICE__", "a device, not a regular file"},
    {"__NOT_REGULAR_FILE__", "not a regular file"},
};

consteval const Phrase &reason(std::string_view key) {
    return phrase(kReasons, key);
}

// The system's reason for an errno value: a phrase where the catalog has one, else strerror's
// words.
Text systemError(int error);

} // namespace base
