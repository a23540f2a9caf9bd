// Writes a few seconds of sine notes as a lossless ACM stream in memory, decodes it through the
// decoder's input operations and prints what the decoder reports, with a checksum of the samples
// and whether they came back unchanged. Exits non-zero when they did not.

#include "acm/acm.h"
#include "tests/support/acm_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kRate = 22050;
constexpr uint32_t kChannels = 2;

// A, C sharp, E and a closing A an octave up, each 0.75 s, with short fades against clicks; the
// right channel plays the note an octave down, softer.
std::vector<int16_t> phrase() {
    const double notes[] = {440.0, 554.37, 659.26, 880.0};
    const uint32_t noteFrames = kRate * 3 / 4, fade = kRate / 50;
    std::vector<int16_t> out;
    for (double f : notes) {
        for (uint32_t i = 0; i < noteFrames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double env = std::min(
                {1.0, static_cast<double>(i) / fade, static_cast<double>(noteFrames - i) / fade});
            out.push_back(static_cast<int16_t>(12000 * env * std::sin(2 * M_PI * f * t)));
            out.push_back(static_cast<int16_t>(6000 * env * std::sin(M_PI * f * t)));
        }
    }
    return out;
}

struct Memory {
    const std::vector<uint8_t> &bytes;
    size_t pos = 0;
};

int readMemory(void *dst, int size, int count, void *handle) {
    Memory &m = *static_cast<Memory *>(handle);
    const size_t n = std::min(static_cast<size_t>(size) * count, m.bytes.size() - m.pos);
    std::memcpy(dst, m.bytes.data() + m.pos, n);
    m.pos += n;
    return static_cast<int>(n);
}

int seekMemory(void *handle, int offset, int whence) {
    Memory &m = *static_cast<Memory *>(handle);
    if (whence != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > m.bytes.size()) return -1;
    m.pos = static_cast<size_t>(offset);
    return 0;
}

int closeMemory(void *) {
    return 0;
}

int lengthMemory(void *handle) {
    return static_cast<int>(static_cast<Memory *>(handle)->bytes.size());
}

uint32_t fnv1a(const std::vector<int16_t> &samples) {
    uint32_t h = 2166136261u;
    for (int16_t s : samples) {
        const uint16_t u = static_cast<uint16_t>(s);
        for (uint8_t b : {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)})
            h = (h ^ b) * 16777619u;
    }
    return h;
}

} // namespace

int main() {
    const std::vector<int16_t> input = phrase();
    const std::vector<uint8_t> bytes = support::encodeLosslessACM(input, kChannels, kRate);

    Memory memory{bytes};
    ACMStream *acm = nullptr;
    const int r =
        acm_open_decoder(&acm, &memory, {readMemory, seekMemory, closeMemory, lengthMemory}, 0);
    if (r < 0) {
        std::fprintf(stderr, "acm-facts: cannot open the stream: %s\n", acm_strerror(r));
        return 1;
    }

    std::vector<int16_t> decoded(static_cast<size_t>(acm_pcm_total(acm)) * acm_channels(acm));
    const int got =
        acm_read_loop(acm, decoded.data(), static_cast<uint32_t>(decoded.size() * 2), 0, 2, 1);
    if (got < 0) {
        std::fprintf(stderr, "acm-facts: decoding failed: %s\n", acm_strerror(got));
        acm_close(acm);
        return 1;
    }
    decoded.resize(static_cast<size_t>(got) / 2);
    const ACMStreamInfo *info = acm_info(acm);
    const bool same = decoded == input;

    std::printf("stream: %zu bytes, lossless ACM written in memory\n", bytes.size());
    std::printf("rate: %u Hz\n", acm_rate(acm));
    std::printf("channels: %u\n", acm_channels(acm));
    std::printf("frames: %u\n", acm_pcm_total(acm));
    std::printf("duration: %u ms\n", acm_time_total(acm));
    std::printf("bitrate: %u bit/s\n", acm_bitrate(acm));
    std::printf("col_shift: %u\n", info->col_shift);
    std::printf("columns: %u\n", info->col_count);
    std::printf("rows: %u per block\n", info->row_count);
    std::printf("decoded: %zu samples\n", decoded.size());
    std::printf("checksum: %08x (FNV-1a of the decoded samples, little-endian)\n", fnv1a(decoded));
    std::printf("matches input: %s\n", same ? "yes" : "no");
    acm_close(acm);
    return same ? 0 : 1;
}
