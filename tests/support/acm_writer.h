#pragma once

// Writes ACM streams for tests, tools and benchmarks.
//
// Quick use:
//   auto bytes = support::encodeLosslessACM(samples, 2, 22050);          // plain ACM, stereo
//   auto mono  = support::encodeLosslessACM(samples, 1, 22050, true);    // WAVC, stays mono
// The decoder returns exactly `samples` for such a stream. A plain ACM header that says 1 channel
// is decoded as 2 interleaved channels (the values come back in the same order, but the decoder
// counts half as many frames), so mono fixtures should use the WAVC layout.
//
// Full control: fill an ACMFile (headers with any field values, valid or not, and blocks whose
// columns name a column code and one amplitude index per row) and call writeACM. A block's value
// (row r, column j) decodes to index * s (before the inverse transform, which is skipped when
// col_shift is 0). BitWriter is public so that tests can append raw or deliberately broken bits.

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <utility>
#include <vector>

namespace support {

// Bits least significant first, bytes in order; the last byte is padded with zero bits.
class BitWriter {
public:
    // Appends the low `bits` bits of value (0 to 32 bits).
    void put(uint32_t value, unsigned bits);
    void putBytes(std::span<const uint8_t> bytes);
    size_t bitSize() const { return bits_; }
    const std::vector<uint8_t> &bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bits_ = 0;
};

// The 14-byte ACM header. The defaults form a valid header.
struct ACMHeader {
    uint32_t signature = 0x032897; // 24 bits
    uint32_t version = 1;          // 8 bits
    uint32_t valueTotal = 64;      // values over all channels
    uint32_t channels = 2;         // 16 bits
    uint32_t sampleRate = 22050;   // 16 bits
    uint32_t colShift = 0;         // 4 bits
    uint32_t rowCount = 32;        // 12 bits
};

// The 28-byte WAVC header put before an ACM header. The defaults form a valid header.
struct WAVCHeader {
    std::array<uint8_t, 4> tag = {'W', 'A', 'V', 'C'};
    std::array<uint8_t, 4> versionText = {'V', '1', '.', '0'};
    uint32_t unused0 = 0;
    uint32_t unused1 = 0;
    uint32_t headerLength = 28;    // 16 bits
    uint32_t headerLengthHigh = 0; // 16 bits
    uint32_t channels = 1;         // 16 bits
    uint32_t bitsPerSample = 16;   // 16 bits
    uint32_t sampleRate = 22050;
};

// One column: its 5-bit code and one amplitude index per row. Code 0 takes no indices (or all
// zero); codes without an unpacker (1, 2, 25, 28, 30, 31) write only the code.
struct ACMColumn {
    uint32_t code = 0;
    std::vector<int32_t> indices;
};

// One block: amplitude power p (4 bits), step s (16 bits) and col_count columns.
struct ACMBlock {
    uint32_t p = 0;
    uint32_t s = 0;
    std::vector<ACMColumn> columns;
};

struct ACMFile {
    std::optional<WAVCHeader> wavc;
    ACMHeader header;
    std::vector<ACMBlock> blocks;
};

// Smallest and largest amplitude index that a column code can pack; {0, 0} for code 0 and for
// codes without an unpacker.
std::pair<int32_t, int32_t> acmCodeRange(uint32_t code);

void writeACMHeader(BitWriter &out, const ACMHeader &header);
void writeWAVCHeader(BitWriter &out, const WAVCHeader &header);
// Packs the block with exactly its codes' packings. Throws std::invalid_argument when a column
// has the wrong number of indices or an index its code cannot pack. Prefix codes with a
// "two zero rows" symbol use it whenever the next row is zero too, or the row is the last one.
void writeACMBlock(BitWriter &out, const ACMBlock &block, uint32_t rowCount);
// Headers and blocks, in that order; the header is written as given (valueTotal is not derived).
std::vector<uint8_t> writeACM(const ACMFile &file);

// A block of col_count columns whose codes are drawn from `codes`, with random indices that each
// code can pack (about half of them zero, as in real streams), a random s from 1 to 64 and the
// smallest p whose amplitude range covers the indices.
ACMBlock randomACMBlock(uint32_t colShift, uint32_t rowCount, std::span<const uint32_t> codes,
                        std::mt19937 &rng);

// A whole stereo stream of `frames` frames made of such blocks, for benchmarks that want the
// transform and the unpackers to run as on game files.
std::vector<uint8_t> randomPackedACM(uint64_t frames, uint32_t rate, uint32_t colShift,
                                     uint32_t rowCount, std::span<const uint32_t> codes,
                                     uint32_t seed);

// A stream with col_shift 0 whose every value is one sample (code 16, p = 15, s = 1), so it
// decodes to exactly `interleaved`. The last block is padded with zero rows. rowCount should be a
// multiple of channels. Throws std::invalid_argument for an empty input or 0 channels.
std::vector<uint8_t> encodeLosslessACM(const std::vector<int16_t> &interleaved, uint32_t channels,
                                       uint32_t rate, bool wavc = false, uint32_t rowCount = 1024);

// A stereo stream of three one-column blocks of 32 values: a tone, one whose column code has no
// unpacker (it fails with "Corrupt file" at frame 16), and a tone again, which a decoder that
// reads on after the failure decodes. The header counts the two good blocks' values, so such a
// decoder reaches the stream's length.
std::vector<uint8_t> corruptBlockBetweenTwoGoodOnes();

} // namespace support
