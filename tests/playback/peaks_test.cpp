// The waveform's fine level: what a stretch of a sound holds per channel, however the samples
// came, at the bucket lengths short and long sounds get, and for sounds that end short.

#include "playback/peaks.h"
#include "tests/support/signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using playback::Peaks;

// Loud on the left (a sawtooth from -16384 to 16320, period 512 frames) for the first half,
// silent after; the right channel at a quarter of that throughout.
support::Pcm halves(uint64_t frames) {
    support::Pcm pcm{22050, 2, std::vector<int16_t>(frames * 2)};
    for (uint64_t f = 0; f < frames; ++f) {
        const auto saw = static_cast<int16_t>(int(f % 512) * 64 - 16384);
        pcm.samples[2 * f] = f < frames / 2 ? saw : 0;
        pcm.samples[2 * f + 1] = static_cast<int16_t>(saw / 4);
    }
    return pcm;
}

double rms(const Peaks::Span &s) {
    return std::sqrt(s.squares / static_cast<double>(s.frames));
}

// The same, counted sample by sample.
Peaks::Span counted(const support::Pcm &pcm, uint64_t from, uint64_t to, uint32_t channel) {
    Peaks::Span s{32767, -32768, 0, to - from};
    for (uint64_t f = from; f < to; ++f) {
        const int16_t v = pcm.samples[f * pcm.channels + channel];
        s.low = std::min(s.low, v);
        s.high = std::max(s.high, v);
        s.squares += double(v) * v;
    }
    return s;
}

::testing::AssertionResult same(const Peaks::Span &a, const Peaks::Span &b) {
    if (a.low == b.low && a.high == b.high && a.frames == b.frames &&
        std::fabs(a.squares - b.squares) <= 1e-6 * b.squares)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << a.low << ".." << a.high << " " << a.squares << " over " << a.frames << ", counted "
           << b.low << ".." << b.high << " " << b.squares << " over " << b.frames;
}

class PeaksOf : public ::testing::TestWithParam<uint64_t> {};

TEST_P(PeaksOf, LoudAndSilentHalvesAndEachChannelShowAsTheyAre) {
    const uint64_t frames = GetParam();
    const support::Pcm pcm = halves(frames);
    Peaks peaks(frames, 2);
    EXPECT_GE(frames / peaks.bucketFrames(), std::min<uint64_t>(frames, 16384));
    EXPECT_LE(peaks.bucketFrames(), 512u);
    peaks.add(pcm.samples.data(), frames);
    peaks.finish();
    ASSERT_EQ(peaks.framesKnown(), frames);

    const uint64_t bucket = peaks.bucketFrames();
    const uint64_t half = frames / 2 / bucket * bucket;
    const Peaks::Span loud = peaks.span(0, half, 0);
    EXPECT_TRUE(same(loud, counted(pcm, 0, half, 0)));
    EXPECT_EQ(loud.high, 16320);
    EXPECT_EQ(loud.low, -16384);
    EXPECT_NEAR(rms(loud), 16384 / std::sqrt(3.0), 50);
    const Peaks::Span silent = peaks.span(half + bucket, frames, 0);
    EXPECT_TRUE(same(silent, counted(pcm, half + bucket, frames, 0)));
    EXPECT_EQ(silent.high, 0);
    EXPECT_EQ(silent.low, 0);
    const Peaks::Span right = peaks.span(half + bucket, frames, 1);
    EXPECT_TRUE(same(right, counted(pcm, half + bucket, frames, 1)));
    EXPECT_NEAR(rms(right), 4096 / std::sqrt(3.0), 20);
    EXPECT_TRUE(same(peaks.span(0, frames, 1), counted(pcm, 0, frames, 1)));
}

// A second, ten seconds (buckets of 8 frames), seven minutes (512).
INSTANTIATE_TEST_SUITE_P(Lengths, PeaksOf, ::testing::Values(22050, 220500, 9000000));

TEST(Peaks, AnyPiecesGiveTheSameBuckets) {
    const uint64_t frames = 100000;
    const support::Pcm pcm =
        support::makeSignal(support::Signal::ToneAndNoise, 22050, 2, frames, 3);
    Peaks whole(frames, 2), pieces(frames, 2);
    whole.add(pcm.samples.data(), frames);
    whole.finish();
    const size_t sizes[] = {1, 7, 3, 1000, 4096, 13};
    for (uint64_t at = 0, i = 0; at < frames; ++i) {
        const uint64_t n = std::min<uint64_t>(sizes[i % 6], frames - at);
        pieces.add(pcm.samples.data() + 2 * at, n);
        at += n;
    }
    pieces.finish();
    for (uint64_t from = 0; from < frames; from += pieces.bucketFrames())
        for (uint32_t c = 0; c < 2; ++c) {
            const Peaks::Span a = whole.span(from, from + 1, c), b = pieces.span(from, from + 1, c);
            ASSERT_EQ(a.low, b.low) << from;
            ASSERT_EQ(a.high, b.high) << from;
            ASSERT_NEAR(a.squares, b.squares, 1e-6 * a.squares) << from;
        }
}

