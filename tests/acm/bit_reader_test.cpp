#include "acm/acm.h"
#include "acm/bit_reader.h"
#include "tests/acm/memory_input.h"
#include "tests/support/acm_writer.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace acmtest;

namespace {

// A plain header followed by the given bytes; the bit reader then stands at byte 14.
std::vector<uint8_t> headerThen(std::vector<uint8_t> tail) {
    support::BitWriter w;
    support::writeACMHeader(w, support::ACMHeader{});
    std::vector<uint8_t> out = w.bytes();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

} // namespace

TEST(AcmBitReader, LeastSignificantBitFirst) {
    MemoryInput in(headerThen({0xb5, 0x3c, 0xff, 0x01, 0x80}));
    int code;
    Stream s = open(in, &code);
    ASSERT_EQ(code, 0);
    using acm_detail::get_bits;
    EXPECT_EQ(get_bits(s.get(), 1), 1);
    EXPECT_EQ(get_bits(s.get(), 2), 2);       // bits 1, 2 of 0xb5
    EXPECT_EQ(get_bits(s.get(), 9), 0x196);   // 10110 from 0xb5, then 1100 from 0x3c
    EXPECT_EQ(get_bits(s.get(), 20), 0x1ff3); // 0011 of 0x3c, 0xff, 0x01 ...
    EXPECT_EQ(get_bits(s.get(), 8), 0x80);
}

// The end of the input is followed by one zero byte: with 5 bits left a 13-bit request succeeds
// and a 14-bit one fails.
TEST(AcmBitReader, EndOfInputGivesOneZeroByte) {
    using acm_detail::get_bits;
    for (unsigned request : {13u, 14u}) {
        SCOPED_TRACE(request);
        MemoryInput in(headerThen({0xb5}));
        int code;
        Stream s = open(in, &code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(get_bits(s.get(), 3), 5);
        EXPECT_EQ(get_bits(s.get(), request), request == 13 ? 0x16 : ACM_ERR_UNEXPECTED_EOF);
        // The bits held before a failed request are gone with it.
        EXPECT_EQ(get_bits(s.get(), 1), ACM_ERR_UNEXPECTED_EOF);
        // Once ended, the input is not read again.
        const size_t reads = in.readSizes.size();
        EXPECT_LT(get_bits(s.get(), 24), 0);
        EXPECT_EQ(in.readSizes.size(), reads);
    }
}

TEST(AcmBitReader, ReadFailureIsReported) {
    MemoryInput in(headerThen({0xb5, 0x3c}));
    int code;
    Stream s = open(in, &code);
    ASSERT_EQ(code, 0);
    in.failReadAt = 0;
    EXPECT_EQ(acm_detail::get_bits(s.get(), 24), ACM_ERR_READ);
}

// Reads of 64 KiB, however few bytes each read hands out, and samples that cross every buffer
// boundary come back whole.
TEST(AcmBitReader, RefillsAcrossReadsOfAnySize) {
    std::vector<int16_t> samples(100000);
    std::iota(samples.begin(), samples.end(), -50000);
    const std::vector<uint8_t> bytes = support::encodeLosslessACM(samples, 2, 22050, false, 250);
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{5}, size_t{4099}, SIZE_MAX}) {
        SCOPED_TRACE(chunk);
        MemoryInput in(bytes);
        in.chunk = chunk;
        int code;
        Stream s = open(in, &code);
        ASSERT_EQ(code, 0);
        int last;
        EXPECT_EQ(readAll(s.get(), &last, 1000), samples);
        EXPECT_EQ(last, 0);
        for (int n : in.readSizes) ASSERT_EQ(n, 65536);
        // Only the last four bytes may still be held in the bit word.
        EXPECT_LE(acm_raw_tell(s.get()), bytes.size() + 1);
        EXPECT_GE(acm_raw_tell(s.get()) + 4, bytes.size());
    }
}
