#include "playback/voice.h"

#include "playback/playlist.h"

#include <algorithm>
#include <cmath>

namespace playback {
namespace {

// The hot loops: plain enough for the compiler to vectorise. The divisor is 32767, so -32768
// comes out slightly below -1.0; a gain step of 0 leaves every sample times the gain exactly.
void addStereo(const int16_t *__restrict samples, float *__restrict left, float *__restrict right,
               int frames, float gain, float step) {
    for (int i = 0; i < frames; ++i) {
        const float g = gain + step * static_cast<float>(i);
        left[i] += static_cast<float>(samples[2 * i]) / 32767.0f * g;
        right[i] += static_cast<float>(samples[2 * i + 1]) / 32767.0f * g;
    }
}

void addMono(const int16_t *__restrict samples, float *__restrict left, float *__restrict right,
             int frames, float gain, float step) {
    for (int i = 0; i < frames; ++i) {
        const float v =
            static_cast<float>(samples[i]) / 32767.0f * (gain + step * static_cast<float>(i));
        left[i] += v;
        right[i] += v;
    }
}

// The renderer keeps its gain within [0, 1]; the callback works in single precision.
float loadGain(const std::atomic<double> &gain) {
    return static_cast<float>(gain.load(std::memory_order_relaxed));
}

} // namespace

Voice::Voice(Playlist &playlist, const std::atomic<double> &gain)
    : _playlist(playlist), _gain(gain) {}

void Voice::prepare(uint32_t outputRate, uint32_t maxFrames) {
    _channels = _playlist.channels() > 1 ? 2 : 1;
    const uint32_t rate = _playlist.rate();
    _resampling = rate != outputRate && rate > 0 && outputRate > 0;
    const uint64_t step = _resampling ? (uint64_t{rate} << 32) / outputRate : uint64_t{1} << 32;
    if (step != _step) forget();
    _step = step;
    // A pull reads at most one playlist frame more than its share of frames.
    const uint64_t readFrames = (uint64_t{maxFrames} * step >> 32) + 2;
    _read.assign(_resampling ? readFrames * _channels : 0, 0);
    _samples.assign(size_t{maxFrames} * _channels, 0);
    _gainNow = loadGain(_gain);
}

void Voice::forget() {
    _phase = 0;
    std::fill(&_held[0][0], &_held[0][0] + 4, int16_t{0});
}

void Voice::_fill(uint32_t frames) {
    const size_t count = size_t{frames} * _channels;
    if (!_resampling) {
        const size_t got = _playlist.read(_samples.data(), count);
        std::fill(_samples.begin() + static_cast<ptrdiff_t>(got),
                  _samples.begin() + static_cast<ptrdiff_t>(count), int16_t{0});
        return;
    }
    // Output frame i lies at _phase + i * _step past _held[0], in the sequence _held[0],
    // _held[1], then the frames read now; the frame after the last output is where the next
    // pull starts.
    const uint64_t end = _phase + uint64_t{frames} * _step;
    const size_t readFrames = static_cast<size_t>(end >> 32);
    const size_t want = readFrames * _channels;
    const size_t got = _playlist.read(_read.data(), want);
    std::fill(_read.begin() + static_cast<ptrdiff_t>(got),
              _read.begin() + static_cast<ptrdiff_t>(want), int16_t{0});
    auto at = [&](size_t k, uint32_t c) -> float {
        return k < 2 ? _held[k][c] : _read[(k - 2) * _channels + c];
    };
    for (uint32_t i = 0; i < frames; ++i) {
        const uint64_t position = _phase + uint64_t{i} * _step;
        const auto k = static_cast<size_t>(position >> 32);
        const float t = static_cast<float>(position & 0xffffffffu) * 0x1p-32f;
        for (uint32_t c = 0; c < _channels; ++c) {
            const float a = at(k, c), b = at(k + 1, c);
            _samples[size_t{i} * _channels + c] = static_cast<int16_t>(std::lrint(a + (b - a) * t));
        }
    }
    int16_t held[2][2];
    for (size_t k = 0; k < 2; ++k)
        for (uint32_t c = 0; c < _channels; ++c)
            held[k][c] = static_cast<int16_t>(at(readFrames + k, c));
    std::copy(&held[0][0], &held[0][0] + 4, &_held[0][0]);
    _phase = end & 0xffffffffu;
}

void Voice::mix(float *left, float *right, uint32_t frames) {
    if (frames == 0) return;
    _fill(frames);
    const float target = loadGain(_gain);
    // A change of gain is spread over this buffer, so the step is not heard as a click.
    const float step = (target - _gainNow) / static_cast<float>(frames);
    const float first = _gainNow + step;
    const int n = static_cast<int>(frames);
    if (_channels == 2)
        addStereo(_samples.data(), left, right, n, target == _gainNow ? target : first,
                  target == _gainNow ? 0.0f : step);
    else
        addMono(_samples.data(), left, right, n, target == _gainNow ? target : first,
                target == _gainNow ? 0.0f : step);
    _gainNow = target;
    progressNoted.store(true, std::memory_order_relaxed);
}

} // namespace playback
