#include "cli/log_capture.h"

#include "base/log.h"

#include <cstdio>

namespace cli {

namespace {
// A long batch run must not grow without bound; the lines that matter are recent.
constexpr size_t kKeptLines = 256;
} // namespace

LogCapture &LogCapture::instance() {
    static LogCapture capture;
    return capture;
}

void LogCapture::install() {
    base::setLogSink([this](std::string_view line) { add(std::string(line)); });
}

void LogCapture::setVerbose(bool verbose) {
    std::lock_guard lock(_mutex);
    _verbose = verbose;
}

bool LogCapture::verbose() const {
    std::lock_guard lock(_mutex);
    return _verbose;
}

void LogCapture::add(std::string line) {
    std::lock_guard lock(_mutex);
    if (_verbose) std::fprintf(stderr, "%s\n", line.c_str());
    if (_lines.size() == kKeptLines) _lines.erase(_lines.begin());
    _lines.push_back(std::move(line));
}

std::string LogCapture::lastStartingWith(const std::string &prefix) const {
    std::lock_guard lock(_mutex);
    for (auto it = _lines.rbegin(); it != _lines.rend(); ++it)
        if (it->rfind(prefix, 0) == 0) return *it;
    return {};
}

} // namespace cli
