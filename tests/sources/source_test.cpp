// What every sound source guarantees, for each kind of input, built from a path and from memory.

#include "sources/open.h"
#include "sources/vorbis_data.h"
#include "tests/sources/source_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using fixtures::Input;
using fixtures::Kind;

namespace {

// Parameters are the index of an input and whether it is opened from a path. The directory is a
// member, so the file written by open() stays in place while the test uses its source.
class SourceTest : public ::testing::TestWithParam<std::tuple<size_t, bool>> {
protected:
    const Input &input() const { return fixtures::inputs().at(std::get<0>(GetParam())); }
    bool fromPath() const { return std::get<1>(GetParam()); }

    sources::Opened open() {
        if (!fromPath()) return sources::open(base::makeBytes(input().bytes));
        // The .snd ending names neither format, so the name gives no hint of the decoder.
        return sources::open(dir_.write(input().name + ".snd", input().bytes));
    }

    size_t channels() const { return input().channels; }

private:
    support::TempDir dir_;
};

// Signal-to-error ratio in dB of decoded samples against the encoded ones.
double snr(const std::vector<int16_t> &decoded, const std::vector<int16_t> &reference) {
    double signal = 0, error = 0;
    // Runs over the reference, so decoded must be at least as long; the caller asserts equal sizes
    // first. Identical samples leave no error to divide by and give infinity.
    for (size_t i = 0; i < reference.size(); ++i) {
        const double d = decoded[i];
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
        // The whole-number division comes first to drop the fraction: 30011 * 1000 / 22050 is
        // 1361, so the stereo input lasts 1.361 s.
        EXPECT_DOUBLE_EQ(source->timeTotal(), double(frames * 1000 / input().rate) / 1000);
    }
    EXPECT_EQ(source->PCMTell(), 0u);

    const auto decoded = fixtures::readAll(*source);
    ASSERT_EQ(decoded.size(), input().pcm.size());
    if (input().kind == Kind::ACM) {
        // ACM inputs are encoded without loss and must come back sample for sample. Vorbis is
        // lossy, so the other branch only asks that the signal have more than ten times the power
        // of the error.
        EXPECT_EQ(decoded, input().pcm);
    } else {
        EXPECT_GT(snr(decoded, input().pcm), 10.0);
    }
}

TEST(SourceFromPathAndMemory, GiveTheSameSource) {
    support::TempDir dir;
    for (const Input &input : fixtures::inputs()) {
        SCOPED_TRACE(input.name);
        auto a = sources::open(dir.write(input.name, input.bytes));
        auto b = sources::open(base::makeBytes(input.bytes));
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
    std::vector<int16_t> chunk(1024 * channels());
    ASSERT_EQ(source->readFrames(chunk.data(), 1024), 1024u);
    EXPECT_LT(source->PCMTell(), source->PCMTotal());

    // Rewinds after a partial read, so that the vector below holds the whole sound and not just
    // what followed the first 1024 frames.
    source->PCMSeek(0);
    const auto first = fixtures::readAll(*source);
    EXPECT_EQ(first.size(), source->PCMTotal() * source->channels());
    EXPECT_EQ(source->readFrames(chunk.data(), 1024), 0u);
    EXPECT_EQ(source->PCMTell(), source->PCMTotal());
    // True means no failure: an ordinary end must not look like a truncated stream.
    EXPECT_TRUE(source->readFailure());

    // Seeking back to 0 is how callers loop.
    source->PCMSeek(0);
    // Reads in chunks of 250 frames instead of 1027, so equality also shows that chunk borders do
    // not change the samples.
    EXPECT_EQ(fixtures::readAll(*source, 250), first);
}

TEST_P(SourceTest, WritesOnlyTheFramesAskedFor) {
    auto source = open();
    ASSERT_TRUE(source);
    // The filler value lets the check below notice any write beyond the first frame.
    std::vector<int16_t> buffer(3 * channels(), 0x5a5a);
    EXPECT_EQ(source->readFrames(buffer.data(), 1), 1u);
    EXPECT_EQ(source->PCMTell(), 1u);
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<ptrdiff_t>(channels()), buffer.end(),
                            [](int16_t s) { return s == 0x5a5a; }));
    // Asking for nothing also returns 0, here well before the end, and must not move the position.
    EXPECT_EQ(source->readFrames(buffer.data(), 0), 0u);
    EXPECT_EQ(source->PCMTell(), 1u);
}

TEST_P(SourceTest, SeekThenReadGivesThatFramesSamples) {
    auto source = open();
    ASSERT_TRUE(source);
    const auto whole = fixtures::readAll(*source);
    const uint64_t total = source->PCMTotal();
    const uint64_t ch = channels();
    // From the end (backward seeks) and after each other, forward and backward.
    for (uint64_t f : {total / 2, uint64_t{0}, uint64_t{1}, uint64_t{511}, uint64_t{512},
                       uint64_t{513}, total - 1, uint64_t{4000}, uint64_t{3999}, total}) {
        SCOPED_TRACE(f);
        source->PCMSeek(f);
        EXPECT_EQ(source->PCMTell(), f);
        // Near the end fewer than 300 frames remain: one from total - 1 and none from total
        // itself.
        const uint64_t n = std::min<uint64_t>(300, total - f);
        const auto got = fixtures::readFrames(*source, 300);
        ASSERT_EQ(got.size(), n * ch);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin() + f * ch));
    }
}

TEST_P(SourceTest, SeekPastTheEnd) {
    auto source = open();
    ASSERT_TRUE(source);
    const auto whole = fixtures::readAll(*source);
    const uint64_t total = source->PCMTotal();
    source->PCMSeek(100);
    source->PCMSeek(total + 10);
    if (input().kind == Kind::ACM) {
        // The decoder stops at the end of the stream.
        EXPECT_EQ(source->PCMTell(), total);
        int16_t buffer[64];
        // 64 / channels() keeps the request within the buffer for mono and stereo alike.
        EXPECT_EQ(source->readFrames(buffer, 64 / channels()), 0u);
    } else {
        // libvorbisfile refuses the frame and keeps the position.
        EXPECT_EQ(source->PCMTell(), 100u);
        const auto got = fixtures::readFrames(*source, 10);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin() + 100 * channels()));
    }
    // This is 2^32 + 5. Cut to 32 bits it would become 5, a valid frame, and the seek would land
    // there unnoticed.
    source->PCMSeek(uint64_t{1} << 32 | 5);
    EXPECT_NE(source->PCMTell(), 5u);
}

// Yields names such as AcmStereoFromPath. GoogleTest accepts only letters, digits and underscores
// in them and wants them unique, which binds the names of the inputs too.
std::string paramName(const ::testing::TestParamInfo<SourceTest::ParamType> &info) {
    return fixtures::inputs().at(std::get<0>(info.param)).name +
           (std::get<1>(info.param) ? "FromPath" : "FromMemory");
}

// Range leaves out its upper bound, so the indexes are 0 to 3, and with both origins each test
// runs 8 times. An input added without raising kInputCount would not be run here.
INSTANTIATE_TEST_SUITE_P(AllInputs, SourceTest,
                         ::testing::Combine(::testing::Range<size_t>(0, fixtures::kInputCount),
                                            ::testing::Bool()),
                         paramName);

} // namespace
