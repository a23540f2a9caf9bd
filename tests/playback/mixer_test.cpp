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
    auto slow = f.add("slow", makeClip(300, 2, 1), 11025);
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

    // 11025 into 22050: two output frames per frame, held back by the two the resampler holds.
    low->gotoPct(0);
    low->setAmp(1.0);
    low->start();
    h.output().pull(200);
    EXPECT_EQ(h.outputs.size(), 2u) << "joining what sounds opens nothing";
    const Clip &clip = f.clip(slow);
    for (size_t k = 0; k + 1 < 98; ++k) {
        for (uint32_t c = 0; c < 2; ++c) {
            const std::vector<float> &out = c ? h.output().right() : h.output().left();
            ASSERT_EQ(out[4 + 2 * k], scaled(clip.at(k, c), 1.0f)) << k;
            const auto between = static_cast<int16_t>(
                std::lrint((static_cast<float>(clip.at(k, c)) + clip.at(k + 1, c)) / 2.0f));
            ASSERT_EQ(out[5 + 2 * k], scaled(between, 1.0f)) << k;
        }
    }
    EXPECT_EQ(low->totalPCMPlayed(), 100u);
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
