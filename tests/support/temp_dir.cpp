/*
 * Gives a test its own directory under the system's temporary path, made by the constructor and
 * removed by the destructor. The writers and fifo resolve names below it, make missing parents and
 * throw on a failure they detect.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skald-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own buffer, and
    // path_ is taken afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string &relative, const std::vector<uint8_t> &bytes) const {
    auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + full.string());
    return full.string();
}

std::string TempDir::write(const std::string &relative, const std::string &text) const {
    return write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string TempDir::fifo(const std::string &relative) const {
    auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    if (::mkfifo(full.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + full.string());
    return full.string();
}

} // namespace support
