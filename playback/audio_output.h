#pragma once

// Where a renderer's samples go: a device that, while started, repeatedly asks a render callback
// for frames of two non-interleaved float channels at the rate it was opened with, on a thread of
// its own. The real one is an SDL2 device; tests use ManualAudioOutput and pull by hand.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace playback {

// Fills left[0..frames) and right[0..frames); returns 0. Runs on the output's thread.
using RenderCallback = int (*)(void *context, uint32_t frames, float *left, float *right);

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Status 0 on success. After success maxFrames() is the largest pull the output will ask for.
    virtual int32_t open(double rate, RenderCallback callback, void *context) = 0;
    virtual int32_t start() = 0;
    // Returns only once the callback is no longer running; none follows until start().
    virtual int32_t stop() = 0;
    // Ends the device; the callback is never called again.
    virtual void close() = 0;
    virtual uint32_t maxFrames() const = 0;
};

using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

// Process-wide; an empty factory restores the SDL2 output. Set it before renderers are built.
void setAudioOutputFactory(AudioOutputFactory factory);
std::unique_ptr<AudioOutput> makeAudioOutput();

// An output without a device or thread: the callback runs when the owner calls pull().
class ManualAudioOutput : public AudioOutput {
public:
    explicit ManualAudioOutput(uint32_t maxFrames = 4096, int32_t openStatus = 0)
        : _maxFrames(maxFrames), _openStatus(openStatus) {}

    int32_t open(double rate, RenderCallback callback, void *context) override;
    int32_t start() override;
    int32_t stop() override;
    void close() override;
    uint32_t maxFrames() const override { return _maxFrames; }

    // Renders frames (at most maxFrames()) into left() and right(), started or not.
    void pull(uint32_t frames);
    const std::vector<float> &left() const { return _left; }
    const std::vector<float> &right() const { return _right; }

    double rate() const { return _rate; }
    bool isOpen() const { return _callback != nullptr; }
    bool started() const { return _started; }

private:
    uint32_t _maxFrames;
    int32_t _openStatus;
    double _rate = 0;
    RenderCallback _callback = nullptr;
    void *_context = nullptr;
    bool _started = false;
    std::vector<float> _left, _right;
};

} // namespace playback
