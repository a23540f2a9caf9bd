/*
 * Checks acm_seek_pcm and acm_read_loop on small streams built in memory: where a seek lands, what
 * it returns, how far the input is moved, and that the samples read next are the right ones. A
 * test writes a stream into a MemoryInput, opens it, moves the position by seeking or reading,
 * then compares what follows with a reference decode, the encoder's input or an earlier read. The
 * input must outlive the stream opened on it, so it is declared first.
 */
#include "acm/acm.h"
#include "tests/acm/memory_input.h"
#include "tests/acm/reference_model.h"
#include "tests/support/acm_writer.h"

#include <gtest/gtest.h>

using namespace acmtest;

namespace {

// 10 blocks of 8 x 100 values, stereo, with the filter running: a position can only be reached by
// decoding up to it.
support::ACMFile seekFile(bool wavc) {
    // A block holds 8 x 100 = 800 values, or 400 stereo frames, so frame 400 opens the second
    // block and the data ends at frame 4000; positions in the tests rest on these sizes.
    return randomFile(3, 100, 10, kAllCodes, 5, 37, wavc);
}

// Counts in stereo frames of 16-bit samples, 4 bytes each, while the result counts bytes: 250
// frames ask for 1000 bytes and give 500 samples. The end of the stream and an error code both
// come back as an empty vector, so callers can't tell them apart here.
std::vector<int16_t> readFrames(ACMStream *s, uint32_t frames) {
    std::vector<int16_t> out(2 * frames);
    const int r = acm_read_loop(s, out.data(), 4 * frames, 0, 2, 1);
    out.resize(r > 0 ? r / 2 : 0);
    return out;
}

} // namespace

TEST(AcmSeek, AnyOrderGivesTheSamplesOfAStraightRead) {
    for (bool wavc : {false, true}) {
        SCOPED_TRACE(wavc);
        const support::ACMFile f = seekFile(wavc);
        const std::vector<int16_t> all = referenceDecode(f);
        MemoryInput in(support::writeACM(f));
        int code;
        Stream s = open(in, &code, 2);
        ASSERT_EQ(code, 0);
        const uint32_t total = acm_pcm_total(s.get());
        ASSERT_EQ(total, all.size() / 2);
        // After each read the position is up to 250 frames further on, so 401 and the second 400
        // are backward seeks from 650 and 651. Frames 400 and 2000 lie on block starts, 401 and
        // 1999 right beside them.
        for (uint32_t frame :
             {0u, 10u, 3000u, 400u, 401u, 400u, 1u, 0u, 3999u - 19u, 2000u, 1999u}) {
            SCOPED_TRACE(frame);
            ASSERT_EQ(acm_seek_pcm(s.get(), frame), static_cast<int>(frame));
            EXPECT_EQ(acm_pcm_tell(s.get()), frame);
            // Near the end fewer than 250 frames remain, and the expected range must not run past
            // the reference samples.
            const uint32_t n = std::min(250u, total - frame);
            EXPECT_EQ(readFrames(s.get(), n),
                      std::vector<int16_t>(all.begin() + 2 * frame, all.begin() + 2 * (frame + n)));
        }
    }
}

TEST(AcmSeek, RewindGoesToTheFirstBlock) {
    for (bool wavc : {false, true}) {
        SCOPED_TRACE(wavc);
        MemoryInput in(support::writeACM(seekFile(wavc)));
        int code;
        Stream s = open(in, &code);
        ASSERT_EQ(code, 0);
        const uint32_t start = wavc ? 42 : 14;
        EXPECT_EQ(acm_seek_pcm(s.get(), 0), 0); // already there: nothing to do
        EXPECT_TRUE(in.seeks.empty());
        const std::vector<int16_t> first = readFrames(s.get(), 700);
        EXPECT_GT(acm_raw_tell(s.get()), start);
        EXPECT_EQ(acm_seek_pcm(s.get(), 0), 0);
        // Exactly one seek of the input, to the first block behind the headers and not to offset
        // 0.
        EXPECT_EQ(in.seeks, std::vector<int>{static_cast<int>(start)});
        EXPECT_EQ(acm_raw_tell(s.get()), start);
        // State left over from the first pass, such as the filter's, would change these samples.
        EXPECT_EQ(readFrames(s.get(), 700), first);
    }
}

TEST(AcmSeek, PastTheEndStopsAtTheEnd) {
    MemoryInput in(support::writeACM(seekFile(false)));
    int code;
    Stream s = open(in, &code);
    ASSERT_EQ(code, 0);
    const uint32_t total = acm_pcm_total(s.get());
    EXPECT_EQ(acm_seek_pcm(s.get(), total + 100), static_cast<int>(total));
    EXPECT_EQ(readFrames(s.get(), 10), std::vector<int16_t>{});
    // The stream stays usable after reaching its end: one frame back leaves one frame, two
    // samples, to read.
    EXPECT_EQ(acm_seek_pcm(s.get(), total - 1), static_cast<int>(total - 1));
    EXPECT_EQ(readFrames(s.get(), 10).size(), 2u);
}

