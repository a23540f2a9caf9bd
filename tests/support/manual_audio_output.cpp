/*
 * Stands in for an audio device: it keeps the render callback given at open and runs it on the
 * caller's thread at each pull, leaving the samples in two buffers for inspection.
 */
#include "tests/support/manual_audio_output.h"

#include <stdexcept>

namespace support {

int32_t ManualAudioOutput::open(double rate, playback::RenderCallback callback, void *context) {
    // A nonzero status set at construction makes opening fail before the callback is stored, so
    // isOpen() stays false.
    if (_openStatus != 0) return _openStatus;
    _rate = rate;
    _callback = callback;
    _context = context;
    _left.assign(_maxFrames, 0.0f);
    _right.assign(_maxFrames, 0.0f);
    return 0;
}

int32_t ManualAudioOutput::start() {
    _started = true;
    return 0;
}

int32_t ManualAudioOutput::stop() {
    _started = false;
    return 0;
}

void ManualAudioOutput::close() {
    _started = false;
    _callback = nullptr;
    _context = nullptr;
}

void ManualAudioOutput::pull(uint32_t frames) {
    if (!_callback) throw std::logic_error("pull from an output that is not open");
    if (frames > _maxFrames) throw std::out_of_range("pull larger than the output's largest");
    _left.assign(frames, 0.5f); // what the callback must overwrite
    _right.assign(frames, 0.5f);
    _callback(_context, frames, _left.data(), _right.data());
}

} // namespace support
