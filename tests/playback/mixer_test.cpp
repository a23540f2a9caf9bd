// The process's one output: renderers sound through it together, each with its own gain; a gain
// change ramps over one buffer; a renderer of another rate is resampled; the output follows the
// rate of what starts while nothing sounds.

#include "tests/playback/playback_fixture.h"
#include "tests/support/signals.h"
#include "tests/support/vorbis_writer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace playtest;

namespace {

float scaled(int16_t sample, float gain) {
    return static_cast<float>(sample) / 32767.0f * gain;
}

TEST(Mixer, TwoRenderersSoundTogetherEachAtItsGainAndOnePausesAlone) {
    Harness h;
    Files f;
    auto a = f.add("a", 600, 1);
    auto b = f.add("b", 600, 2);
    std::unique_ptr<ACMRenderer> first = ACMRenderer::initWithPlaylist({a});
    std::unique_ptr<ACMRenderer> second = ACMRenderer::initWithPlaylist({b});
    ASSERT_TRUE(first && second);
    first->setAmp(0.5);
    second->setAmp(0.25);
    first->start();
    second->start();
    h.output().pull(200);
    for (size_t i = 0; i < 200; ++i) {
        const float left =
            0.0f + scaled(f.clip(a).at(i, 0), 0.5f) + scaled(f.clip(b).at(i, 0), 0.25f);
        ASSERT_EQ(h.output().left()[i], left) << "frame " << i;
    }

    first->stop(); // within one buffer: the next holds the second alone
    h.output().pull(200);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(b), 200, 200, 0.25));
    EXPECT_EQ(first->totalPCMPlayed(), 200u);
    first->start(); // and back where it paused
    second->stop();
    h.output().pull(100);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(a), 200, 100, 0.5));
    EXPECT_EQ(h.outputs.size(), 1u);
}

TEST(Mixer, AGainChangeRampsOverOneBuffer) {
    Harness h;
    Files f;
    auto a = f.add("a", 1000, 1);
    std::unique_ptr<ACMRenderer> r = ACMRenderer::initWithPlaylist({a});
    ASSERT_TRUE(r);
    r->setAmp(1.0);
    r->start();
    h.output().pull(100);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(a), 0, 100, 1.0));
    r->setAmp(0.0);
    h.output().pull(100);
    const float step = (0.0f - 1.0f) / 100.0f;
    for (size_t i = 0; i < 100; ++i) {
        const float gain = (1.0f + step) + step * static_cast<float>(i);
        ASSERT_EQ(h.output().left()[i], scaled(f.clip(a).at(100 + i, 0), gain)) << i;
        ASSERT_EQ(h.output().right()[i], scaled(f.clip(a).at(100 + i, 1), gain)) << i;
    }
    EXPECT_LT(std::fabs(h.output().left()[99]), 1e-6f);
    h.output().pull(100);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(a), 200, 100, 0.0));
}

TEST(Mixer, TheOutputTakesTheRateOfWhatStartsAloneAndResamplesTheRest) {
    Harness h;
    Files f;
    // A 440 Hz tone at 11025 Hz (and a fifth higher on the right).
    const support::Pcm tone = support::makeSignal(support::Signal::Tone, 11025, 2, 3000);
    auto slow = f.add("slow", Clip{tone.samples, 2}, 11025);
    auto fast = f.add("fast", makeClip(600, 2, 2), 22050);
    std::unique_ptr<ACMRenderer> low = ACMRenderer::initWithPlaylist({slow});
    std::unique_ptr<ACMRenderer> high = ACMRenderer::initWithPlaylist({fast});
    ASSERT_TRUE(low && high);
    low->start();
    EXPECT_EQ(h.output().rate(), 11025.0);
    low->stop();
    high->setAmp(0.0); // keeps the output at 22050 and adds nothing
    high->start();
    EXPECT_EQ(h.outputs.size(), 2u) << "nothing sounded: reopened at the new rate";
    EXPECT_EQ(h.output().rate(), 22050.0);

    // 11025 into 22050: the same tones at twice the frames, in time with the playlist's start
    // once the resampler's first frames (which start from silence) are past.
    low->gotoPct(0);
    low->setAmp(1.0);
    low->start();
    h.output().pull(2000);
    EXPECT_EQ(h.outputs.size(), 2u) << "joining what sounds opens nothing";
    for (size_t i = 200; i < 2000; ++i) {
        const double t = static_cast<double>(i) / 22050;
        const double left = 0.5 * std::sin(2 * M_PI * 440 * t);
        const double right = 0.5 * std::sin(2 * M_PI * 660 * t);
        ASSERT_NEAR(h.output().left()[i], left, 1e-4) << i;
        ASSERT_NEAR(h.output().right()[i], right, 1e-4) << i;
    }
    // The resampler reads a little ahead of what it gave.
    EXPECT_GE(low->totalPCMPlayed(), 1000u);
    EXPECT_LE(low->totalPCMPlayed(), 1000u + 512u);
}

// Found by fuzz_export: a Vorbis stream declaring 2^31 frames a second, joining one of 22050, had
// its resampling buffer laid out for the 4096 frames of a pull: 800 MB. Rates that far apart do
// not meet in the mix; alone, such a stream opens the output at its own rate.
TEST(Mixer, AVoiceTooFarFromTheOutputsRateDoesNotJoin) {
    Harness h;
    Files f;
    auto a = f.add("a", 600, 1);
    auto packets = support::encodeVorbisPackets(
        support::makeSignal(support::Signal::Tone, 8000, 1, 1000), 0.0f);
    const uint32_t farRate = 0x80000000u; // bytes 12 to 15 of the identification header
    for (int i = 0; i < 4; ++i) packets[0].bytes[12 + size_t(i)] = uint8_t(farRate >> (8 * i));
    std::unique_ptr<ACMRenderer> near = ACMRenderer::initWithPlaylist({a});
    std::unique_ptr<ACMRenderer> far =
        ACMRenderer::initWithData(base::makeBytes(support::writeOgg(packets)));
    ASSERT_TRUE(near && far);
    ASSERT_EQ(far->rate(), farRate);

    near->setAmp(1.0);
    near->start();
    far->start();
    EXPECT_FALSE(far->playing());
    h.output().pull(100);
    EXPECT_TRUE(holds(h.output(), 0, f.clip(a), 0, 100, 1.0));

    near->stop();
    far->start();
    EXPECT_TRUE(far->playing());
    EXPECT_EQ(h.output().rate(), double(farRate));
    near->start();
    EXPECT_FALSE(near->playing());
}

} // namespace
