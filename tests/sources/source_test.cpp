// What every sound source guarantees, for each kind of input, built from a path and from memory.

#include "sources/acm_data.h"
#include "sources/vorbis_data.h"
#include "tests/sources/source_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>

using fixtures::Input;
using fixtures::Kind;

namespace {

// The parameters are an index into inputs() and whether the source is built from a path, so each
// test runs for both kinds of input by both routes.
class SourceTest : public ::testing::TestWithParam<std::tuple<size_t, bool>> {
protected:
    const Input &input() const { return fixtures::inputs().at(std::get<0>(GetParam())); }
    bool fromPath() const { return std::get<1>(GetParam()); }

    ACMData::Opened open() {
        if (!fromPath()) return ACMData::initWithData(base::makeBytes(input().bytes));
        // Both kinds get the same .snd extension, so the name can't tell the build which decoder
        // to use.
        return ACMData::initWithPath(dir_.write(input().name + ".snd", input().bytes));
    }

    uint32_t frameBytes() const { return 2 * input().channels; }

private:
    support::TempDir dir_;
};

// Gives the byte order that bufferSamples uses when bigEndian is false: -2 is 0xfffe and becomes
// fe, ff.
std::vector<uint8_t> littleEndian(const std::vector<int16_t> &samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) {
        out.push_back(static_cast<uint8_t>(s & 0xff));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return out;
}

// Signal-to-error ratio in dB of decoded little-endian bytes against the encoded samples.
double snr(const std::vector<uint8_t> &decoded, const std::vector<int16_t> &reference) {
    double signal = 0, error = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        // The cast to int16_t brings the sign back: the bytes fe, ff join to 65534, which becomes
        // -2. The decoded data must hold two bytes for every reference sample, so the caller
        // checks the size first.
        const double d = static_cast<int16_t>(decoded[2 * i] | decoded[2 * i + 1] << 8);
        signal += double(reference[i]) * reference[i];
        error += (d - reference[i]) * (d - reference[i]);
    }
    return 10 * std::log10(signal / error);
}

TEST_P(SourceTest, ReportsTheFormatAndDecodesTheInput) {
    auto source = open();
    ASSERT_TRUE(source);
    EXPECT_EQ(dynamic_cast<ACMVorbisData *>(&*source) != nullptr, input().kind == Kind::Vorbis);
    EXPECT_EQ(source->rate(), input().rate);
    EXPECT_EQ(source->channels(), input().channels);
    const uint64_t frames = input().pcm.size() / input().channels;
    EXPECT_EQ(source->PCMTotal(), frames);
    EXPECT_NEAR(source->timeTotal(), double(frames) / input().rate, 0.001);
    // The decoder counts time in whole milliseconds.
    if (input().kind == Kind::ACM) {
        // The integer division drops the rest: 30011 frames at 22050 Hz last 1361.04 ms and are
        // reported as 1.361 seconds.
        EXPECT_DOUBLE_EQ(source->timeTotal(), double(frames * 1000 / input().rate) / 1000);
    }
    EXPECT_EQ(source->PCMTell(), 0u);

    const auto decoded = fixtures::readAll(*source);
    ASSERT_EQ(decoded.size(), input().pcm.size() * 2);
    // The ACM inputs are encoded without loss, so the bytes must be equal. Vorbis is lossy, so
    // there the error may have up to a tenth of the signal's energy, which is 10 dB.
    if (input().kind == Kind::ACM) {
        EXPECT_EQ(decoded, littleEndian(input().pcm));
    } else {
        EXPECT_GT(snr(decoded, input().pcm), 10.0);
    }
}

// How the source was built must make no difference to format, length or decoded bytes. The times
// are compared exactly, since both come from the same input.
TEST(SourceFromPathAndMemory, GiveTheSameSource) {
    support::TempDir dir;
    for (const Input &input : fixtures::inputs()) {
        SCOPED_TRACE(input.name);
        auto a = ACMData::initWithPath(dir.write(input.name, input.bytes));
        auto b = ACMData::initWithData(base::makeBytes(input.bytes));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->rate(), b->rate());
        EXPECT_EQ(a->channels(), b->channels());
        EXPECT_EQ(a->PCMTotal(), b->PCMTotal());
        EXPECT_EQ(a->timeTotal(), b->timeTotal());
        EXPECT_EQ(fixtures::readAll(*a), fixtures::readAll(*b));
        // Both decode from memory: the file was read whole when its source was built.
        ASSERT_TRUE(a->data() && b->data());
        EXPECT_EQ(*a->data(), input.bytes);
        EXPECT_EQ(*b->data(), input.bytes);
    }
}

