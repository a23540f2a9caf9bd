#pragma once

// The encoder's window over the sound: the samples as they arrive, kept from the first one that a
// block still needs. Past the end of the sound the last frame repeats: the padding of the last
// block and the lookahead of the analysis are free there, and a held value costs the least.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace acm_detail {

class SampleWindow {
public:
    explicit SampleWindow(uint32_t channels) : _channels(channels), _last(channels, 0) {}

    void append(std::span<const int16_t> samples) {
        _values.insert(_values.end(), samples.begin(), samples.end());
        _received += samples.size();
    }

    // No more samples come; the sound is its first `total` (at least one frame, at most what was
    // received; the frame before `total` must still be held).
    void end(uint64_t total) {
        _ended = true;
        _end = total;
        for (uint32_t c = 0; c < _channels; ++c) _last[c] = at(total - _channels + c);
    }

    uint64_t received() const { return _received; }
    bool ended() const { return _ended; }
    // The sound's length once it has ended, else the values received.
    uint64_t total() const { return _ended ? _end : _received; }
    // Whether every value before `end` can be read.
    bool holds(uint64_t end) const { return _ended || end <= _received; }

    // Value i, from the first one still held on.
    int32_t operator[](uint64_t i) const {
        if (i < total()) return at(i);
        return _last[i % _channels];
    }

    // Nothing before value `first` is read again, but for the last frame received, which the end
    // repeats (a partial frame may follow it).
    void release(uint64_t first) {
        const uint64_t last = _received - std::min<uint64_t>(_received, 2 * _channels);
        if (first <= _first || last <= _first) return;
        const uint64_t drop = std::min(first, last) - _first;
        // Moved down only once half the buffer is dropped, so that each value moves once at most.
        if (drop < _values.size() / 2) return;
        _values.erase(_values.begin(), _values.begin() + static_cast<std::ptrdiff_t>(drop));
        _first += drop;
    }

private:
    int32_t at(uint64_t i) const { return _values[static_cast<size_t>(i - _first)]; }

    uint32_t _channels;
    std::vector<int16_t> _values; // from value _first on
    uint64_t _first = 0;
    uint64_t _received = 0;
    bool _ended = false;
    uint64_t _end = 0;
    std::vector<int32_t> _last; // the last frame, once the sound has ended
};

} // namespace acm_detail