TEST(AcmSeek, DecodeFailureStopsTheSeekWhereItGot) {
    support::ACMFile f = seekFile(false);
    // The target of 100000 must lie below the announced total, or the seek would be cut to that
    // total; the result is then the frame reached, 10 x 400 = 4000, and not an error code.
    f.header.valueTotal = 1u << 30; // far more than the data holds
    MemoryInput in(support::writeACM(f));
    int code;
    Stream s = open(in, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(acm_seek_pcm(s.get(), 100000), 4000);
}

TEST(AcmSeek, BackwardWithoutWorkingSeek) {
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        const support::ACMFile f = seekFile(false);
        const std::vector<int16_t> all = referenceDecode(f);
        MemoryInput in(support::writeACM(f));
        in.failSeek = failing;
        int code;
        // The last argument decides whether the input offers a seek operation: the first round has
        // none, the second has one that fails. Both must give the same error.
        Stream s = open(in, &code, 0, failing);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(acm_seek_pcm(s.get(), 500), 500); // forward needs no seek
        EXPECT_EQ(acm_seek_pcm(s.get(), 499), ACM_ERR_NOT_SEEKABLE);
        // A refused seek leaves position and decoder untouched, so reading goes on at frame 500,
        // sample 1000.
        EXPECT_EQ(acm_pcm_tell(s.get()), 500u);
        EXPECT_EQ(readFrames(s.get(), 100),
                  std::vector<int16_t>(all.begin() + 1000, all.begin() + 1200));
    }
}

// Frames times 1000 pass 2^32 after about three minutes.
TEST(AcmSeek, TimeTotalOfALongStream) {
    support::ACMFile f;
    f.wavc.emplace();
    f.header.channels = 1;
    f.header.rowCount = 4095;
    // Blocks without indices decode to zeros, which keeps a stream of 4504500 frames small.
    f.blocks.assign(1100, {0, 0, {support::ACMColumn{0, {}}}});
    f.header.valueTotal = 1100 * 4095; // 204.29 s at 22050 Hz
    MemoryInput in(support::writeACM(f));
    int code;
    Stream s = open(in, &code);
    ASSERT_EQ(code, 0);
    // 4504500 x 1000 / 22050 is 204285.7, rounded down; a product wrapped to 32 bits would give
    // 9502.
    EXPECT_EQ(acm_time_total(s.get()), 204285u);
    EXPECT_EQ(acm_seek_pcm(s.get(), 4410000), 4410000);
}

TEST(AcmReadLoop, FillsAcrossBlocksAndReturnsShortAtTheEnd) {
    std::vector<int16_t> samples(6500);
    // Values rise by one from -3000, so a sample that is lost, repeated or shifted shows up in the
    // comparison.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i - 3000);
    const std::vector<uint8_t> bytes = support::encodeLosslessACM(samples, 2, 22050, false, 100);
    MemoryInput in(bytes);
    int code;
    Stream s = open(in, &code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(acm_seek_pcm(s.get(), 2500), 2500); // 1500 values, 3000 bytes left
    std::vector<int16_t> buf(5000);
    EXPECT_EQ(acm_read_loop(s.get(), buf.data(), 10000, 0, 2, 1), 3000);
    EXPECT_EQ(std::vector<int16_t>(buf.begin(), buf.begin() + 1500),
              std::vector<int16_t>(samples.begin() + 5000, samples.end()));
    EXPECT_EQ(acm_read_loop(s.get(), buf.data(), 10000, 0, 2, 1), 0);

    // A null buffer moves exactly as far as a real one.
    MemoryInput in2(bytes);
    Stream s2 = open(in2, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(acm_read_loop(s2.get(), nullptr, 2 * 1234, 0, 2, 1), 2 * 1234);
    EXPECT_EQ(acm_pcm_tell(s2.get()), 617u);
    EXPECT_EQ(acm_read_loop(s2.get(), buf.data(), 20, 0, 2, 1), 20);
    EXPECT_EQ(std::vector<int16_t>(buf.begin(), buf.begin() + 10),
              std::vector<int16_t>(samples.begin() + 1234, samples.begin() + 1244));
    // Samples are still left at this point, so the error comes from the width of 4 and not from
    // the end of the stream.
    EXPECT_EQ(acm_read_loop(s2.get(), buf.data(), 10000, 0, 4, 1), ACM_ERR_BADFMT);
}

TEST(AcmReadLoop, ErrorsOnlyWhenNothingWasDelivered) {
    support::ACMFile f = randomFile(0, 10, 2, {16}, 3);
    // Two corrupt blocks are needed: the first call runs into one after delivering 2 x 10 samples,
    // 40 bytes, and reports only the bytes; the second call delivers nothing before it meets the
    // other.
    for (int i = 0; i < 2; ++i) f.blocks.push_back({0, 0, {support::ACMColumn{25, {}}}}); // corrupt
    // Covers the corrupt blocks too; with a total of 20 the stream would simply end after the good
    // ones.
    f.header.valueTotal = 40;
    MemoryInput in(support::writeACM(f));
    int code;
    Stream s = open(in, &code);
    ASSERT_EQ(code, 0);
    int16_t buf[40];
    EXPECT_EQ(acm_read_loop(s.get(), buf, sizeof buf, 0, 2, 1), 40);
    EXPECT_EQ(acm_read_loop(s.get(), buf, sizeof buf, 0, 2, 1), ACM_ERR_CORRUPT);
}
