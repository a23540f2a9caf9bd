/*
 * Computes test sounds sample by sample and measures how far two sounds differ. makeSignal fills
 * interleaved samples from a formula of frame and channel, except that pulses run straight through
 * the interleaved values and music is handed to makeMusic. That one mixes its instruments in
 * floating point, finds the peak, and only then scales, adds hiss and rounds. All randomness comes
 * from one Noise object per call, so adding, dropping or reordering a draw changes every later
 * random value.
 */
#include "tests/support/signals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace support {

namespace {

constexpr double kPi = std::numbers::pi;

// A linear congruential generator: the same seed gives the same samples on every machine.
class Noise {
public:
    // Seed 0 gives the same sequence as seed 1.
    explicit Noise(uint32_t seed) : _state(seed ? seed : 1) {}
    // Uniform in [-1, 1).
    double operator()() {
        // The unsigned arithmetic wraps at 2^32; read as signed and divided by 2^31, state
        // 0x80000000 gives -1 and 0x7fffffff just under 1.
        _state = _state * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<int32_t>(_state)) / 2147483648.0;
    }

private:
    uint32_t _state;
};

// Full scale is 32767 both ways: 0.5 becomes 16384 (16383.5 rounded away from zero), 1.0 becomes
// 32767 and -1.0 becomes -32767. Louder values are clamped instead of wrapping.
int16_t toSample(double v) {
    return static_cast<int16_t>(std::clamp(std::lround(v * 32767), -32768l, 32767l));
}

// Note 69 is 440 Hz and 12 notes make an octave, so 57 gives 220 Hz.
double noteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Left and right gains for a position from -1 (left) to 1 (right), at equal power.
std::pair<double, double> pan(double position) {
    // Maps -1..1 to 0..90 degrees, where the squares of the gains add up to 1: the centre gives
    // 0.707 to both sides, -1 gives 1 and 0.
    const double angle = (position + 1) * kPi / 4;
    return {std::cos(angle), std::sin(angle)};
}

} // namespace

