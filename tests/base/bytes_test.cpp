/*
 * Checks that little-endian reads and range checks refuse whatever would run past the end of the
 * buffer, and that a slice shares its parent's storage, keeps it alive and is cut to the parent's
 * length.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

TEST(Bytes, LittleEndianReadsStopAtTheEnd) {
    const std::vector<uint8_t> d = {0x01, 0x02, 0x03, 0x04, 0x05};
    EXPECT_EQ(base::readU32LE(d, 0), 0x04030201u);
    EXPECT_EQ(base::readU32LE(d, 1), 0x05040302u);
    EXPECT_EQ(base::readU32LE(d, 2), std::nullopt);
    // Adding four to this offset would wrap round to 3, so a check on the sum would let it
    // through.
    EXPECT_EQ(base::readU32LE(d, SIZE_MAX), std::nullopt);
    EXPECT_EQ(base::readU16LE(d, 3), 0x0504u);
    EXPECT_EQ(base::readU16LE(d, 4), std::nullopt);
    EXPECT_TRUE(base::inBounds(d, 5, 0));
    EXPECT_FALSE(base::inBounds(d, 4, 2));
    EXPECT_FALSE(base::inBounds(d, UINT64_MAX, 1));
}

TEST(Bytes, APartSharesItsBufferKeepsItAliveAndStaysInside) {
    base::Bytes whole = base::makeBytes({1, 2, 3, 4, 5, 6});
    const uint8_t *start = whole->data();
    const base::Bytes middle = base::sliceBytes(whole, 2, 3);
    const base::Bytes clamped = base::sliceBytes(whole, 4, 100);
    const base::Bytes past = base::sliceBytes(whole, 9, 1);
    // Offsets count from the slice, not the whole: 2 + 1 is index 3, value 4.
    const base::Bytes inner = base::sliceBytes(middle, 1, 1);
    whole.reset();
    EXPECT_EQ(middle->data(), start + 2);
    EXPECT_EQ(*middle, (std::vector<uint8_t>{3, 4, 5}));
    EXPECT_EQ(*clamped, (std::vector<uint8_t>{5, 6}));
    ASSERT_TRUE(past);
    EXPECT_TRUE(past->empty());
    EXPECT_EQ(*inner, (std::vector<uint8_t>{4}));
    EXPECT_FALSE(base::sliceBytes(nullptr, 0, 1));
}
