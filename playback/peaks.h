#pragma once

// The waveform's peaks of one sound: for every bucket of frames and every channel, the lowest and
// the highest sample and the sum of their squares, from which a picture of any width is drawn (the
// extremes of each pixel column and its RMS band). One writer (the background pass,
// playback/index_pass.h) adds the samples in order; readers on other threads see every bucket it
// has finished, and nothing else, without a lock.
//
// A fine bucket holds a power of two of frames, at most 512, so that a sound has 16384 buckets or
// more when it can: 8 bytes a channel for 512 frames is 0.78% of the 16-bit samples. A coarse
// bucket sums 16 fine ones (0.05% more): a span reads the coarse buckets it covers whole and fine
// ones only at its ends, so a column of a long sound drawn 2000 pixels wide reads a few dozen
// buckets instead of hundreds. The first two channels are kept (the others are not drawn). The
// buckets are laid out as the samples come, so a sound that claims more frames than it holds
// takes no more; a claim of more than 2^22 fine buckets makes them longer.

#include "base/result.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace playback {

class Peaks {
public:
    struct Bucket {
        int16_t low = 0, high = 0;
        float squares = 0;
    };
    // What a stretch holds in one channel; frames 0 when none of it is in.
    struct Span {
        int16_t low = 0, high = 0;
        double squares = 0;
        uint64_t frames = 0;
    };

    // For a sound of frames frames and channels channels (1 or more).
    Peaks(uint64_t frames, uint32_t channels);
    ~Peaks();
    Peaks(const Peaks &) = delete;
    Peaks &operator=(const Peaks &) = delete;

    uint64_t frames() const { return _frames; }
    uint32_t channels() const { return _channels; } // those kept: 1 or 2
    uint32_t bucketFrames() const { return _bucketFrames; }
    // Frames whose buckets are in, from the first.
    uint64_t framesKnown() const { return _framesKnown.load(std::memory_order_acquire); }
    // The writer has been through the whole sound (which may have ended short of frames()).
    bool finished() const { return _finished.load(std::memory_order_acquire); }
    // Once finished: why the sound's reading stopped short (its source's readFailure), or
    // success.
    const base::Status &readFailure() const { return _readFailure; }
    // How far the writer has come, in sixty-fourths of frames(): readers are told when it moves
    // on, so that they draw again a few dozen times at most while the peaks come in.
    uint32_t sixtyFourthsKnown() const {
        using Wide = unsigned __int128;
        return _frames == 0 ? 64 : static_cast<uint32_t>(Wide{framesKnown()} * 64 / _frames);
    }

    // Writer: the next frames of the sound, interleaved; those past frames() are left out.
    void add(const int16_t *samples, size_t frames);
    // Writer: the sound ends here, for that reason; the last bucket counts what it has.
    void finish(base::Status read = {});

    // Reader: what the frames [from, to) hold in a channel, over the finished buckets they touch.
    Span span(uint64_t from, uint64_t to, uint32_t channel) const;

    // Bytes the buckets take; once finished.
    size_t bytes() const;

    // Fine buckets in a coarse one.
    static constexpr uint32_t kCoarse = 16;

private:
    static constexpr uint32_t kChunkShift = 16;
    static constexpr size_t kChunks = 64; // at most 2^22 entries (buckets times channels)

    // The buckets of one level, entry bucket * channels + channel, in chunks of a power of two of
    // entries made as the writer reaches them.
    struct Level {
        std::array<std::unique_ptr<Bucket[]>, kChunks> chunks;
        uint32_t shift = kChunkShift; // less for a short sound

        Bucket &slot(uint64_t entry);
        // Adds the buckets [from, to) of a channel, of channels, to s.
        void take(uint64_t from, uint64_t to, uint32_t channel, uint32_t channels, Span &s) const;
        size_t bytes() const;
    };
    // What the writer gathers for the bucket of a level it fills.
    struct Gathered {
        int16_t low[2], high[2];
        double squares[2];
        Gathered();
        void into(Level &level, uint64_t bucket, uint32_t channels);
    };

    void _close(); // the bucket being filled is done

    uint64_t _frames;
    uint32_t _stride;   // the sound's channels
    uint32_t _channels; // those kept
    uint32_t _bucketFrames = 1;
    Level _fine, _coarse;
    std::atomic<uint64_t> _framesKnown{0};
    std::atomic<bool> _finished{false};
    base::Status _readFailure; // written before _finished
    // The writer's buckets in progress.
    uint64_t _filling = 0; // the fine one's index
    uint32_t _filled = 0;  // its frames so far
    Gathered _fineSoFar, _coarseSoFar;
};

// The peaks of a playlist's sources, as the background pass fills them: one per entry, and for
// each entry its epilogue's (null when it has none; entries naming the same file share one).
struct PlaylistPeaks {
    std::vector<std::shared_ptr<Peaks>> entries;
    std::vector<std::shared_ptr<Peaks>> epilogues;
};

} // namespace playback