Pcm makeSignal(Signal signal, uint32_t rate, uint32_t channels, uint64_t frames, uint32_t seed) {
    if (signal == Signal::Music) return makeMusic(rate, channels, frames, seed);
    Pcm pcm;
    pcm.rate = rate;
    pcm.channels = channels;
    pcm.samples.resize(frames * channels);
    Noise noise(seed);
    if (signal == Signal::Pulses) {
        uint32_t run = 0;
        int16_t level = 0;
        for (int16_t &out : pcm.samples) {
            if (run == 0) {
                const double u = (noise() + 1) / 2;
                // Squaring u favours short runs: u = 0.1 gives 4 values, 0.5 gives 76, and just
                // under 1 gives 300. The length and the level take one draw each, in this order.
                run = 1 + static_cast<uint32_t>(u * u * 300);
                level = noise() < 0 ? -32768 : 32767;
            }
            out = level;
            --run;
        }
        return pcm;
    }
    const double f0 = 20, f1 = rate / 2.0, seconds = static_cast<double>(frames) / rate;
    for (uint64_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        for (uint32_t c = 0; c < channels; ++c) {
            // 440, 660, 990 Hz for channels 0, 1, 2.
            const double freq = 440.0 * std::pow(1.5, c);
            const double tone = std::sin(2 * kPi * freq * t);
            int16_t &out = pcm.samples[f * channels + c];
            switch (signal) {
            case Signal::Tone:
                out = toSample(0.5 * tone);
                break;
            case Signal::Noise:
                out = toSample(0.5 * noise());
                break;
            case Signal::ToneAndNoise:
                out = toSample(0.5 * tone + 0.125 * noise());
                break;
            case Signal::Silence:
                out = 0;
                break;
            case Signal::Square: {
                // Periods of 50, 37 and 24 frames, then 50 again from channel 3. An odd period has
                // the longer half low: 18 frames high, 19 low.
                const uint64_t period = 50 - 13 * (c % 3);
                out = f % period < period / 2 ? 32767 : -32768;
                break;
            }
            case Signal::Click:
                out = f == frames / 2 ? 32767 : 0;
                break;
            case Signal::LoudSquare:
                // The small phase offset keeps the sine off exact zeros, where rounding would
                // choose the sign. At 22050 Hz the period is 50 frames, and frames 0 and 25 fall
                // clearly high and low.
                out = toSample(std::sin(2 * kPi * freq * 441 / 440 * t + 1e-3) >= 0 ? 0.95 : -0.95);
                break;
            case Signal::PeakStart:
                out = toSample(0.95 * std::cos(2 * kPi * freq * t));
                break;
            case Signal::QuietGap: {
                // Whole-number forms of 64% and 96%: of 1000 frames, 640 to 959 are quiet.
                const bool loud = f * 25 < frames * 16 || f * 25 >= frames * 24;
                const bool high = f / 25 % 2 == 0;
                out = static_cast<int16_t>(loud ? (high ? 32767 : -32768) : (high ? 128 : -129));
                break;
            }
            case Signal::Bursts: {
                // 300 is no multiple of 7, so the level can change inside a run: frames 294 to 299
                // are 32767 and frame 300, of the same run, is 3000.
                const bool loud = f % 600 < 300;
                const bool high = f / 7 % 2 == 0;
                out = static_cast<int16_t>(loud ? (high ? 32767 : -32768) : (high ? 3000 : -3001));
                break;
            }
            case Signal::Sweep: {
                // The phase below is the integral of f0 * exp(k * t / seconds), which runs from f0
                // to f1. At a rate of 22050, halfway through is sqrt(20 * 11025), about 470 Hz.
                const double k = std::log(f1 / f0);
                out = toSample(
                    0.5 * std::sin(2 * kPi * f0 * seconds / k * (std::exp(t / seconds * k) - 1)));
                break;
            }
            case Signal::FullNoise:
                // Amounts to the generator's top 16 bits, so it covers -32768 to 32767 evenly and
                // needs no clamp.
                out = static_cast<int16_t>(std::floor(noise() * 32768));
                break;
            // Both have returned before the loop; they are listed to complete the switch.
            case Signal::Music:
            case Signal::Pulses:
                break;
            }
        }
    }
    return pcm;
}