TEST_P(SourceTest, ReadingToTheEndStopsExactlyAtPCMTotal) {
    auto source = open();
    ASSERT_TRUE(source);
    std::vector<uint8_t> chunk(4096);
    // 4096 is a multiple of both frame sizes, 2 and 4, so the first read must fill the buffer. It
    // also moves the position, which is why the test seeks to 0 before reading the whole.
    ASSERT_EQ(source->bufferSamples(chunk.data(), 4096, false), 4096 - 4096 % frameBytes());
    EXPECT_LT(source->PCMTell(), source->PCMTotal());

    source->PCMSeek(0);
    const auto first = fixtures::readAll(*source);
    EXPECT_EQ(first.size(), source->PCMTotal() * source->channels() * 2);
    EXPECT_EQ(source->bufferSamples(chunk.data(), 4096, false), 0);
    EXPECT_EQ(source->PCMTell(), source->PCMTotal());

    // Seeking back to 0 is how callers loop.
    source->PCMSeek(0);
    // Chunks of 1000 bytes instead of 4099 must give the same data, so the output doesn't depend
    // on how reads are cut.
    EXPECT_EQ(fixtures::readAll(*source, 1000), first);
}

// A request for 7 bytes gives 4 in stereo, one frame, and 6 in mono, three frames. A buffer
// smaller than a frame gives 0 and leaves the position, so a 0 does not by itself mean the end.
TEST_P(SourceTest, NeverWritesAPartialFrame) {
    auto source = open();
    ASSERT_TRUE(source);
    uint8_t buffer[7] = {};
    EXPECT_EQ(source->bufferSamples(buffer, 7, false), 7 - 7 % frameBytes());
    EXPECT_EQ(source->PCMTell(), 7u / frameBytes());
    EXPECT_EQ(source->bufferSamples(buffer, 1, false), 0);
    EXPECT_EQ(source->PCMTell(), 7u / frameBytes());
}

TEST_P(SourceTest, SeekThenReadGivesThatFramesSamples) {
    auto source = open();
    ASSERT_TRUE(source);
    // One pass without seeks is the reference for each read below, and it leaves the position at
    // the end.
    const auto whole = fixtures::readAll(*source);
    const uint64_t total = source->PCMTotal();
    const uint64_t fb = frameBytes();
    // From the end (backward seeks) and after each other, forward and backward.
    for (uint64_t f : {total / 2, uint64_t{0}, uint64_t{1}, uint64_t{511}, uint64_t{512},
                       uint64_t{513}, total - 1, uint64_t{4000}, uint64_t{3999}, total}) {
        SCOPED_TRACE(f);
        source->PCMSeek(f);
        EXPECT_EQ(source->PCMTell(), f);
        // Near the end fewer than 300 frames remain: one at total - 1 and none at total itself.
        // The fixed positions lie inside the shortest input, which has 9001 frames.
        const uint64_t n = std::min<uint64_t>(300, total - f);
        const auto got = fixtures::readFrames(*source, 300);
        ASSERT_EQ(got.size(), n * fb);
        // Frame f starts at byte f * fb, so frame 513 in stereo is at byte 2052. The bytes must be
        // identical, for Vorbis too.
        EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin() + f * fb));
    }
}

TEST_P(SourceTest, SeekPastTheEnd) {
    auto source = open();
    ASSERT_TRUE(source);
    const auto whole = fixtures::readAll(*source);
    const uint64_t total = source->PCMTotal();
    // readAll left the position at the end. Moving to 100 first makes a refused seek, which stays
    // at 100, differ from one that stops at the end.
    source->PCMSeek(100);
    source->PCMSeek(total + 10);
    if (input().kind == Kind::ACM) {
        // The decoder stops at the end of the stream.
        EXPECT_EQ(source->PCMTell(), total);
        uint8_t buffer[64];
        EXPECT_EQ(source->bufferSamples(buffer, sizeof buffer, false), 0);
    } else {
        // libvorbisfile refuses the frame and keeps the position.
        EXPECT_EQ(source->PCMTell(), 100u);
        const auto got = fixtures::readFrames(*source, 10);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin() + 100 * frameBytes()));
    }
    // The frame is 4294967301. Cut to 32 bits it would be 5, and the seek would land near the
    // start.
    source->PCMSeek(uint64_t{1} << 32 | 5);
    EXPECT_NE(source->PCMTell(), 5u);
}

TEST_P(SourceTest, BigEndianSwapsEachSample) {
    auto source = open();
    ASSERT_TRUE(source);
    const auto little = fixtures::readAll(*source);
    source->PCMSeek(0);
    auto big = fixtures::readAll(*source, 4099, true);
    ASSERT_EQ(big.size(), little.size());
    // Swapping the two bytes of each sample back must give the little-endian data exactly.
    for (size_t i = 0; i + 1 < big.size(); i += 2) std::swap(big[i], big[i + 1]);
    EXPECT_EQ(big, little);
}

// Makes names such as AcmStereoFromPath. GoogleTest needs them unique and made of letters, digits
// and underscores, which also binds the names in inputs().
std::string paramName(const ::testing::TestParamInfo<SourceTest::ParamType> &info) {
    return fixtures::inputs().at(std::get<0>(info.param)).name +
           (std::get<1>(info.param) ? "FromPath" : "FromMemory");
}

// Four inputs by two routes make eight runs of each test. If kInputCount is below the number of
// inputs, the last ones go untested here; if it is above, at() throws.
INSTANTIATE_TEST_SUITE_P(AllInputs, SourceTest,
                         ::testing::Combine(::testing::Range<size_t>(0, fixtures::kInputCount),
                                            ::testing::Bool()),
                         paramName);

} // namespace
