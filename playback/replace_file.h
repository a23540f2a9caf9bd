#pragma once

// Writing a file through a temporary one beside it, so that the target is replaced only once the
// new content is complete, and a failure keeps the old file.

#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace playback {

// A new file beside the target, named after it; created with the usual 0666 less the umask.
// -1 with errno set when none can be made.
int createBeside(const std::filesystem::path &target, std::string &tempPath);

// Writes bytes to path through such a file.
base::Status replaceFile(const std::string &path, std::span<const uint8_t> bytes);

} // namespace playback
