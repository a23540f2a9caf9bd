#pragma once

#include "playback/audio_output.h"

#include <cstdint>

#include <vector>

namespace playback {

// One SDL2 device: 32-bit float, two channels, at the rate it is opened with (SDL converts to what
// the hardware plays). SDL's audio thread calls the render callback and the channels are
// interleaved into SDL's stream. Stopping pauses the device, which returns once the callback
// has finished; the device stays open until close.
// When no device can be opened and the user chose no driver (SDL_AUDIODRIVER), the process falls
// back once to SDL's dummy driver and plays silently at real-time pace.
class SDLAudioOutput : public AudioOutput {
public:
    SDLAudioOutput() = default;
    ~SDLAudioOutput() override;

    base::Status open(double rate, RenderCallback callback, void *context) override;
    base::Status start() override;
    void stop() override;
    void close() override;
    uint32_t maxFrames() const override { return _maxFrames; }
    double rate() const override { return _rate; }

private:
    static void fill(void *userdata, uint8_t *stream, int len);

    uint32_t _device = 0; // SDL_AudioDeviceID; 0 while closed
    int _rate = 0;
    RenderCallback _callback = nullptr;
    void *_context = nullptr;
    uint32_t _maxFrames = 0;
    std::vector<float> _left, _right;
};

// True once the process has fallen back to the silent dummy driver.
bool fellBackToSilence();

} // namespace playback
