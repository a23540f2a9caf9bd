#pragma once

// Reading files named by the user. A path is bytes, passed to the system as it is. What is not a
// regular file (a folder, a named pipe, a device, a socket) is refused before anything opens it
// in a way that could block: a pipe without a writer, or a terminal, would hold the program for
// ever.

#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace base {

// Whether the path names a regular file that can be opened for reading; else the reason
// ("No such file or directory", "Is a directory", "a named pipe, not a regular file", ...).
Status checkReadableFile(const std::string &path);

// Fails only for a path that names something other than a regular file: what an open could block
// on. A path that names nothing, or cannot be looked at, passes; opening it fails at once.
Status refuseNonRegularFile(const std::string &path);

// A leading "~" (alone or before a "/") stands for the user's home folder, as in a shell.
std::string expandTilde(const std::string &path);

// The file's first limit bytes (all of it by default), or why it cannot be read. The file is read
// at the size it has when it opens, in one buffer of that size.
Result<std::vector<uint8_t>> readFile(const std::string &path,
                                      size_t limit = std::numeric_limits<size_t>::max());

// Pieces of one file, read in one opening of it: up to length bytes from offset, fewer where the
// file ends. visit(i, bytes) is given piece i once it is read, its bytes only while it runs.
struct FilePiece {
    uint64_t offset = 0;
    size_t length = 0;
};
Status readPieces(const std::string &path, std::span<const FilePiece> pieces,
                  const std::function<void(size_t, std::span<const uint8_t>)> &visit);

} // namespace base
