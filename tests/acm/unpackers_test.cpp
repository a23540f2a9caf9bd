#include "acm/acm.h"
#include "tests/acm/memory_input.h"
#include "tests/acm/reference_model.h"
#include "tests/support/acm_writer.h"

#include <gtest/gtest.h>

#include <random>

using namespace acmtest;
using support::ACMBlock;
using support::ACMColumn;
using support::ACMFile;

namespace {

// A mono stream with col_shift 0 (no transform): the decoded values are index * s.
ACMFile monoFile(uint32_t rows) {
    ACMFile f;
    f.wavc.emplace();
    f.header.channels = 1;
    f.header.colShift = 0;
    f.header.rowCount = rows;
    f.header.valueTotal = 0;
    return f;
}

void addBlock(ACMFile &f, uint32_t p, uint32_t s, uint32_t code, std::vector<int32_t> indices) {
    f.blocks.push_back(ACMBlock{p, s, {ACMColumn{code, std::move(indices)}}});
    f.header.valueTotal += f.header.rowCount;
}

std::vector<int16_t> expected(const ACMFile &f) {
    std::vector<int16_t> out;
    for (const ACMBlock &b : f.blocks)
        for (uint32_t r = 0; r < f.header.rowCount; ++r) {
            const auto &idx = b.columns[0].indices;
            out.push_back(
                static_cast<int16_t>(idx.empty() ? 0 : idx[r] * static_cast<int32_t>(b.s)));
        }
    return out;
}

std::vector<int16_t> decode(const ACMFile &f, int *last) {
    MemoryInput in(support::writeACM(f));
    int code;
    Stream s = open(in, &code);
    EXPECT_EQ(code, 0);
    return s ? readAll(s.get(), last) : std::vector<int16_t>{};
}

} // namespace

// Every code packs its whole index range; blocks of different codes follow one another, so a
// column that takes one bit too many or too few breaks the next block.
TEST(AcmUnpackers, EveryCodeRoundTrips) {
    std::mt19937 rng(7);
    for (uint32_t rows : {1u, 2u, 3u, 4u, 5u, 7u, 64u}) {
        ACMFile f = monoFile(rows);
        for (uint32_t code : kAllCodes) {
            const auto [lo, hi] = support::acmCodeRange(code);
            for (int pattern = 0; pattern < 4; ++pattern) {
                std::vector<int32_t> idx(rows);
                std::uniform_int_distribution<int32_t> any(lo, hi);
                for (uint32_t r = 0; r < rows; ++r) {
                    switch (pattern) {
                    case 0:
                        idx[r] = r % 2 ? hi : lo;
                        break; // the extremes
                    case 1:
                        idx[r] = 0;
                        break; // only zeros
                    case 2:
                        idx[r] = r % 3 == 1 ? any(rng) : 0;
                        break; // lone and paired zeros
                    default:
                        idx[r] = any(rng);
                        break;
                    }
                }
                addBlock(f, 15, 3, code, idx);
            }
        }
        SCOPED_TRACE(rows);
        int last;
        EXPECT_EQ(decode(f, &last), expected(f));
        EXPECT_EQ(last, 0);
    }
}

