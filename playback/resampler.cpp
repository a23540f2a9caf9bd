#include "playback/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace playback {
namespace {

constexpr uint32_t kPhases = 256;
// The pass band ends at this share of the lower rate's Nyquist frequency; the stop band, at least
// kAttenuation dB down, starts at that frequency.
constexpr double kPassBand = 0.86;
constexpr double kAttenuation = 95;
// Far apart rates (up to the mixer's 64 times) widen the filter; past this many taps the pass
// band narrows instead.
constexpr uint32_t kMaxTaps = 1024;
// Input frames read at a time.
constexpr size_t kStretch = 256;

// Four floats side by side, in one vector register wherever there are such (GCC and Clang).
using Lanes = float __attribute__((vector_size(16)));

Lanes load(const float *p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

float total(const Lanes (&sums)[2]) {
    const Lanes s = sums[0] + sums[1];
    return (s[0] + s[1]) + (s[2] + s[3]);
}

// The modified Bessel function of the first kind, order 0, by its series.
double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; term > 1e-21 * sum; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

} // namespace

void Resampler::prepare(uint32_t inRate, uint32_t outRate, uint32_t channels) {
    _channels = channels > 1 ? 2 : 1;
    // In cycles per input frame: the lower rate's Nyquist frequency, and the transition band
    // below it (Kaiser's estimate of the length it takes).
    const double nyquist = 0.5 * std::min<double>(inRate, outRate) / inRate;
    double width = (1 - kPassBand) * nyquist;
    auto taps = static_cast<uint32_t>(std::ceil((kAttenuation - 7.95) / (14.36 * width)));
    taps = std::min((taps + 7) / 8 * 8, kMaxTaps);
    width = (kAttenuation - 7.95) / (14.36 * taps);
    _taps = taps;
    const double cutoff = nyquist - width / 2; // where the gain is half
    const double beta = 0.1102 * (kAttenuation - 8.7);
    const double half = taps / 2.0;
    std::vector<float> rows(size_t{kPhases + 1} * taps);
    std::vector<double> h(taps);
    for (uint32_t p = 0; p <= kPhases; ++p) {
        float *row = &rows[size_t{p} * taps];
        double sum = 0;
        for (uint32_t k = 0; k < taps; ++k) {
            // From the output frame to the tap's input frame.
            const double d = k - (half - 1) - static_cast<double>(p) / kPhases;
            const double u = d / half;
            const double window =
                besselI0(beta * std::sqrt(std::max(0.0, 1 - u * u))) / besselI0(beta);
            const double x = 2 * cutoff * d;
            const double sinc =
                x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            h[k] = 2 * cutoff * sinc * window;
            sum += h[k];
        }
        // Every position passes a constant unchanged.
        for (uint32_t k = 0; k < taps; ++k) row[k] = static_cast<float>(h[k] / sum);
    }
    _table.assign(size_t{kPhases} * 2 * taps, 0.0f);
    for (uint32_t p = 0; p < kPhases; ++p)
        for (uint32_t k = 0; k < taps; ++k) {
            const float here = rows[size_t{p} * taps + k], next = rows[size_t{p + 1} * taps + k];
            _table[size_t{p} * 2 * taps + k] = here;
            _table[size_t{p} * 2 * taps + taps + k] = next - here;
        }
    _step = (uint64_t{inRate} << 32) / outRate;
    _capacity = taps + kStretch;
    _history.assign(_capacity * _channels, 0.0f);
    _read.assign(kStretch * _channels, 0);
    reset();
}

void Resampler::reset() {
    std::fill(_history.begin(), _history.end(), 0.0f);
    // The first output frame lies on input frame 0, under the centre tap: silence before it.
    _first = 0;
    _held = _taps / 2 - 1;
    _fraction = 0;
}

void Resampler::_refill(Read read, void *context) {
    const size_t keep = _held - _first;
    for (uint32_t c = 0; c < _channels; ++c) {
        float *h = &_history[c * _capacity];
        std::copy(h + _first, h + _held, h);
    }
    _first = 0;
    _held = keep;
    const size_t frames = std::min(kStretch, _capacity - _held);
    const size_t got = read(context, _read.data(), frames * _channels);
    std::fill(_read.begin() + static_cast<ptrdiff_t>(got), _read.end(), int16_t{0});
    for (uint32_t c = 0; c < _channels; ++c) {
        float *h = &_history[c * _capacity + _held];
        for (size_t i = 0; i < frames; ++i) h[i] = _read[i * _channels + c];
    }
    _held += frames;
}

template <uint32_t Channels>
void Resampler::_run(float *out, uint32_t frames, Read read, void *context) {
    const uint32_t taps = _taps;
    for (uint32_t n = 0; n < frames; ++n) {
        while (_first + taps > _held) _refill(read, context);
        const float t = static_cast<float>(_fraction & 0xffffffu) * 0x1p-24f;
        const Lanes at = Lanes{} + t;
        // Row p's coefficients, then how far each lies from row p + 1's.
        const float *row = &_table[size_t{_fraction >> 24} * 2 * taps];
        const float *x = &_history[_first];
        const float *y = Channels == 2 ? x + _capacity : x;
        Lanes left[2] = {}, right[2] = {};
        for (uint32_t k = 0; k < taps; k += 8)
            for (uint32_t j = 0; j < 2; ++j) {
                const Lanes c = load(row + k + 4 * j) + at * load(row + taps + k + 4 * j);
                left[j] += c * load(x + k + 4 * j);
                if constexpr (Channels == 2) right[j] += c * load(y + k + 4 * j);
            }
        out[n * Channels] = total(left);
        if constexpr (Channels == 2) out[n * 2 + 1] = total(right);
        const uint64_t next = _fraction + _step;
        _first += static_cast<size_t>(next >> 32);
        _fraction = static_cast<uint32_t>(next);
    }
}

void Resampler::process(float *out, uint32_t frames, Read read, void *context) {
    if (_channels == 2)
        _run<2>(out, frames, read, context);
    else
        _run<1>(out, frames, read, context);
}

} // namespace playback
