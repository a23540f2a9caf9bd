// A voice at another rate than the output's is resampled without aliasing: a sweep at 44.1 kHz,
// played beside a voice at 22.05 kHz, comes out with every component from 11025 Hz (the output's
// Nyquist frequency) to 20 kHz removed to below -80 dB of the sweep's level, and its level flat
// across the passband.

#include "tests/playback/playback_fixture.h"
#include "tests/support/signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace playtest;

namespace {

constexpr uint32_t kIn = 44100, kOut = 22050;
constexpr double kSeconds = 8;

// The sweep's frequency at t seconds (tests/support/signals.cpp: 20 Hz to half the rate,
// exponentially).
double sweepHz(double t) {
    return 20 * std::pow(kIn / 2.0 / 20, t / kSeconds);
}

// Level in dB of out[from, from + count) against the sweep's own (a sine at half of full scale).
double levelDb(const std::vector<float> &out, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += double(out[i]) * out[i];
    return 10 * std::log10(sum / double(count) / 0.125 + 1e-30);
}

TEST(Resampling, ASweepAt44100PlayedAt22050KeepsAliasesBelowMinus80DbAndAFlatPassband) {
    Harness h;
    Files f;
    const support::Pcm sweep =
        support::makeSignal(support::Signal::Sweep, kIn, 1, uint64_t(kSeconds * kIn));
    auto bed = f.add("bed", 100, 1); // opens the output at 22050 Hz, then rests silent
    auto high = f.add("sweep", Clip{sweep.samples, 1}, kIn);
    std::unique_ptr<ACMRenderer> first = ACMRenderer::initWithPlaylist({bed});
    std::unique_ptr<ACMRenderer> sweeping = ACMRenderer::initWithPlaylist({high});
    ASSERT_TRUE(first && sweeping);
    first->setAmp(0.0);
    first->start();
    sweeping->setAmp(1.0);
    sweeping->start();
    ASSERT_EQ(h.output().rate(), double(kOut));
    ASSERT_TRUE(sweeping->playing());

    std::vector<float> out;
    const auto frames = size_t(kSeconds * kOut);
    while (out.size() < frames) {
        h.output().pull(4096);
        out.insert(out.end(), h.output().left().begin(), h.output().left().end());
        ASSERT_EQ(h.output().left(), h.output().right()) << "a mono sweep";
    }

    // Aliases: while the sweep is above 11025 Hz, whatever comes out is one. Up to 20 kHz: the
    // sweep's abrupt end spreads below 11025 Hz, and is none.
    double alias = -300;
    // Ripple: the level in windows of 40 periods or more, between 100 Hz and 86% of 11025 Hz.
    double low = 300, top = -300;
    for (size_t at = 0; at < frames;) {
        const double hz = sweepHz(double(at) / kOut);
        const size_t window = std::max<size_t>(256, size_t(40 * kOut / hz));
        if (at + window > frames) break;
        const double endHz = sweepHz(double(at + window) / kOut);
        const double level = levelDb(out, at, window);
        if (hz >= kOut / 2.0 && endHz <= 20000) alias = std::max(alias, level);
        if (hz >= 100 && endHz <= 0.86 * kOut / 2) {
            low = std::min(low, level);
            top = std::max(top, level);
        }
        at += window;
    }
    std::printf("aliases at most %.1f dB; passband (100 Hz to %.0f Hz) from %.3f to %.3f dB\n",
                alias, 0.86 * kOut / 2, low, top);
    EXPECT_LT(alias, -80.0);
    EXPECT_LT(top - low, 0.1);
    EXPECT_NEAR(low, 0.0, 0.1);
}

} // namespace
