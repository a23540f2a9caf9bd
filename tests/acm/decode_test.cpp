#include "acm/acm.h"
#include "tests/acm/memory_input.h"
#include "tests/acm/reference_model.h"
#include "tests/support/acm_writer.h"

#include <gtest/gtest.h>

using namespace acmtest;
using support::ACMBlock;
using support::ACMColumn;
using support::ACMFile;

namespace {

// Linear code 16 columns holding the given indices, one row per block entry.
ACMBlock rowBlock(uint32_t s, std::vector<std::vector<int32_t>> columns) {
    ACMBlock b{15, s, {}};
    for (auto &c : columns) b.columns.push_back(ACMColumn{16, std::move(c)});
    return b;
}

std::vector<int16_t> decodeFile(const ACMFile &f, int *last = nullptr, uint32_t bytes = 4096) {
    MemoryInput in(support::writeACM(f));
    int code;
    Stream s = open(in, &code);
    EXPECT_EQ(code, 0);
    return s ? readAll(s.get(), last, bytes) : std::vector<int16_t>{};
}

} // namespace

// Worked by hand: col_shift 1, one row per block, so each block is one two-row pass of the
// filter over a single column, plus the +1 step, with the carry running into the next block.
// The values are chosen so that the +1 survives the final shift.
//   block 0: [5, 3]   -> [5 + 1, 2*5 - 3 + 1] = [6, 8]               -> >> 1: [3, 4]
//   block 1: [6, -2]  -> [5 + 2*3 + 6 + 1, 2*6 - 3 + 2 + 1] = [18, 12] -> [9, 6]
TEST(AcmTransform, TwoColumnsByHand) {
    ACMFile f;
    f.header.colShift = 1;
    f.header.rowCount = 1;
    f.header.valueTotal = 4;
    f.blocks = {rowBlock(1, {{5}, {3}}), rowBlock(1, {{6}, {-2}})};
    int last;
    EXPECT_EQ(decodeFile(f, &last), (std::vector<int16_t>{3, 4, 9, 6}));
    EXPECT_EQ(last, 0);
}

// Worked by hand: col_shift 2, block [3, 2, 1, 0] as two rows of two columns:
//   pass 1 (L 2): [3, 2, 2*3 - 1, 2*2 - 0] = [3, 2, 5, 4], +1 on column 0: [4, 2, 6, 4]
//   pass 2 (L 1): [4, 2*4 - 2, 4 + 2*2 + 6, 2*6 - 2 - 4] = [4, 6, 14, 6]
//   >> 2: [1, 1, 3, 1]
TEST(AcmTransform, FourColumnsByHand) {
    ACMFile f;
    f.header.colShift = 2;
    f.header.rowCount = 1;
    f.header.valueTotal = 4;
    f.blocks = {rowBlock(1, {{3}, {2}, {1}, {0}})};
    EXPECT_EQ(decodeFile(f), (std::vector<int16_t>{1, 1, 3, 1}));
}

// Against the plain model: every col_shift's step_rows, row counts that leave a short last
// chunk, and several blocks so that the carry runs on.
TEST(AcmTransform, MatchesTheModel) {
    struct Case {
        unsigned shift, rows;
    } cases[] = {{1, 3},  {1, 1030}, {2, 600}, {3, 7},  {4, 130}, {7, 30},
                 {7, 14}, {8, 9},    {9, 5},   {10, 3}, {11, 2},  {15, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " rows " << c.rows);
        const ACMFile f = randomFile(c.shift, c.rows, 3, kAllCodes, c.shift * 100 + c.rows);
        int last;
        EXPECT_EQ(decodeFile(f, &last), referenceDecode(f));
        EXPECT_EQ(last, 0);
    }
}

