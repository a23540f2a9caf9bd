/*
 * Collects log lines by installing itself as the log sink from construction to destruction; one
 * mutex guards the list between logging threads and the querying test.
 */
#include "tests/support/log_capture.h"

#include "base/log.h"

namespace support {

LogCapture::LogCapture() {
    base::setLogSink([this](std::string_view line) {
        std::lock_guard lock(_mutex);
        _lines.emplace_back(line);
    });
}

LogCapture::~LogCapture() {
    // The sink holds this object's address, so it must go before the members do.
    base::setLogSink({});
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
}

// Counts lines, not occurrences; an empty text matches every line.
size_t LogCapture::count(const std::string &text) const {
    std::lock_guard lock(_mutex);
    size_t n = 0;
    for (const std::string &line : _lines) n += line.find(text) != std::string::npos;
    return n;
}

size_t LogCapture::exact(const std::string &text) const {
    std::lock_guard lock(_mutex);
    size_t n = 0;
    for (const std::string &line : _lines) n += line == text;
    return n;
}

} // namespace support
