/*
 * Keeps the callback given to open and runs it inside pull, on the caller's thread, into buffers
 * refilled just before. close forgets the callback but leaves the samples last rendered readable.
 */
#include "tests/support/manual_audio_output.h"

#include <stdexcept>

namespace support {

base::Status ManualAudioOutput::open(double rate, playback::RenderCallback callback,
                                     void *context) {
    // Returns before any member changes, so a failed open leaves isOpen() as it was.
    if (!_openFailure.empty()) return base::Failure(_openFailure);
    _rate = rate;
    _callback = callback;
    _context = context;
    _left.assign(_maxFrames, 0.0f);
    _right.assign(_maxFrames, 0.0f);
    return {};
}

base::Status ManualAudioOutput::start() {
    _started = true;
    return {};
}

void ManualAudioOutput::stop() {
    _started = false;
}

void ManualAudioOutput::close() {
    _started = false;
    _callback = nullptr;
    _context = nullptr;
}

void ManualAudioOutput::pull(uint32_t frames) {
    if (!_callback) throw std::logic_error("pull from an output that is not open");
    if (frames > _maxFrames) throw std::out_of_range("pull larger than the output's largest");
    // Resizes too, so that left() and right() hold exactly the frames of this pull.
    _left.assign(frames, 0.5f); // what the callback must overwrite
    _right.assign(frames, 0.5f);
    _callback(_context, frames, _left.data(), _right.data());
}

} // namespace support
