/*
 * Formats a message completely, then hands it as one line to the sink or standard error under a
 * mutex, so lines from several threads do not mix.
 */
#include "base/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace base {
namespace {

std::mutex &sinkMutex() {
    static std::mutex m;
    return m;
}

LogSink &sink() {
    static LogSink s;
    return s;
}

} // namespace

void log(const char *format, ...) {
    char stackBuffer[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args; a message of 512 bytes or more needs a second pass.
    va_copy(again, args);
    int n = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
    va_end(args);
    std::string line;
    if (n >= 0 && static_cast<size_t>(n) < sizeof stackBuffer) {
        line.assign(stackBuffer, static_cast<size_t>(n));
    } else if (n >= 0) {
        line.resize(static_cast<size_t>(n));
        std::vsnprintf(line.data(), line.size() + 1, format, again);
    }
    va_end(again);

    // Held while the sink runs, so a sink must not call log or setLogSink.
    std::lock_guard lock(sinkMutex());
    if (sink()) {
        sink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void setLogSink(LogSink s) {
    std::lock_guard lock(sinkMutex());
    sink() = std::move(s);
}

} // namespace base
