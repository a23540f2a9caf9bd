#pragma once

// The ACM encoder: interleaved 16-bit PCM to a plain ACM stream, or one behind a WAVC header,
// that the decoder reads back at the input's rate, channel count and exact length in frames.
//
// It reads the sound twice, in pieces of any size, and holds only a few blocks of it at a time,
// so its memory does not grow with the sound. The first read plans: for a lossy stream how many
// bits each stretch of the sound takes at each step, for a lossless one which block layout packs
// it smallest. The second read writes the stream, piece by piece, as it is made.
//
// Lossy streams run the decoder's transform backwards (acm/analysis.h), quantize every value of
// a block to a multiple of its step and pack each column with the cheapest code that holds it;
// the blocks' steps follow one mean step for the whole sound, which the plan keeps where the file
// meets the bit rate asked for. Lossless streams use no transform (col_shift 0) and pack the
// samples themselves.

#include "base/result.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct ACMEncodeOptions {
    // Behind a WAVC header. A mono input always is: a plain ACM header that says one channel is
    // decoded as two.
    bool wavc = false;
    // Decodes to exactly the input samples; bitrate and colShift are not used.
    bool lossless = false;
    // Target average in kbit/s over the whole file, headers included; 0 for kDefaultBitsPerSample.
    uint32_t bitrate = 0;
    // Transform depth 0..15 (col_count = 1 << colShift); -1 for the encoder's choice.
    int colShift = -1;
};

// The default rate: a quarter of the 16-bit size (176 kbit/s for 22050 Hz stereo).
constexpr double kDefaultBitsPerSample = 4.0;

// What the encoder wrote and chose.
struct ACMEncoded {
    uint64_t size = 0; // bytes, headers included
    uint32_t colShift = 0;
    uint32_t rowCount = 0;
    // Columns written with each column code.
    std::array<uint64_t, 32> columnCodes{};
    // Analyses of blocks made again because their values, or the next block's, would have left
    // 16 bits: at most kMaxRetriesPerBlock a block (acm/encoder_blocks.h).
    uint32_t retries = 0;
    // The error the stream keeps to, as the encoder's own run of the decoder measured it: from
    // value fadeValues on, the largest difference between a decoded value and the input (0 for
    // lossless). From its zero state at the start the decoder cannot follow a loud start, so the
    // first fadeValues values (2 << col_shift) come as close as the encoder found, fading in when
    // that is closer.
    uint32_t maxError = 0;
    uint32_t fadeValues = 0;
    // The file's bit rate and, for a lossy stream, the one asked for, in kbit/s.
    double kbps = 0, askedKbps = 0;
    // When the file's rate lies more than 5% from the one asked: the rate it reached, and why.
    std::optional<base::Text> rateNote;
};

class ACMEncoder {
public:
    // Where the stream goes, in order; a failure there ends the encode with it.
    using Output = std::function<base::Status(std::span<const uint8_t>)>;

    // channels 1 or 2, sampleRate 4096 to 65535, colShift -1 to 15; anything else is refused with
    // the reason.
    static base::Result<ACMEncoder> create(uint32_t channels, uint32_t sampleRate,
                                           const ACMEncodeOptions &options = {});
    ACMEncoder(ACMEncoder &&) noexcept;
    ACMEncoder &operator=(ACMEncoder &&) noexcept;
    ~ACMEncoder();

    // The first read: the sound's samples, interleaved, channel 0 first, in pieces of any size.
    // A partial frame at the very end is left out.
    base::Status analyse(std::span<const int16_t> samples);
    // The first read is over; the stream begins at output. Refuses a sound of no frames or of
    // more than 2^32 - 1 values.
    base::Status startWriting(Output output);
    // The second read: the same samples, in pieces of any size.
    base::Status write(std::span<const int16_t> samples);
    // The second read is over: the end of the stream goes out. Fails when the second read gave
    // another sound than the first (a file that changed in between).
    base::Result<ACMEncoded> finish();

private:
    struct State;
    explicit ACMEncoder(std::unique_ptr<State> state);
    std::unique_ptr<State> _state;
};

struct ACMEncodedBytes : ACMEncoded {
    std::vector<uint8_t> bytes;
};

// The samples in memory, as a stream in memory: frames * channels samples. Refuses what the
// encoder refuses, and samples that do not make whole frames.
base::Result<ACMEncodedBytes> acm_encode(std::span<const int16_t> interleaved, uint32_t channels,
                                         uint32_t sampleRate, const ACMEncodeOptions &options = {});
