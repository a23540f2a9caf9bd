#pragma once

// One renderer's sound in the mix: what the real-time player does for each output buffer. It
// reads the playlist, converts the 16-bit samples to the output's two float channels with the
// renderer's gain (ramped over one buffer when the gain changes) and adds them to what the other
// voices put there. A playlist at another rate than the output's is resampled on the way.

#include <atomic>
#include <cstdint>
#include <vector>

namespace playback {

class Playlist;

class Voice {
public:
    // gain is the renderer's, written by the main thread.
    Voice(Playlist &playlist, const std::atomic<double> &gain);

    // Main thread, while the voice is out of the mix: buffers for pulls of up to maxFrames at
    // the output's rate, laid out now so that mix() never allocates. The gain starts as it is.
    void prepare(uint32_t outputRate, uint32_t maxFrames);
    // Main thread, while the voice is out of the mix: the playlist was moved, so what the
    // resampler held from before is dropped.
    void forget();

    // Audio thread: adds frames (at most the prepared maxFrames) to left and right.
    void mix(float *left, float *right, uint32_t frames);

    // Set by mix() after every buffer; the renderer hands it to its delegate as progress.
    std::atomic<bool> progressNoted{false};

private:
    // Reads frames of the playlist as stereo or mono samples into _samples, silence after what
    // it gives; at another rate, by linear interpolation.
    void _fill(uint32_t frames);

    Playlist &_playlist;
    const std::atomic<double> &_gain;
    float _gainNow = 0; // the gain at the end of the last buffer
    uint32_t _channels = 1;
    // 32.32 fixed point: playlist frames per output frame, and where the next output frame lies
    // past _held[0] (the resampler keeps the two playlist frames around it).
    uint64_t _step = uint64_t{1} << 32;
    uint64_t _phase = 0;
    int16_t _held[2][2] = {};
    bool _resampling = false;
    std::vector<int16_t> _read;    // playlist samples of one pull
    std::vector<int16_t> _samples; // output-rate samples of one pull
};

} // namespace playback
