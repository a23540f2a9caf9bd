#include "playback/voice.h"

#include "playback/playlist.h"

#include <algorithm>

namespace playback {
namespace {

// The hot loops: plain enough for the compiler to vectorise. The divisor is 32767, so -32768
// comes out slightly below -1.0; a gain step of 0 leaves every sample times the gain exactly.
template <typename Sample>
void addStereo(const Sample *__restrict samples, float *__restrict left, float *__restrict right,
               int frames, float gain, float step) {
    for (int i = 0; i < frames; ++i) {
        const float g = gain + step * static_cast<float>(i);
        left[i] += static_cast<float>(samples[2 * i]) / 32767.0f * g;
        right[i] += static_cast<float>(samples[2 * i + 1]) / 32767.0f * g;
    }
}

template <typename Sample>
void addMono(const Sample *__restrict samples, float *__restrict left, float *__restrict right,
             int frames, float gain, float step) {
    for (int i = 0; i < frames; ++i) {
        const float v =
            static_cast<float>(samples[i]) / 32767.0f * (gain + step * static_cast<float>(i));
        left[i] += v;
        right[i] += v;
    }
}

template <typename Sample>
void add(const Sample *samples, uint32_t channels, float *left, float *right, int frames,
         float gain, float step) {
    if (channels == 2)
        addStereo(samples, left, right, frames, gain, step);
    else
        addMono(samples, left, right, frames, gain, step);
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
    const bool resampling = rate != outputRate && rate > 0 && outputRate > 0;
    // Joining again at the same rates goes on from what the resampler holds.
    if (!resampling)
        _fromRate = _toRate = _resampledChannels = 0;
    else if (rate != _fromRate || outputRate != _toRate || _channels != _resampledChannels) {
        _resampler.prepare(rate, outputRate, _channels);
        _fromRate = rate;
        _toRate = outputRate;
        _resampledChannels = _channels;
    }
    _resampled.assign(resampling ? size_t{maxFrames} * _channels : 0, 0.0f);
    _samples.assign(resampling ? 0 : size_t{maxFrames} * _channels, 0);
    _gainNow = loadGain(_gain);
}

void Voice::forget() {
    if (_fromRate) _resampler.reset();
}

size_t Voice::_supply(void *playlist, int16_t *samples, size_t count) {
    return static_cast<Playlist *>(playlist)->read(samples, count);
}

void Voice::mix(float *left, float *right, uint32_t frames) {
    if (frames == 0) return;
    const float target = loadGain(_gain);
    // A change of gain is spread over this buffer, so the step is not heard as a click.
    const float step = target == _gainNow ? 0.0f : (target - _gainNow) / static_cast<float>(frames);
    const float first = target == _gainNow ? target : _gainNow + step;
    const int n = static_cast<int>(frames);
    if (_fromRate) {
        _resampler.process(_resampled.data(), frames, &Voice::_supply, &_playlist);
        add(_resampled.data(), _channels, left, right, n, first, step);
    } else {
        const size_t count = size_t{frames} * _channels;
        const size_t got = _playlist.read(_samples.data(), count);
        std::fill(_samples.begin() + static_cast<ptrdiff_t>(got),
                  _samples.begin() + static_cast<ptrdiff_t>(count), int16_t{0});
        add(_samples.data(), _channels, left, right, n, first, step);
    }
    _gainNow = target;
    progressNoted.store(true, std::memory_order_relaxed);
}

} // namespace playback
