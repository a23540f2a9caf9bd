#include "base/bytes.h"

#include <gtest/gtest.h>

TEST(Bytes, LittleEndianReadsStopAtTheEnd) {
    const std::vector<uint8_t> d = {0x01, 0x02, 0x03, 0x04, 0x05};
    EXPECT_EQ(base::readU32LE(d, 0), 0x04030201u);
    EXPECT_EQ(base::readU32LE(d, 1), 0x05040302u);
    EXPECT_EQ(base::readU32LE(d, 2), std::nullopt);
    EXPECT_EQ(base::readU32LE(d, SIZE_MAX), std::nullopt);
    EXPECT_EQ(base::readU16LE(d, 3), 0x0504u);
    EXPECT_EQ(base::readU16LE(d, 4), std::nullopt);
    EXPECT_TRUE(base::inBounds(d, 5, 0));
    EXPECT_FALSE(base::inBounds(d, 4, 2));
    EXPECT_FALSE(base::inBounds(d, UINT64_MAX, 1));
}
