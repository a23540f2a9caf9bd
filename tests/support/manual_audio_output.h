#pragma once

// An audio output without a device or thread: the callback runs when the test calls pull().

#include "playback/audio_output.h"

#include <string>
#include <vector>

namespace support {

class ManualAudioOutput : public playback::AudioOutput {
public:
    // An output whose open fails with openFailure, when one is given.
    explicit ManualAudioOutput(uint32_t maxFrames = 4096, std::string openFailure = {})
        : _maxFrames(maxFrames), _openFailure(std::move(openFailure)) {}

    base::Status open(double rate, playback::RenderCallback callback, void *context) override;
    base::Status start() override;
    void stop() override;
    void close() override;
    uint32_t maxFrames() const override { return _maxFrames; }
    double rate() const override { return _rate; }

    // Renders frames (at most maxFrames()) into left() and right(), started or not.
    void pull(uint32_t frames);
    const std::vector<float> &left() const { return _left; }
    const std::vector<float> &right() const { return _right; }

    bool isOpen() const { return _callback != nullptr; }
    bool started() const { return _started; }

private:
    uint32_t _maxFrames;
    std::string _openFailure;
    double _rate = 0;
    playback::RenderCallback _callback = nullptr;
    void *_context = nullptr;
    bool _started = false;
    std::vector<float> _left, _right;
};

} // namespace support
