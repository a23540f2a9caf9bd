#include "playback/peaks.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace playback {
namespace {

constexpr uint64_t kFewestBuckets = 16384;
constexpr uint32_t kLongestFineBucket = 512;

// Eight samples side by side, in vector registers wherever there are such (GCC and Clang).
using Short8 = int16_t __attribute__((vector_size(16)));
using Float8 = float __attribute__((vector_size(32)));

struct Extremes {
    int16_t low[2], high[2];
    double squares[2];
};

// The extremes and squares of count interleaved values of one or two channels, eight at a time;
// value i belongs to channel i % channels.
Extremes measure(const int16_t *values, size_t count, uint32_t channels) {
    Short8 low = Short8{} + std::numeric_limits<int16_t>::max();
    Short8 high = Short8{} + std::numeric_limits<int16_t>::min();
    Float8 squares = {};
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Short8 v;
        std::memcpy(&v, values + i, sizeof v);
        low = v < low ? v : low;
        high = v > high ? v : high;
        const Float8 f = __builtin_convertvector(v, Float8);
        squares += f * f;
    }
    Extremes e = {{low[0], low[1]}, {high[0], high[1]}, {squares[0], squares[1]}};
    for (uint32_t j = 2; j < 8; ++j) {
        const uint32_t c = j % channels;
        e.low[c] = std::min(e.low[c], low[j]);
        e.high[c] = std::max(e.high[c], high[j]);
        e.squares[c] += squares[j];
    }
    for (; i < count; ++i) {
        const uint32_t c = static_cast<uint32_t>(i % channels);
        e.low[c] = std::min(e.low[c], values[i]);
        e.high[c] = std::max(e.high[c], values[i]);
        e.squares[c] += double(values[i]) * values[i];
    }
    if (channels == 1) {
        e.low[0] = std::min(e.low[0], e.low[1]);
        e.high[0] = std::max(e.high[0], e.high[1]);
        e.squares[0] += e.squares[1];
    }
    return e;
}

} // namespace

Peaks::Peaks(uint64_t frames, uint32_t channels)
    : _frames(frames), _stride(std::max(channels, 1u)), _channels(std::min(_stride, 2u)) {
    const uint64_t fine = std::bit_floor(std::max<uint64_t>(1, frames / kFewestBuckets));
    _bucketFrames = static_cast<uint32_t>(std::min<uint64_t>(fine, kLongestFineBucket));
    while ((frames / _bucketFrames + 1) * _channels > kChunks * kChunkBuckets) _bucketFrames *= 2;
    _chunkEntries = static_cast<size_t>(
        std::min<uint64_t>(kChunkBuckets, (frames / _bucketFrames + 1) * _channels));
    _low[0] = _low[1] = std::numeric_limits<int16_t>::max();
    _high[0] = _high[1] = std::numeric_limits<int16_t>::min();
}

Peaks::~Peaks() = default;

const Peaks::Bucket &Peaks::_at(uint64_t bucket, uint32_t channel) const {
    const uint64_t entry = bucket * _channels + channel;
    return _chunks[entry / _chunkEntries][entry % _chunkEntries];
}

Peaks::Bucket &Peaks::_slot(uint64_t bucket, uint32_t channel) {
    const uint64_t entry = bucket * _channels + channel;
    std::unique_ptr<Bucket[]> &chunk = _chunks[entry / _chunkEntries];
    if (!chunk) chunk = std::make_unique<Bucket[]>(_chunkEntries);
    return chunk[entry % _chunkEntries];
}

void Peaks::_close() {
    for (uint32_t c = 0; c < _channels; ++c) {
        Bucket &b = _slot(_filling, c);
        b.low = _low[c];
        b.high = _high[c];
        b.squares = static_cast<float>(_squares[c]);
        _low[c] = std::numeric_limits<int16_t>::max();
        _high[c] = std::numeric_limits<int16_t>::min();
        _squares[c] = 0;
    }
    const uint64_t known = _filling * _bucketFrames + _filled;
    ++_filling;
    _filled = 0;
    _framesKnown.store(known, std::memory_order_release);
}

void Peaks::add(const int16_t *samples, size_t frames) {
    const uint64_t room = _frames - std::min(_frames, _filling * _bucketFrames + _filled);
    frames = static_cast<size_t>(std::min<uint64_t>(frames, room));
    while (frames > 0) {
        const size_t n = std::min<size_t>(frames, _bucketFrames - _filled);
        if (_stride <= 2) {
            const Extremes e = measure(samples, n * _stride, _stride);
            for (uint32_t c = 0; c < _channels; ++c) {
                _low[c] = std::min(_low[c], e.low[c]);
                _high[c] = std::max(_high[c], e.high[c]);
                _squares[c] += e.squares[c];
            }
        } else {
            for (size_t i = 0; i < n; ++i)
                for (uint32_t c = 0; c < _channels; ++c) {
                    const int16_t v = samples[i * _stride + c];
                    _low[c] = std::min(_low[c], v);
                    _high[c] = std::max(_high[c], v);
                    _squares[c] += double(v) * v;
                }
        }
        _filled += static_cast<uint32_t>(n);
        samples += n * _stride;
        frames -= n;
        if (_filled == _bucketFrames) _close();
    }
}

void Peaks::finish() {
    if (_filled > 0) _close();
    _finished.store(true, std::memory_order_release);
}

Peaks::Span Peaks::span(uint64_t from, uint64_t to, uint32_t channel) const {
    Span s;
    const uint64_t all = framesKnown();
    const uint64_t known = std::min(to, all);
    if (from >= known || channel >= _channels) return s;
    s.low = std::numeric_limits<int16_t>::max();
    s.high = std::numeric_limits<int16_t>::min();
    for (uint64_t b = from / _bucketFrames; b * _bucketFrames < known; ++b) {
        const Bucket &bucket = _at(b, channel);
        s.low = std::min(s.low, bucket.low);
        s.high = std::max(s.high, bucket.high);
        s.squares += bucket.squares;
        s.frames += std::min<uint64_t>(_bucketFrames, all - b * _bucketFrames);
    }
    return s;
}

size_t Peaks::bytes() const {
    size_t chunks = 0;
    for (const auto &chunk : _chunks) chunks += chunk ? 1 : 0;
    return chunks * _chunkEntries * sizeof(Bucket);
}

} // namespace playback
