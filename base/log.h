#pragma once

#include <functional>
#include <string_view>

namespace base {

// One line per event; printf-style format. Goes to standard error unless a sink is set.
void log(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Replaces where log lines go (tests capture them); an empty function restores standard error.
using LogSink = std::function<void(std::string_view line)>;
void setLogSink(LogSink sink);

} // namespace base
