#pragma once

// Writing a file through a temporary one beside it, so that the target is replaced only once the
// new content is complete, and a failure keeps the old file. A path that is a symbolic link is
// written through: the file it names is replaced, the link stays.

#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace playback {

// The file a write to path replaces: path itself, or, when it is a symbolic link, the file the
// link names in the end, whether that exists yet or not.
base::Result<std::string> writeTarget(const std::string &path);

// A new file beside the target, named after it: with the target's permissions when it is a file
// already, else the usual 0666 less the umask.
// -1 with errno set when none can be made.
int createBeside(const std::filesystem::path &target, std::string &tempPath);

// Writes bytes to path through such a file.
base::Status replaceFile(const std::string &path, std::span<const uint8_t> bytes);

} // namespace playback
