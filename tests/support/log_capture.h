#pragma once

// The log lines written while a capture lives, from any thread (the audio and loader threads log
// too). One capture at a time: it is the process's log sink.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace support {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    // The lines so far, in order.
    std::vector<std::string> lines() const;
    // How many lines contain text; how many are exactly text.
    size_t count(const std::string &text) const;
    size_t exact(const std::string &text) const;

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

} // namespace support
