#pragma once

// Writing a file through a temporary one beside it, so that the target is replaced only once the
// new content is complete, and a failure keeps the old file. A path that is a symbolic link is
// written through: the file it names is replaced, the link stays.
//
// No temporary file outlives its writer: a failure removes it, so does a termination signal in a
// program that calls removeTemporaryFiles from its handler, and one left by a process that no
// longer exists (killed outright) goes when the next one is made beside the same target.

#include "base/result.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace playback {

// The file a write to path replaces: path itself, or, when it is a symbolic link, the file the
// link names in the end, whether that exists yet or not.
base::Result<std::string> writeTarget(const std::string &path);

// A new file beside a target, named after it and this process (".NAME.part-PID-N"), open for
// writing. It is removed when the object goes, unless it took the target's place.
class TemporaryFile {
public:
    // With the target's permissions when it is a file already, else the usual 0666 less the
    // umask. First removes what processes that no longer exist left beside the target. Fails with
    // the system's reason (errno stays as the failing call set it).
    static base::Result<TemporaryFile> beside(const std::filesystem::path &target);

    TemporaryFile(TemporaryFile &&other) noexcept;
    TemporaryFile &operator=(TemporaryFile &&) = delete;
    ~TemporaryFile();

    int fd() const { return _fd; }
    const std::string &path() const { return _path; }

    // Closes the descriptor once; false (errno set) when the system reports a failed write.
    bool close();
    // Moves the file into the target's place; false (errno set) when it cannot.
    bool replace(const std::filesystem::path &target);

private:
    TemporaryFile() = default;
    void unlist();

    int _fd = -1;
    std::string _path;
    // Where the name is listed for removeTemporaryFiles, while it is.
    std::atomic<const char *> *_slot = nullptr;
    std::unique_ptr<char[]> _listedName;
};

// Removes every temporary file of this process that has not yet taken its target's place. Only
// async-signal-safe calls: meant for a termination signal's handler, before the process ends.
void removeTemporaryFiles() noexcept;

// A file being written beside the one it replaces, in pieces: commit() puts it in the target's
// place; gone uncommitted, it is removed and the target stays as it was.
class Replacement {
public:
    // Fails when the temporary file beside the target cannot be made.
    static base::Result<Replacement> create(const std::string &path);

    base::Status write(std::span<const uint8_t> bytes);
    base::Status commit();

private:
    Replacement(std::string path, std::string target, TemporaryFile file)
        : _path(std::move(path)), _target(std::move(target)), _file(std::move(file)) {}

    std::string _path, _target;
    TemporaryFile _file;
};

// Writes bytes to path through a temporary file.
base::Status replaceFile(const std::string &path, std::span<const uint8_t> bytes);

} // namespace playback
