#include "acm/acm.h"
#include "tests/acm/memory_input.h"
#include "tests/acm/reference_model.h"
#include "tests/support/acm_writer.h"

#include <gtest/gtest.h>

#include <random>

using namespace acmtest;

// Every prefix of a valid stream: the header fails with -3 until it is complete; decoding ends
// with a documented code and delivers the full result's blocks, except that the zero byte after
// the end may complete the last block with zero bits.
TEST(AcmMalformed, EveryTruncation) {
    for (bool wavc : {false, true}) {
        const support::ACMFile f = randomFile(2, 6, 5, kAllCodes, 21, 0, wavc);
        const std::vector<uint8_t> bytes = support::writeACM(f);
        const std::vector<int16_t> all = referenceDecode(f);
        const size_t headerSize = wavc ? 42 : 14, blockValues = 24;
        for (size_t len = 0; len <= bytes.size(); ++len) {
            SCOPED_TRACE(testing::Message() << "wavc " << wavc << " length " << len);
            MemoryInput in(std::vector<uint8_t>(bytes.begin(), bytes.begin() + len));
            int code;
            Stream s = open(in, &code);
            if (len + 1 < headerSize) {
                EXPECT_EQ(code, -3);
                continue;
            }
            ASSERT_EQ(code, 0);
            int last;
            const std::vector<int16_t> got = readAll(s.get(), &last, 6);
            EXPECT_TRUE(last == 0 || last == ACM_ERR_UNEXPECTED_EOF || last == ACM_ERR_CORRUPT)
                << last;
            ASSERT_LE(got.size(), all.size());
            const size_t sure = got.empty() ? 0 : (got.size() - 1) / blockValues * blockValues;
            EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + sure),
                      std::vector<int16_t>(all.begin(), all.begin() + sure));
            if (len == bytes.size()) {
                EXPECT_EQ(got, all);
                EXPECT_EQ(last, 0);
            }
        }
    }
}

// Random damage: every call ends in a documented code and the stream stays usable.
TEST(AcmMalformed, CorruptBytes) {
    const support::ACMFile f = randomFile(4, 20, 6, kAllCodes, 9);
    const std::vector<uint8_t> good = support::writeACM(f);
    std::mt19937 rng(1);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + round % 8;
        for (int i = 0; i < flips; ++i)
            bytes[std::uniform_int_distribution<size_t>(14, bytes.size() - 1)(rng)] ^=
                static_cast<uint8_t>(1 + rng() % 255);
        MemoryInput in(bytes);
        int code;
        Stream s = open(in, &code);
        ASSERT_EQ(code, 0);
        uint8_t buf[1000];
        for (int call = 0;; ++call) {
            ASSERT_LT(call, 1000);
            const int r = acm_read(s.get(), buf, sizeof buf, 0, 2, 1);
            ASSERT_TRUE(r >= 0 || r == ACM_ERR_CORRUPT || r == ACM_ERR_UNEXPECTED_EOF) << r;
            if (r == 0) break;
        }
        EXPECT_LE(acm_pcm_tell(s.get()), acm_pcm_total(s.get()));
        EXPECT_EQ(acm_seek_pcm(s.get(), 0), 0);
    }
}

// Headers that declare far more than the data holds.
TEST(AcmMalformed, HugeDeclaredSizes) {
    struct Case {
        uint32_t valueTotal, colShift, rowCount;
    } cases[] = {{0xffffffffu, 0, 4095},
                 {0xffffffffu, 15, 1},
                 {0xffffffffu, 15, 128},
                 {0xffffffffu, 10, 4095},
                 {1, 15, 128}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.colShift << " " << c.rowCount);
        support::BitWriter w;
        support::writeACMHeader(w, {0x032897, 1, c.valueTotal, 2, 22050, c.colShift, c.rowCount});
        for (int i = 0; i < 40; ++i) w.put(0x5a5a5a5a, 32);
        MemoryInput in(w.bytes());
        int code;
        Stream s = open(in, &code);
        if ((c.rowCount << c.colShift) > (1u << 22)) {
            EXPECT_EQ(code, ACM_ERR_NOT_ACM);
            continue;
        }
        ASSERT_EQ(code, 0);
        int last;
        const std::vector<int16_t> got = readAll(s.get(), &last);
        EXPECT_TRUE(last == 0 || last == ACM_ERR_UNEXPECTED_EOF || last == ACM_ERR_CORRUPT) << last;
        EXPECT_LE(got.size(), 1u << 22);
        EXPECT_EQ(acm_seek_pcm(s.get(), 0xffffffffu), static_cast<int>(acm_pcm_tell(s.get())));
    }
}

// A block that fails to decode is kept as the stream's first failure, its code and the frame
// where it began, while every read returns what it would without it: the bytes before it, then
// (after the bad column code) the block that follows.
TEST(AcmMalformed, TheFirstFailureIsKeptWhileReadsGoOnAsBefore) {
    MemoryInput in(support::corruptBlockBetweenTwoGoodOnes());
    int code;
    Stream s = open(in, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(acm_first_error(s.get(), nullptr), 0);
    std::vector<uint8_t> buffer(4096);
    EXPECT_EQ(acm_read_loop(s.get(), buffer.data(), 4096, 0, 2, 1), 64);
    uint32_t frame = 0;
    EXPECT_EQ(acm_first_error(s.get(), &frame), ACM_ERR_CORRUPT);
    EXPECT_EQ(frame, 16u);
    EXPECT_EQ(acm_read_loop(s.get(), buffer.data(), 4096, 0, 2, 1), 64);
    EXPECT_EQ(acm_read_loop(s.get(), buffer.data(), 4096, 0, 2, 1), 0);
    EXPECT_EQ(acm_pcm_tell(s.get()), acm_pcm_total(s.get()));

    // It stays the first: a rewind and a seek that stops at the bad block again change nothing.
    EXPECT_EQ(acm_seek_pcm(s.get(), 0), 0);
    EXPECT_EQ(acm_seek_pcm(s.get(), 32), 16);
    frame = 0;
    EXPECT_EQ(acm_first_error(s.get(), &frame), ACM_ERR_CORRUPT);
    EXPECT_EQ(frame, 16u);
}
