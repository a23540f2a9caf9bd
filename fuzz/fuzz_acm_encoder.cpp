// The ACM encoder on arbitrary PCM and options, its every stream read back by the decoder.
//
// Input: a 4-byte control prefix, then the samples (16-bit little endian, interleaved).
//   byte 0: low 2 bits: channels - 1 (0 and 1 are encoded, 2 and 3 refused: 3 and 4 channels);
//           bit 2: WAVC; bit 3: lossless; bits 4-7: col_shift + 1 (0: the encoder's choice, up
//           to 15)
//   byte 1: the rate, 4000 + 250 * byte (a few below 4096 and above 65535 are refused)
//   bytes 2, 3: the bit rate in kbit/s, little endian (0: the default)
//
// Checks: the encoder refuses exactly what a stream cannot hold; every stream it writes opens
// with the input's channels, rate and length in frames, decodes to that many frames and ends
// there, lossless ones to the input itself, lossy ones exactly as far off as the encoder states;
// the sound handed over in pieces of another size (1 to 4096 values, from the input's length)
// makes the same stream, which goes out in pieces of its own.

#include "acm/acm.h"
#include "acm/encoder.h"
#include "fuzz/check.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

using fuzz::require;

struct Input {
    const std::vector<uint8_t> *bytes;
    size_t pos;
};

int readMem(void *dst, int size, int n, void *handle) {
    auto *in = static_cast<Input *>(handle);
    const size_t k = std::min(static_cast<size_t>(size) * n, in->bytes->size() - in->pos);
    std::memcpy(dst, in->bytes->data() + in->pos, k);
    in->pos += k;
    return static_cast<int>(k);
}

int lengthMem(void *handle) {
    return static_cast<int>(static_cast<Input *>(handle)->bytes->size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fuzz::HeapBound bound(size, 64, 16ull << 20);
    if (size < 4) return 0;
    const uint32_t channels = (data[0] & 3) + 1;
    ACMEncodeOptions options;
    options.wavc = data[0] & 4;
    options.lossless = data[0] & 8;
    options.colShift = (data[0] >> 4) - 1;
    const uint32_t rate = 4000 + 250u * data[1];
    options.bitrate = data[2] | data[3] << 8;
    std::vector<int16_t> samples((size - 4) / 2);
    if (!samples.empty()) std::memcpy(samples.data(), data + 4, samples.size() * 2);

    const auto encoded = acm_encode(samples, channels, rate, options);
    const bool holdable = channels <= 2 && rate >= 4096 && rate <= 65535 && !samples.empty() &&
                          samples.size() % channels == 0;
    require(static_cast<bool>(encoded) == holdable,
            "refused a sound a stream holds, or the reverse");
    if (!encoded) {
        require(!encoded.failure().reason.empty(), "a refusal without a reason");
        return 0;
    }

    // The same sound in pieces, both reads.
    auto encoder = ACMEncoder::create(channels, rate, options);
    require(static_cast<bool>(encoder), "refused in pieces what it took whole");
    const size_t piece = 1 + (size * 2654435761u >> 7) % 4096;
    const auto inPieces = [&](auto &&take) {
        for (size_t done = 0; done < samples.size(); done += piece)
            require(static_cast<bool>(take(std::span<const int16_t>(samples).subspan(
                        done, std::min(piece, samples.size() - done)))),
                    "refused a piece");
    };
    inPieces([&](std::span<const int16_t> p) { return encoder->analyse(p); });
    std::vector<uint8_t> streamed;
    require(static_cast<bool>(encoder->startWriting([&](std::span<const uint8_t> bytes) {
                streamed.insert(streamed.end(), bytes.begin(), bytes.end());
                return base::Status();
            })),
            "refused to start writing");
    inPieces([&](std::span<const int16_t> p) { return encoder->write(p); });
    require(static_cast<bool>(encoder->finish()), "refused to finish");
    require(streamed == encoded->bytes, "the stream in pieces differs from the whole one");

    Input in{&encoded->bytes, 0};
    ACMStream *acm = nullptr;
    require(acm_open_decoder(&acm, &in, {readMem, nullptr, nullptr, lengthMem}, 0) == 0,
            "the stream does not open");
    const uint64_t frames = samples.size() / channels;
    require(acm_channels(acm) == channels, "the channels changed");
    require(acm_rate(acm) == rate, "the rate changed");
    require(acm_pcm_total(acm) == frames, "the length changed");
    require(acm_is_wavc(acm) == (options.wavc || channels == 1), "the header layout");
    std::vector<int16_t> out(samples.size() + 64);
    const int got = acm_read_loop(acm, out.data(), static_cast<uint32_t>(out.size() * 2), 0, 2, 1);
    require(got == static_cast<int>(samples.size() * 2), "decoded a different length");
    require(acm_read(acm, out.data(), 64, 0, 2, 1) == 0, "the stream goes on past its length");
    acm_close(acm);
    int worst = 0;
    for (size_t i = encoded->fadeValues; i < samples.size(); ++i)
        worst = std::max(worst, std::abs(out[i] - samples[i]));
    require(worst == static_cast<int>(encoded->maxError),
            "the values are further off or closer than the encoder said");
    return 0;
}
