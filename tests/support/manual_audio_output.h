#pragma once

// An audio output without a device or thread: the callback runs when the test calls pull().

#include "playback/audio_output.h"

#include <vector>

namespace support {

class ManualAudioOutput : public playback::AudioOutput {
public:
    explicit ManualAudioOutput(uint32_t maxFrames = 4096, int32_t openStatus = 0)
        : _maxFrames(maxFrames), _openStatus(openStatus) {}

    int32_t open(double rate, playback::RenderCallback callback, void *context) override;
    int32_t start() override;
    int32_t stop() override;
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
    int32_t _openStatus;
    double _rate = 0;
    playback::RenderCallback _callback = nullptr;
    void *_context = nullptr;
    bool _started = false;
    std::vector<float> _left, _right;
};

} // namespace support
