#pragma once

// PCM made by code for tests, fixtures and benchmarks.

#include <cstdint>
#include <vector>

namespace support {

// Interleaved signed 16-bit samples, channel 0 first.
struct Pcm {
    uint32_t rate = 22050;
    uint32_t channels = 2;
    std::vector<int16_t> samples;

    uint64_t frames() const { return channels ? samples.size() / channels : 0; }
};

enum class Signal {
    Tone,         // a sine per channel (440 Hz, then a fifth higher for each further channel)
    Noise,        // white noise from a fixed seed, at half of full scale
    ToneAndNoise, // the tone with noise at a quarter of its level
    Silence,      // all zero
    Square,       // full-scale square waves, 32767 and -32768 (period 50 frames, then 37, ...)
    Click,        // silence with one full-scale sample in each channel, in the middle
    Sweep,        // a sine from 20 Hz to the Nyquist rate, exponentially, at half of full scale
    FullNoise,    // white noise over the whole 16-bit range
    Pulses,       // runs of 32767 or -32768, mostly short (1 to 301 values, across the channels)
    Music,        // chords, a bass line, drums and a little hiss (makeMusic with the seed)
    LoudSquare,   // square waves at 0.95 of full scale, 441 Hz (then a fifth higher, ...)
    PeakStart,    // a cosine at 0.95 of full scale, 440 Hz (...): it starts at its peak
    QuietGap,     // square waves in runs of 25 frames: full scale, then from 64% of the frames on
                  // 128 and -129, and full scale again over the last 4%
    Bursts,       // square waves in runs of 7 frames, by turns 300 frames at full scale and 300 at
                  // 3000 and -3001
};

Pcm makeSignal(Signal signal, uint32_t rate, uint32_t channels, uint64_t frames, uint32_t seed = 1);

// Something like a game's music: a chord progression over two bars of four beats at 120 beats a
// minute, a plucked bass line in eighths, kick, snare and hi-hat, hiss at about -66 dB of full
// scale, the voices panned across the channels; peaks near -1 dB of full scale. The same
// arguments give the same samples.
Pcm makeMusic(uint32_t rate, uint32_t channels, uint64_t frames, uint32_t seed = 1);

// Signal-to-noise ratio in dB of b against a (same size): 10 log10(sum a^2 / sum (a - b)^2);
// infinite when they are equal.
double snrDecibels(const std::vector<int16_t> &a, const std::vector<int16_t> &b);

} // namespace support