// Bit patterns written field by field, independently of the writer's packing; a block of code
// 16 follows each, so a column that reads too few or too many bits shows in it.
TEST(AcmUnpackers, BitPatterns) {
    using Fields = std::vector<std::pair<uint32_t, unsigned>>; // value, width
    struct Case {
        uint32_t code;
        Fields fields;
        std::vector<int16_t> rows;
    } cases[] = {
        {3, {{0, 3}, {7, 3}, {4, 3}}, {-4, 3, 0}},
        {16, {{0, 16}, {65535, 16}, {32768, 16}}, {-32768, 32767, 0}},
        {17,
         {{0, 1}, {1, 1}, {0, 1}, {1, 1}, {1, 1}, {0, 1}, {1, 1}, {1, 1}, {1, 1}},
         {0, 0, 0, -1, 1}},
        {17, {{1, 1}, {1, 1}, {1, 1}, {0, 1}}, {1, 0}}, // a last row of 0 ends the column
        {18, {{0, 1}, {1, 1}, {0, 1}, {1, 1}, {1, 1}}, {0, -1, 1}},
        {20,
         {{0, 1},
          {1, 1},
          {0, 1},
          {1, 1},
          {1, 1},
          {0, 2},
          {1, 1},
          {1, 1},
          {1, 2},
          {1, 1},
          {1, 1},
          {2, 2},
          {1, 1},
          {1, 1},
          {3, 2}},
         {0, 0, 0, -2, -1, 1, 2}},
        {21,
         {{0, 1}, {1, 1}, {0, 2}, {1, 1}, {1, 2}, {1, 1}, {2, 2}, {1, 1}, {3, 2}},
         {0, -2, -1, 1, 2}},
        {23,
         {{0, 1},
          {1, 1},
          {0, 1},
          {1, 1},
          {1, 1},
          {0, 1},
          {0, 1},
          {1, 1},
          {1, 1},
          {0, 1},
          {1, 1},
          {1, 1},
          {1, 1},
          {1, 1},
          {0, 2},
          {1, 1},
          {1, 1},
          {1, 1},
          {3, 2}},
         {0, 0, 0, -1, 1, -3, 3}},
        {24,
         {{0, 1},
          {1, 1},
          {0, 1},
          {0, 1},
          {1, 1},
          {0, 1},
          {1, 1},
          {1, 1},
          {1, 1},
          {1, 2},
          {1, 1},
          {1, 1},
          {2, 2}},
         {0, -1, 1, -2, 2}},
        {26,
         {{0, 1},
          {1, 1},
          {0, 1},
          {1, 1},
          {1, 1},
          {0, 3},
          {1, 1},
          {1, 1},
          {3, 3},
          {1, 1},
          {1, 1},
          {4, 3},
          {1, 1},
          {1, 1},
          {7, 3}},
         {0, 0, 0, -4, -1, 1, 4}},
        {27, {{0, 1}, {1, 1}, {0, 3}, {1, 1}, {5, 3}}, {0, -4, 2}},
        {19, {{5, 5}, {26, 5}}, {1, 0, -1, 1}}, // two fields for four rows
        {22, {{7, 7}, {124, 7}}, {0, -1, -2, 2, 2}},
        {29, {{13, 7}, {120, 7}}, {-3, -4, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " rows " << c.rows.size());
        const uint32_t rows = static_cast<uint32_t>(c.rows.size());
        support::BitWriter w;
        support::writeWAVCHeader(w, {});
        support::writeACMHeader(w, {0x032897, 1, 2 * rows, 1, 22050, 0, rows});
        w.put(15, 4);
        w.put(1, 16);
        w.put(c.code, 5);
        for (const auto &[value, bits] : c.fields) w.put(value, bits);
        support::writeACMBlock(w, {15, 1, {ACMColumn{16, std::vector<int32_t>(rows, 1234)}}}, rows);
        MemoryInput in(w.bytes());
        int code;
        Stream s = open(in, &code);
        ASSERT_EQ(code, 0);
        std::vector<int16_t> want = c.rows;
        want.insert(want.end(), rows, 1234);
        int last;
        EXPECT_EQ(readAll(s.get(), &last), want);
        EXPECT_EQ(last, 0);
    }
}

// The amplitude table holds only -2^p .. 2^p - 1 for each block; the rest keeps what earlier
// blocks wrote there (zero at first).
TEST(AcmUnpackers, AmplitudeEntriesOutsideTheBlocksRangeKeepEarlierValues) {
    ACMFile f = monoFile(3);
    addBlock(f, 0, 5, 3, {-4, 3, -1}); // p = 0 fills only A(-1), A(0): -4 and 3 read zeros
    addBlock(f, 2, 5, 3, {-4, 3, 2});  // p = 2 fills A(-4) .. A(3)
    addBlock(f, 1, 7, 3, {-4, 3, 1});  // p = 1 fills A(-2) .. A(1); A(-4), A(3) keep 5's multiples
    int last;
    EXPECT_EQ(decode(f, &last), (std::vector<int16_t>{0, 0, -5, -20, 15, 10, -20, 15, 7}));
}

TEST(AcmUnpackers, CodesWithoutUnpackerFailBeforeReadingTheColumn) {
    for (uint32_t bad : {1u, 2u, 25u, 28u, 30u, 31u}) {
        SCOPED_TRACE(bad);
        ACMFile f = monoFile(4);
        addBlock(f, 15, 1, bad, {});
        addBlock(f, 15, 1, 16, {1, 2, 3, 4});
        f.header.valueTotal = 4;
        MemoryInput in(support::writeACM(f));
        int code;
        Stream s = open(in, &code);
        ASSERT_EQ(code, 0);
        std::vector<uint8_t> buf(64);
        EXPECT_EQ(acm_read(s.get(), buf.data(), 64, 0, 2, 1), ACM_ERR_CORRUPT);
        EXPECT_EQ(acm_pcm_tell(s.get()), 0u);
        // The next block starts right after the bad code.
        int last;
        EXPECT_EQ(readAll(s.get(), &last), (std::vector<int16_t>{1, 2, 3, 4}));
        EXPECT_EQ(last, 0);
    }
}

// Field values past the end of a grouped code's digit table fail the block.
TEST(AcmUnpackers, GroupedFieldsPastTheirTableAreCorrupt) {
    struct Case {
        uint32_t code, bits, first;
    } cases[] = {{19, 5, 27}, {22, 7, 125}, {29, 7, 121}};
    for (const Case &c : cases) {
        for (uint32_t value = c.first - 1; value < (1u << c.bits); ++value) {
            SCOPED_TRACE(testing::Message() << c.code << " " << value);
            support::BitWriter w;
            support::writeWAVCHeader(w, {});
            support::writeACMHeader(w, {0x032897, 1, 4, 1, 22050, 0, 1});
            w.put(15, 4);
            w.put(1, 16);
            w.put(c.code, 5);
            w.put(value, c.bits);
            w.put(0, 32);
            MemoryInput in(w.bytes());
            int code;
            Stream s = open(in, &code);
            ASSERT_EQ(code, 0);
            int16_t out;
            const int r = acm_read(s.get(), &out, 2, 0, 2, 1);
            if (value < c.first) {
                EXPECT_EQ(r, 2);
                EXPECT_EQ(out, static_cast<int16_t>(c.code == 19 ? 1 : c.code == 22 ? 2 : 5));
            } else {
                EXPECT_EQ(r, ACM_ERR_CORRUPT);
            }
        }
    }
}

// Input that ends inside a column's data: the unpacker's bit request fails.
TEST(AcmUnpackers, InputEndingInsideAColumn) {
    for (uint32_t code : kAllCodes) {
        if (code == 0) continue;
        SCOPED_TRACE(code);
        ACMFile f = monoFile(64);
        const auto [lo, hi] = support::acmCodeRange(code);
        std::vector<int32_t> idx(64, hi);
        idx[0] = lo;
        addBlock(f, 15, 1, code, idx);
        std::vector<uint8_t> bytes = support::writeACM(f);
        // Keep the block's first 25 bits and a little of the column.
        bytes.resize(42 + 5);
        MemoryInput in(bytes);
        int code2;
        Stream s = open(in, &code2);
        ASSERT_EQ(code2, 0);
        int16_t out[64];
        EXPECT_EQ(acm_read(s.get(), out, sizeof out, 0, 2, 1), ACM_ERR_UNEXPECTED_EOF);
        EXPECT_EQ(acm_read(s.get(), out, sizeof out, 0, 2, 1), 0);
    }
}
