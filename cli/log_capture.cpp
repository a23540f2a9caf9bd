/*
 * Acts as the process's log sink, dropping lines unless verbose is on; one mutex guards the flag
 * and keeps lines from different threads whole.
 */
#include "cli/log_capture.h"

#include "base/log.h"

#include <cstdio>

namespace cli {

LogCapture &LogCapture::instance() {
    static LogCapture capture;
    return capture;
}

void LogCapture::install() {
    base::setLogSink([this](std::string_view line) { add(line); });
}

void LogCapture::setVerbose(bool verbose) {
    std::lock_guard lock(_mutex);
    _verbose = verbose;
}

bool LogCapture::verbose() const {
    std::lock_guard lock(_mutex);
    return _verbose;
}

void LogCapture::add(std::string_view line) {
    std::lock_guard lock(_mutex);
    // A string_view need not end in a zero byte, so the length is passed along.
    if (_verbose) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

} // namespace cli
