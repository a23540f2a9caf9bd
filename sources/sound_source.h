#pragma once

// A sound source: one playable stream. It tells its facts (rate, channels, length), tells and
// moves its position, and reads interleaved signed 16-bit samples in the machine's byte order,
// channel 0 first. Positions and lengths are in frames, a frame being one sample of every
// channel. A source belongs to one thread at a time; it takes no lock.
//
// The player reads sources on the audio thread: there, an implementation that decodes from
// memory allocates nothing, takes no lock and makes no system call while it reads or seeks.

#include "base/bytes.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>

class SoundSource {
public:
    virtual ~SoundSource() = default;

    // Frames per second, channels per frame, the length in frames and in seconds.
    virtual uint32_t rate() const = 0;
    virtual uint32_t channels() const = 0;
    virtual uint64_t PCMTotal() const = 0;
    virtual double timeTotal() const = 0;

    // The current frame: PCMTotal() once the source was read to its end (and not before, for an
    // intact stream).
    virtual uint64_t PCMTell() const = 0;
    // Moves to a frame from 0 to PCMTotal(): PCMTell() is then that frame, and the next samples
    // are its own. What a frame past the end does is the source's to say.
    virtual void PCMSeek(uint64_t frame) = 0;

    // Writes up to `frames` whole frames (channels() samples each) from the current position and
    // returns how many it wrote: fewer only at the end of the source or where decoding stops,
    // 0 there.
    virtual size_t readFrames(int16_t *samples, size_t frames) = 0;

    // Once reading has stopped: success when the source gave all its frames as they are, else
    // the failure it met on the way (reading may go on past a damaged stretch) or where it ended
    // short of PCMTotal().
    virtual base::Status readFailure() const = 0;

    // The bytes the source decodes, for a source that holds them; none for one that streams its
    // input.
    virtual base::Bytes data() const { return nullptr; }
};