// A span of any ends holds what the buckets it touches hold, read from the coarse level where it
// covers a coarse bucket whole, also while the writer is half way through one.
TEST(Peaks, AnySpanHoldsWhatTheBucketsItTouchesHold) {
    const uint64_t frames = 600000;
    const support::Pcm pcm =
        support::makeSignal(support::Signal::ToneAndNoise, 22050, 2, frames, 5);
    Peaks peaks(frames, 2);
    const uint64_t bucket = peaks.bucketFrames();
    ASSERT_GT(frames / bucket, 64u * Peaks::kCoarse);
    std::mt19937 random(11);
    auto check = [&](uint64_t known) {
        for (int i = 0; i < 300; ++i) {
            uint64_t from = random() % frames, to = random() % frames + 1;
            if (from > to) std::swap(from, to);
            if (from == to) ++to;
            const uint64_t end =
                std::min(known, (std::min(to, known) + bucket - 1) / bucket * bucket);
            for (uint32_t c = 0; c < 2; ++c) {
                const Peaks::Span s = peaks.span(from, to, c);
                if (from >= known) {
                    ASSERT_EQ(s.frames, 0u) << from;
                    continue;
                }
                ASSERT_TRUE(same(s, counted(pcm, from / bucket * bucket, end, c)))
                    << from << ".." << to << " of " << known << ", channel " << c;
            }
        }
    };
    // Part way into a coarse bucket, then the rest.
    const uint64_t part = (40 * Peaks::kCoarse + 5) * bucket + 3;
    peaks.add(pcm.samples.data(), part);
    check(peaks.framesKnown());
    peaks.add(pcm.samples.data() + 2 * part, frames - part);
    peaks.finish();
    check(frames);
}

// What is in, and nothing past it: a reader before the writer has finished, and a sound that
// claimed more than it held.
TEST(Peaks, OnlyWhatIsInIsShown) {
    const support::Pcm pcm = support::makeSignal(support::Signal::Tone, 22050, 1, 30000);
    Peaks peaks(50000, 1);
    EXPECT_EQ(peaks.span(0, 50000, 0).frames, 0u);
    peaks.add(pcm.samples.data(), 10000);
    const uint64_t known = peaks.framesKnown();
    EXPECT_EQ(known, 10000 / peaks.bucketFrames() * peaks.bucketFrames());
    EXPECT_EQ(peaks.span(0, 50000, 0).frames, known);
    EXPECT_EQ(peaks.span(known, 50000, 0).frames, 0u);
    peaks.add(pcm.samples.data() + 10000, 20000);
    EXPECT_FALSE(peaks.finished());
    peaks.finish();
    EXPECT_TRUE(peaks.finished());
    EXPECT_EQ(peaks.framesKnown(), 30000u);
    EXPECT_EQ(peaks.span(0, 50000, 0).frames, 30000u);
}

// Mono, and more channels than the first two that are kept.
TEST(Peaks, MonoAndManyChannels) {
    support::Pcm six = support::makeSignal(support::Signal::Silence, 22050, 6, 4000);
    for (uint64_t f = 0; f < 4000; ++f) {
        six.samples[6 * f] = 100;
        six.samples[6 * f + 1] = -200;
        six.samples[6 * f + 5] = 30000;
    }
    Peaks peaks(4000, 6);
    EXPECT_EQ(peaks.channels(), 2u);
    peaks.add(six.samples.data(), 4000);
    peaks.finish();
    EXPECT_EQ(peaks.span(0, 4000, 0).high, 100);
    EXPECT_EQ(peaks.span(0, 4000, 1).low, -200);
    EXPECT_EQ(peaks.span(0, 4000, 1).high, -200);

    const support::Pcm tone = support::makeSignal(support::Signal::Tone, 22050, 1, 4001);
    Peaks mono(4001, 1);
    mono.add(tone.samples.data(), 4001);
    mono.finish();
    EXPECT_EQ(mono.channels(), 1u);
    EXPECT_TRUE(same(mono.span(0, 4001, 0), counted(tone, 0, 4001, 0)));
    EXPECT_EQ(mono.span(0, 4001, 1).frames, 0u);
}

} // namespace
