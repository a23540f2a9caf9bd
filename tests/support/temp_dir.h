#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace support {

// A private directory removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    // Writes a file below the directory (parents made as needed) and returns its full path.
    std::string write(const std::string &relative, const std::vector<uint8_t> &bytes) const;
    std::string write(const std::string &relative, const std::string &text) const;
    // A named pipe below the directory, with no writer: opening it for reading would block.
    std::string fifo(const std::string &relative) const;

private:
    std::filesystem::path path_;
};

} // namespace support
