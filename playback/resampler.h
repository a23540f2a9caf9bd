#pragma once

// The band-limited resampler of a voice at another rate than the output's: a Kaiser-windowed sinc
// low-pass at the lower rate's Nyquist frequency, tabulated at 256 positions between two input
// frames and interpolated linearly between them. Its stop band (95 dB down) starts at that
// Nyquist frequency, so nothing folds back: a sweep at 44.1 kHz played at 22.05 kHz keeps
// aliases below -89 dB and its level within 0.06 dB up to 86% of 11025 Hz
// (tests/playback/resampling_test.cpp). The table and buffers are laid out by prepare(); process()
// allocates nothing, locks nothing and calls nothing but the reader.
//
// Why not a library: at the same rates libsamplerate's medium sinc, as clean, takes about 6900
// instructions (380 ns) an output frame of stereo, this about 1100 (96 ns: BM_RenderResampled);
// libsoxr is faster still but allocates in its first calls after it is made or cleared, which
// would be on the audio thread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace playback {

class Resampler {
public:
    // Writes up to count interleaved samples of the input, returns how many; the rest is silence.
    using Read = size_t (*)(void *context, int16_t *samples, size_t count);

    // From inRate to outRate (they differ), channels 1 or 2. The history is silence.
    void prepare(uint32_t inRate, uint32_t outRate, uint32_t channels);
    // The history is silence and the next output frame lies at the next input frame.
    void reset();

    // Writes frames interleaved output frames (at the 16-bit samples' scale) to out, reading the
    // input as it needs it.
    void process(float *out, uint32_t frames, Read read, void *context);

    uint32_t taps() const { return _taps; }

private:
    template <uint32_t Channels> void _run(float *out, uint32_t frames, Read read, void *context);
    // Moves what the next output frame still needs to the front and reads a stretch after it.
    void _refill(Read read, void *context);

    uint32_t _channels = 1;
    uint32_t _taps = 0; // a multiple of 8
    // For each of 256 positions p/256 of a frame: _taps coefficients, then the step from each to
    // the next position's.
    std::vector<float> _table;
    uint64_t _step = 0;          // input frames per output frame, 32.32 fixed point
    uint32_t _fraction = 0;      // where the next output frame lies past _first's centre tap
    size_t _first = 0;           // the history frame under its first tap
    size_t _held = 0;            // frames in the history
    std::vector<float> _history; // per channel, _capacity frames each
    size_t _capacity = 0;
    std::vector<int16_t> _read; // one stretch of input, interleaved
};

} // namespace playback