Pcm makeMusic(uint32_t rate, uint32_t channels, uint64_t frames, uint32_t seed) {
    // Am, F, C, G, a bar each, starting where the seed says; MIDI notes.
    static const int kChords[4][3] = {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}};
    static const double kVoicePan[3] = {-0.6, 0.1, 0.6};
    constexpr double kBeat = 0.5, kBar = 4 * kBeat, kEighth = kBeat / 2;
    Noise noise(seed);
    std::vector<double> left(frames), right(frames);
    double previousWhite = 0; // the hi-hat is the noise's first difference
    for (uint64_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        const uint64_t bar = static_cast<uint64_t>(t / kBar);
        // A bar lasts 2 seconds. The default seed 1 starts on F, seed 0 on Am.
        const int *chord = kChords[(bar + seed) % 4];
        const double inBar = t - static_cast<double>(bar) * kBar;
        double l = 0, r = 0;
        const auto add = [&](double v, double position) {
            const auto [gl, gr] = pan(position);
            l += v * gl;
            r += v * gr;
        };

        // Chord: six harmonics falling as 1/h^2; 30 ms in, 50 ms out at the bar's end.
        const double envelope =
            std::min({1.0, inBar / 0.03, (kBar - inBar) / 0.05}) * (0.8 + 0.2 * std::cos(t));
        // The harmonics run on the time since the start, so a chord change jumps in phase; the
        // envelope is zero there and hides it.
        for (int v = 0; v < 3; ++v) {
            const double hz = noteHz(chord[v]);
            double s = 0;
            for (int h = 1; h <= 6; ++h) s += std::sin(2 * kPi * hz * h * t) / (h * h);
            add(0.08 * envelope * s, kVoicePan[v]);
        }

        // Bass: root and fifth two octaves down, plucked eighths.
        const uint64_t eighth = static_cast<uint64_t>(inBar / kEighth);
        const double sinceEighth = inBar - static_cast<double>(eighth) * kEighth;
        // The third and seventh eighths of a bar play the fifth, 7 semitones up. Under Am the root
        // is note 33, 55 Hz.
        const double bassHz = noteHz(chord[0] - 24 + (eighth % 4 == 2 ? 7 : 0));
        double bass = 0;
        for (int h = 1; h <= 8; ++h) bass += std::sin(2 * kPi * bassHz * h * sinceEighth) / h;
        add(0.25 * std::exp(-sinceEighth / 0.15) * std::min(1.0, sinceEighth / 0.002) * bass, 0);

        // Kick on beats 1 and 3 (a falling sine with a click), snare on 2 and 4, hi-hat on
        // every eighth.
        const uint64_t beat = static_cast<uint64_t>(inBar / kBeat);
        const double sinceBeat = inBar - static_cast<double>(beat) * kBeat;
        // Drawn in each frame, whichever drum sounds, because the hi-hat needs an unbroken series
        // for its difference.
        const double white = noise();
        if (beat % 2 == 0) {
            // Integral of a frequency that falls from 150 Hz towards 50 Hz.
            const double phase =
                2 * kPi * (50 * sinceBeat + 100 * 0.03 * (1 - std::exp(-sinceBeat / 0.03)));
            add(0.5 * std::exp(-sinceBeat / 0.2) * std::sin(phase) +
                    (sinceBeat < 0.002 ? 0.3 * white : 0),
                0);
        } else {
            add(std::exp(-sinceBeat / 0.08) * 0.25 * white +
                    0.15 * std::exp(-sinceBeat / 0.1) * std::sin(2 * kPi * 190 * sinceBeat),
                -0.2);
        }
        add(0.08 * std::exp(-sinceEighth / 0.02) * (white - previousWhite) / 2, 0.5);
        previousWhite = white;
        left[f] = l;
        right[f] = r;
    }

    // Starts at the smallest positive normal value, not 0, so that the division below is defined
    // even for silence.
    double peak = std::numeric_limits<double>::min();
    for (uint64_t f = 0; f < frames; ++f)
        peak = std::max({peak, std::abs(left[f]), std::abs(right[f])});
    const double gain = std::pow(10.0, -1.0 / 20) / peak;
    // Hiss: uniform noise of RMS -66 dB of full scale, after the level is set.
    const double hiss = std::pow(10.0, -66.0 / 20) * std::sqrt(3.0);
    Pcm pcm;
    pcm.rate = rate;
    pcm.channels = channels;
    pcm.samples.resize(frames * channels);
    for (uint64_t f = 0; f < frames; ++f) {
        if (channels == 1) {
            // The mean of the two sides cannot exceed the peak measured over both.
            pcm.samples[f] = toSample((left[f] + right[f]) * gain / 2 + hiss * noise());
            continue;
        }
        // Even channels carry the left mix and odd ones the right, each with hiss of its own.
        for (uint32_t c = 0; c < channels; ++c)
            pcm.samples[f * channels + c] =
                toSample((c % 2 ? right[f] : left[f]) * gain + hiss * noise());
    }
    return pcm;
}

// One sample of 100 against 99 gives 10 log10(10000 / 1) = 40 dB. Different sizes give minus
// infinity, as does a silent a against a b that is not; two empty vectors count as equal.
double snrDecibels(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        signal += static_cast<double>(a[i]) * a[i];
        noise += d * d;
    }
    if (a.size() != b.size()) return -std::numeric_limits<double>::infinity();
    return noise == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(signal / noise);
}

} // namespace support
