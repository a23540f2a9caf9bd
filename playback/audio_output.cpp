#include "playback/audio_output.h"

#include "playback/sdl_audio_output.h"

#include <mutex>
#include <stdexcept>

namespace playback {

namespace {
std::mutex gFactoryMutex;
AudioOutputFactory gFactory;
} // namespace

void setAudioOutputFactory(AudioOutputFactory factory) {
    std::lock_guard lock(gFactoryMutex);
    gFactory = std::move(factory);
}

std::unique_ptr<AudioOutput> makeAudioOutput() {
    std::lock_guard lock(gFactoryMutex);
    if (gFactory) return gFactory();
    return std::make_unique<SDLAudioOutput>();
}

int32_t ManualAudioOutput::open(double rate, RenderCallback callback, void *context) {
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
    _left.assign(_maxFrames, 0.0f);
    _right.assign(_maxFrames, 0.0f);
    _left.resize(frames);
    _right.resize(frames);
    _callback(_context, frames, _left.data(), _right.data());
}

} // namespace playback
