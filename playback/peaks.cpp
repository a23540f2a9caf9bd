/*
 * Gathers a sound's samples into buckets on one writer thread and answers range queries from other
 * threads. Samples are measured and merged into the fine bucket in progress; a full bucket is
 * merged into the coarse one above it, stored, and then published by a release store of
 * _framesKnown. A reader loads that count once with acquire and touches only buckets below it, so
 * storage and contents must be in place before the count moves. finish() comes last and closes a
 * partly filled bucket.
 */
#include "playback/peaks.h"

#include <algorithm>
#include <bit>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace playback {
namespace {

constexpr uint64_t kFewestBuckets = 16384;
constexpr uint32_t kLongestFineBucket = 512;

// The limits start reversed, so the first value replaces both, and a channel that got no value
// leaves any merge unchanged.
struct Extremes {
    int16_t low[2] = {std::numeric_limits<int16_t>::max(), std::numeric_limits<int16_t>::max()};
    int16_t high[2] = {std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::min()};
    double squares[2] = {};

    void add(uint32_t channel, int16_t v) {
        low[channel] = std::min(low[channel], v);
        high[channel] = std::max(high[channel], v);
        squares[channel] += double(v) * v;
    }
};

// The extremes and squares of count interleaved values of one or two channels; value i belongs
// to channel i % channels. With SSE2, eight at a time: each square is exact in a 32-bit lane
// (pmaddwd of a value with itself beside a zero), and sums in single precision.
Extremes measure(const int16_t *values, size_t count, uint32_t channels) {
    Extremes e;
    size_t i = 0;
#if defined(__SSE2__)
    // With fewer than eight values these start values survive the folding, and the scalar loop at
    // the end supplies the whole result.
    __m128i low = _mm_set1_epi16(std::numeric_limits<int16_t>::max());
    __m128i high = _mm_set1_epi16(std::numeric_limits<int16_t>::min());
    const __m128i even = _mm_set1_epi32(0xffff);
    __m128 evenSquares = _mm_setzero_ps(), oddSquares = _mm_setzero_ps();
    auto take = [&](const int16_t *at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        low = _mm_min_epi16(low, v);
        high = _mm_max_epi16(high, v);
        // Masking leaves each 16-bit value beside a zero, so pmaddwd yields its square alone. Even
        // -32768 gives 2^30, which fits the signed lane.
        const __m128i e0 = _mm_and_si128(v, even), o0 = _mm_andnot_si128(even, v);
        evenSquares = _mm_add_ps(evenSquares, _mm_cvtepi32_ps(_mm_madd_epi16(e0, e0)));
        oddSquares = _mm_add_ps(oddSquares, _mm_cvtepi32_ps(_mm_madd_epi16(o0, o0)));
    };
    for (; i + 16 <= count; i += 16) {
        take(values + i);
        take(values + i + 8);
    }
    // One group of eight can remain after the pairs: 30 values go as 16, then 8, then 6 through
    // the scalar loop.
    if (i + 8 <= count) {
        take(values + i);
        i += 8;
    }
    // Folded down to the first two lanes (one frame of two channels), or to the first (mono).
    auto fold = [channels](__m128i v, auto pick) {
        v = pick(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
        v = pick(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
        if (channels == 1) v = pick(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
        return v;
    };
    low = fold(low, [](__m128i a, __m128i b) { return _mm_min_epi16(a, b); });
    high = fold(high, [](__m128i a, __m128i b) { return _mm_max_epi16(a, b); });
    auto sum = [](__m128 v) {
        v = _mm_add_ps(v, _mm_movehl_ps(v, v));
        return static_cast<double>(_mm_cvtss_f32(_mm_add_ss(v, _mm_shuffle_ps(v, v, 1))));
    };
    // For mono this is 0: the odd lanes then belong to channel 0 too, which is why their sum is
    // added below rather than assigned.
    const uint32_t odd = channels - 1; // the channel of the odd lanes
    e.low[0] = static_cast<int16_t>(_mm_extract_epi16(low, 0));
    e.high[0] = static_cast<int16_t>(_mm_extract_epi16(high, 0));
    if (odd) {
        e.low[1] = static_cast<int16_t>(_mm_extract_epi16(low, 1));
        e.high[1] = static_cast<int16_t>(_mm_extract_epi16(high, 1));
    }
    e.squares[0] = sum(evenSquares);
    e.squares[odd] += sum(oddSquares);
#endif
    // i is a multiple of eight here, so i % channels still names the right channel.
    for (; i < count; ++i) e.add(static_cast<uint32_t>(i % channels), values[i]);
    return e;
}

} // namespace

Peaks::Peaks(uint64_t frames, uint32_t channels)
    : _frames(frames), _stride(std::max(channels, 1u)), _channels(std::min(_stride, 2u)) {
    // Rounding down to a power of two keeps at least 16384 buckets: 1,000,000 frames give 61,
    // rounded to 32, hence 31250 buckets.
    const uint64_t fine = std::bit_floor(std::max<uint64_t>(1, frames / kFewestBuckets));
    _bucketFrames = static_cast<uint32_t>(std::min<uint64_t>(fine, kLongestFineBucket));
    while ((frames / _bucketFrames + 1) * _channels > (kChunks << kChunkShift)) _bucketFrames *= 2;
    // A short sound's chunks hold no more than it needs, rounded up to a power of two.
    auto shiftFor = [this](uint64_t buckets) {
        // The extra bucket leaves room for a partial last one. 1000 stereo frames in buckets of
        // one frame need 2002 entries, rounded up to 2048: a shift of 11, all in the first chunk.
        const uint64_t entries = std::bit_ceil((buckets + 1) * _channels);
        return static_cast<uint32_t>(std::min<uint64_t>(kChunkShift, std::countr_zero(entries)));
    };
    _fine.shift = shiftFor(frames / _bucketFrames);
    _coarse.shift = shiftFor(frames / _bucketFrames / kCoarse);
}

Peaks::~Peaks() = default;

// Writer only: the chunk is made when its first entry is reached. With a shift of 16, entry 70000
// lies in chunk 1 at index 4464.
Peaks::Bucket &Peaks::Level::slot(uint64_t entry) {
    std::unique_ptr<Bucket[]> &chunk = chunks[entry >> shift];
    if (!chunk) chunk = std::make_unique<Bucket[]>(size_t{1} << shift);
    return chunk[entry & ((uint64_t{1} << shift) - 1)];
}

// Walks chunk by chunk, so the chunk pointer is looked up once for each. The range must hold only
// finished buckets, whose chunks exist; an empty range adds nothing.
void Peaks::Level::take(uint64_t from, uint64_t to, uint32_t channel, uint32_t channels,
                        Span &s) const {
    const uint64_t mask = (uint64_t{1} << shift) - 1;
    for (uint64_t e = from * channels + channel, end = to * channels; e < end;) {
        const Bucket *chunk = chunks[e >> shift].get();
        // (e | mask) + 1 is the first entry of the next chunk.
        for (const uint64_t stop = std::min(end, (e | mask) + 1); e < stop; e += channels) {
            const Bucket &b = chunk[e & mask];
            s.low = std::min(s.low, b.low);
            s.high = std::max(s.high, b.high);
            s.squares += b.squares;
        }
    }
}

size_t Peaks::Level::bytes() const {
    size_t made = 0;
    for (const auto &chunk : chunks) made += chunk ? 1 : 0;
    return (made << shift) * sizeof(Bucket);
}

Peaks::Gathered::Gathered() {
    low[0] = low[1] = std::numeric_limits<int16_t>::max();
    high[0] = high[1] = std::numeric_limits<int16_t>::min();
    squares[0] = squares[1] = 0;
}

// Resets the gathered values after storing them, so the next bucket starts empty.
void Peaks::Gathered::into(Level &level, uint64_t bucket, uint32_t channels) {
    for (uint32_t c = 0; c < channels; ++c) {
        Bucket &b = level.slot(bucket * channels + c);
        b.low = low[c];
        b.high = high[c];
        b.squares = static_cast<float>(squares[c]);
    }
    *this = Gathered();
}

// The fine values must be merged into the coarse bucket first, because into() clears them.
void Peaks::_close() {
    for (uint32_t c = 0; c < _channels; ++c) {
        _coarseSoFar.low[c] = std::min(_coarseSoFar.low[c], _fineSoFar.low[c]);
        _coarseSoFar.high[c] = std::max(_coarseSoFar.high[c], _fineSoFar.high[c]);
        _coarseSoFar.squares[c] += _fineSoFar.squares[c];
    }
    _fineSoFar.into(_fine, _filling, _channels);
    // A coarse bucket is written with its last fine one, so a reader that sees that one sees it.
    if (_filling % kCoarse == kCoarse - 1)
        _coarseSoFar.into(_coarse, _filling / kCoarse, _channels);
    // Taken before the counters move on. For a short last bucket this is the true number of
    // frames, not a whole bucket's.
    const uint64_t known = _filling * _bucketFrames + _filled;
    ++_filling;
    _filled = 0;
    // The release makes the bucket, and any chunk made for it, visible to a reader that loads this
    // count.
    _framesKnown.store(known, std::memory_order_release);
}

void Peaks::add(const int16_t *samples, size_t frames) {
    // Clamped so that the subtraction cannot wrap below zero.
    const uint64_t room = _frames - std::min(_frames, _filling * _bucketFrames + _filled);
    frames = static_cast<size_t>(std::min<uint64_t>(frames, room));
    while (frames > 0) {
        // Never crosses a bucket's end: with 500 of 512 frames filled, 100 new ones are split into
        // 12 and 88.
        const size_t n = std::min<size_t>(frames, _bucketFrames - _filled);
        Extremes e;
        if (_stride <= 2)
            e = measure(samples, n * _stride, _stride);
        else
            for (size_t i = 0; i < n; ++i)
                for (uint32_t c = 0; c < _channels; ++c) e.add(c, samples[i * _stride + c]);
        for (uint32_t c = 0; c < _channels; ++c) {
            _fineSoFar.low[c] = std::min(_fineSoFar.low[c], e.low[c]);
            _fineSoFar.high[c] = std::max(_fineSoFar.high[c], e.high[c]);
            _fineSoFar.squares[c] += e.squares[c];
        }
        _filled += static_cast<uint32_t>(n);
        samples += n * _stride;
        frames -= n;
        if (_filled == _bucketFrames) _close();
    }
}

void Peaks::finish(base::Status read) {
    if (_filled > 0) _close();
    // Stored before the flag's release, so whoever sees finished() true can read the reason.
    _readFailure = std::move(read);
    _finished.store(true, std::memory_order_release);
}

Peaks::Span Peaks::span(uint64_t from, uint64_t to, uint32_t channel) const {
    Span s;
    // One snapshot serves the whole query; the writer may move on meanwhile, and a second load
    // could disagree with the first.
    const uint64_t all = framesKnown();
    const uint64_t known = std::min(to, all);
    // Covers empty ranges, frames not yet known and channels not kept: the span stays zero, with
    // frames 0. Past this point at least one bucket is read.
    if (from >= known || channel >= _channels) return s;
    s.low = std::numeric_limits<int16_t>::max();
    s.high = std::numeric_limits<int16_t>::min();
    // The fine buckets [first, end) it touches, all finished; the coarse ones among them whole.
    const uint64_t first = from / _bucketFrames, end = (known - 1) / _bucketFrames + 1;
    // The start rounds up and the end down, so a coarse bucket still incomplete is never read.
    // With 512-frame buckets, [10000, 40000) touches fine buckets 19 to 78: fine 19 to 31, coarse
    // 2 and 3, then fine 64 to 78, or 30 reads instead of 60.
    const uint64_t coarseFirst = (first + kCoarse - 1) / kCoarse, coarseEnd = end / kCoarse;
    if (coarseFirst < coarseEnd) {
        _fine.take(first, coarseFirst * kCoarse, channel, _channels, s);
        _coarse.take(coarseFirst, coarseEnd, channel, _channels, s);
        _fine.take(coarseEnd * kCoarse, end, channel, _channels, s);
    } else {
        _fine.take(first, end, channel, _channels, s);
    }
    // Every bucket but the sound's last is whole.
    s.frames = std::min(end * _bucketFrames, all) - first * _bucketFrames;
    return s;
}

size_t Peaks::bytes() const {
    return _fine.bytes() + _coarse.bytes();
}

} // namespace playback
