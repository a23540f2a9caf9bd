#pragma once

// Log lines of the audio thread. Written into a ring laid out before any audio thread runs, with
// no allocation, lock or system call; the main thread logs them when it delivers the
// notifications (playback/notifications.h). A line that finds the ring full is counted, and the
// count logged with the next lines that get through.

#include <cstddef>

namespace playback {

// Any thread; printf-style like base::log. A longer line is cut at kAudioLogLineLength bytes.
void logFromAudioThread(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline constexpr size_t kAudioLogLineLength = 191;

// Main thread: logs what was written since the last call, oldest first; returns how many.
size_t drainAudioLog();

} // namespace playback
