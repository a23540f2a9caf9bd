#pragma once

// The ACM encoder: interleaved 16-bit PCM to a plain ACM stream, or one behind a WAVC header,
// that the decoder reads back at the input's rate, channel count and exact length in frames.
//
// Lossy streams run the decoder's transform backwards (acm/analysis.h), quantize every value of
// a block to a multiple of one step and pack each column with the cheapest code that holds it;
// one step for the whole stream is searched so that the file meets the bit rate asked for.
// Lossless streams use no transform (col_shift 0) and pack the samples themselves.

#include "base/result.h"

#include <array>
#include <cstdint>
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

// What the encoder wrote: the stream, and what it chose for it.
struct ACMEncoded {
    std::vector<uint8_t> bytes;
    uint32_t colShift = 0;
    uint32_t rowCount = 0;
    // Columns written with each column code.
    std::array<uint64_t, 32> columnCodes{};
    // Blocks analysed again because their values would have left 16 bits.
    uint32_t retries = 0;
    // The error the stream keeps to, as the encoder's own run of the decoder measured it: from
    // value fadeValues on, the largest difference between a decoded value and the input (0 for
    // lossless). From its zero state at the start the decoder cannot follow a loud start, so the
    // first fadeValues values (2 << col_shift) come as close as the encoder found, fading in when
    // that is closer.
    uint32_t maxError = 0;
    uint32_t fadeValues = 0;
};

// interleaved: frames * channels samples, channel 0 first. channels 1 or 2; sampleRate 4096 to
// 65535; at least one frame and at most 2^32 - 1 values; anything else is refused with the
// reason.
base::Result<ACMEncoded> acm_encode(std::span<const int16_t> interleaved, uint32_t channels,
                                    uint32_t sampleRate, const ACMEncodeOptions &options = {});
