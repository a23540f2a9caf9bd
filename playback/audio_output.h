#pragma once

// Where the process's sound goes: a device that, once open, repeatedly asks a render callback for
// frames of two non-interleaved float channels at the rate it runs at, on a thread of its own,
// except while stopped. The real one is an SDL2 device; the tests pull a manual one by hand
// (tests/support/manual_audio_output.h). The mixer (playback/mixer.h) holds the one output of
// the process.

#include "base/result.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace playback {

// Fills left[0..frames) and right[0..frames). Runs on the output's thread.
using RenderCallback = void (*)(void *context, uint32_t frames, float *left, float *right);

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // The device is open, stopped, at rate(), and maxFrames() is the largest pull it will ask
    // for; or why not.
    virtual base::Status open(double rate, RenderCallback callback, void *context) = 0;
    virtual base::Status start() = 0;
    // Returns only once the callback is no longer running; none follows until start().
    virtual void stop() = 0;
    // Ends the device; the callback is never called again.
    virtual void close() = 0;
    virtual uint32_t maxFrames() const = 0;
    virtual double rate() const = 0;
};

using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

// Process-wide; an empty factory restores the SDL2 output. Closes the output made by the factory
// before, so set it while nothing plays.
void setAudioOutputFactory(AudioOutputFactory factory);
std::unique_ptr<AudioOutput> makeAudioOutput();

} // namespace playback
