#pragma once

// One renderer's sound in the mix: what the real-time player does for each output buffer. It
// reads the playlist, converts the 16-bit samples to the output's two float channels with the
// renderer's gain (ramped over one buffer when the gain changes) and adds them to what the other
// voices put there. A playlist at another rate than the output's goes through a band-limited
// resampler (playback/resampler.h), set up when the voice joins the mix.

#include "playback/resampler.h"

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
    // the output's rate, and the resampler when the rates differ, laid out now so that mix()
    // never allocates. The gain starts as it is.
    void prepare(uint32_t outputRate, uint32_t maxFrames);
    // Main thread, while the voice is out of the mix: the playlist was moved, so what the
    // resampler held from before is dropped.
    void forget();

    // Audio thread: adds frames (at most the prepared maxFrames) to left and right.
    void mix(float *left, float *right, uint32_t frames);

    // Set by mix() after every buffer; the renderer hands it to its delegate as progress.
    std::atomic<bool> progressNoted{false};

private:
    // The resampler's input: the playlist.
    static size_t _supply(void *playlist, int16_t *samples, size_t count);

    Playlist &_playlist;
    const std::atomic<double> &_gain;
    float _gainNow = 0; // the gain at the end of the last buffer
    uint32_t _channels = 1;
    std::vector<int16_t> _samples; // the samples of one pull at the playlist's rate
    // At another rate: the rates and channels the resampler was laid out for (0 when none), and
    // what it gives for one pull.
    uint32_t _fromRate = 0, _toRate = 0, _resampledChannels = 0;
    Resampler _resampler;
    std::vector<float> _resampled;
};

} // namespace playback