TEST(AcmOutput, SampleConversion) {
    // Block 0, [74564, 74564], decodes to [v + 1, 2v - v + 1] = [0x12345, 0x12345] and leaves the
    // carry at 74564 twice; block 1, zeros, then gives [3 * 74564 + 1, -74564 + 1].
    //   0x12345 >> 1 = 0x91a2;  223693 >> 1 = 0x1b4e6;  -74563 >> 1 = -37282 = 0x...6e5e
    ACMFile f;
    f.header.colShift = 1;
    f.header.rowCount = 1;
    f.header.valueTotal = 4;
    f.blocks = {rowBlock(4, {{18641}, {18641}}), rowBlock(1, {{0}, {0}})};
    struct Case {
        int bigEndian, sgned;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, 1, {0xa2, 0x91, 0xa2, 0x91, 0xe6, 0xb4, 0x5e, 0x6e}},
        {0, 0, {0xa2, 0x11, 0xa2, 0x11, 0xe6, 0x34, 0x5e, 0xee}},
        {1, 1, {0x91, 0xa2, 0x91, 0xa2, 0xb4, 0xe6, 0x6e, 0x5e}},
        {1, 0, {0x11, 0xa2, 0x11, 0xa2, 0x34, 0xe6, 0xee, 0x5e}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "big " << c.bigEndian << " signed " << c.sgned);
        MemoryInput in(support::writeACM(f));
        int code;
        Stream s = open(in, &code);
        ASSERT_EQ(code, 0);
        std::vector<uint8_t> out(8);
        EXPECT_EQ(acm_read_loop(s.get(), out.data(), 8, c.bigEndian, 2, c.sgned), 8);
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(AcmRead, OnlyTwoByteSamples) {
    MemoryInput in(support::encodeLosslessACM({1, 2, 3, 4}, 2, 22050));
    int code;
    Stream s = open(in, &code);
    ASSERT_EQ(code, 0);
    uint8_t out[8];
    for (int width : {0, 1, 3, 4})
        EXPECT_EQ(acm_read(s.get(), out, 8, 0, width, 1), ACM_ERR_BADFMT);
    EXPECT_EQ(acm_pcm_tell(s.get()), 0u);
    EXPECT_EQ(readAll(s.get()), (std::vector<int16_t>{1, 2, 3, 4}));
}

// Calls deliver from one block at most, cut at the buffer, at value_total and at whole frames.
TEST(AcmRead, CallSizes) {
    std::vector<int16_t> samples(300);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7 - 1000);
    struct Case {
        const char *name;
        uint32_t channels, rows;
        bool wavc;
        size_t count;
        uint32_t bytes;
        std::vector<int> results;
    } cases[] = {
        {"block cut by value_total", 2, 64, false, 100, 4096, {128, 72, 0, 0}},
        {"exact blocks", 2, 50, false, 100, 4096, {100, 100, 0}},
        {"buffer smaller than block", 2, 64, false, 100, 100, {100, 28, 72, 0}},
        {"3 bytes mono", 1, 64, true, 3, 3, {2, 2, 2, 0}},
        {"2 bytes stereo", 2, 64, false, 4, 2, {0, 0}},
        {"odd byte dropped", 2, 64, false, 4, 7, {4, 4, 0}},
        // A block of 3 values on two channels: the odd value cannot be delivered, and reading
        // ends there.
        {"block not a multiple of channels", 2, 3, false, 6, 4096, {4, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> in16(samples.begin(), samples.begin() + c.count);
        MemoryInput in(support::encodeLosslessACM(in16, c.channels, 22050, c.wavc, c.rows));
        int code;
        Stream s = open(in, &code);
        ASSERT_EQ(code, 0);
        std::vector<uint8_t> buf(c.bytes);
        std::vector<int> results;
        std::vector<int16_t> got;
        for (size_t i = 0; i < c.results.size(); ++i) {
            const int r = acm_read(s.get(), buf.data(), c.bytes, 0, 2, 1);
            results.push_back(r);
            for (int b = 0; b + 1 < r; b += 2)
                got.push_back(static_cast<int16_t>(buf[b] | buf[b + 1] << 8));
        }
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(got, std::vector<int16_t>(in16.begin(), in16.begin() + got.size()));
        EXPECT_EQ(acm_pcm_tell(s.get()), got.size() / c.channels);
    }
}

TEST(AcmRead, NullBufferCountsWithoutWriting) {
    std::vector<int16_t> samples(6000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i);
    MemoryInput in(support::encodeLosslessACM(samples, 2, 22050, false, 4000));
    int code;
    Stream s = open(in, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(acm_read(s.get(), nullptr, 4096, 0, 2, 1), 4096);
    EXPECT_EQ(acm_pcm_tell(s.get()), 1024u);
    EXPECT_EQ(acm_read(s.get(), nullptr, 4096, 0, 2, 1), 2 * (4000 - 2048));
    EXPECT_EQ(readAll(s.get()), std::vector<int16_t>(samples.begin() + 4000, samples.end()));
}

// The input ending where a block or a column code begins ends the stream cleanly, for good.
TEST(AcmRead, InputEndingBetweenBlocksEndsTheStream) {
    ACMFile f = randomFile(3, 16, 4, kAllCodes, 11);
    f.header.valueTotal += 1000; // the header promises more than the data holds
    const std::vector<int16_t> want = referenceDecode(f);
    // Cut in the next block's p, s and at its second column's code.
    support::BitWriter w;
    for (int extra : {0, 1, 2}) {
        SCOPED_TRACE(extra);
        support::BitWriter b;
        support::writeACMHeader(b, f.header);
        for (const ACMBlock &blk : f.blocks) support::writeACMBlock(b, blk, 16);
        if (extra >= 1) b.put(3, 4);
        if (extra >= 2) b.put(1, 16), b.put(0, 5);
        MemoryInput in(b.bytes());
        int code;
        Stream s = open(in, &code);
        ASSERT_EQ(code, 0);
        int last;
        EXPECT_EQ(readAll(s.get(), &last), want);
        EXPECT_EQ(last, 0);
        uint8_t buf[64];
        EXPECT_EQ(acm_read(s.get(), buf, 64, 0, 2, 1), 0);
        EXPECT_EQ(acm_read(s.get(), buf, 64, 0, 2, 1), 0);
    }
}

TEST(AcmRead, ReadFailureWhileDecoding) {
    std::vector<int16_t> samples(100000, 5);
    MemoryInput in(support::encodeLosslessACM(samples, 2, 22050));
    int code;
    Stream s = open(in, &code);
    ASSERT_EQ(code, 0);
    in.failReadAt = 65536;
    int last;
    const std::vector<int16_t> got = readAll(s.get(), &last);
    EXPECT_EQ(last, ACM_ERR_READ);
    EXPECT_LT(got.size(), 65536u / 2);
    EXPECT_EQ(got, std::vector<int16_t>(got.size(), 5));
}
