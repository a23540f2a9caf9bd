/*
 * Checks the facts reported about a sound: its length worked out from frames and rate, and what a
 * probe returns with and without a trial decoding. A sound that fails to decode still yields its
 * facts, with the failure beside them, while a file that cannot be read yields no facts at all.
 */
#include "inputs/sound_facts.h"
#include "tests/support/acm_writer.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Milliseconds round to the nearest: 992 frames at 22050 Hz are 44.99 ms and give 45, one frame at
// 44100 Hz gives 0. A rate of 0 gives length 0 instead of a division by zero.
TEST(SoundFacts, LengthsFromFramesByOneRule) {
    const struct {
        uint64_t frames;
        uint32_t rate;
        uint64_t ms;
    } cases[] = {
        {0, 22050, 0},       {4410, 22050, 200},  {1011, 22050, 46}, // 45.85 ms
        {992, 22050, 45},    {11025, 22050, 500}, {1, 44100, 0},
        {22050, 44100, 500}, {3, 2000, 2}, // a half rounds up
        {1000, 0, 0},
    };
    for (const auto &c : cases) {
        inputs::SoundFacts facts;
        facts.frames = c.frames;
        facts.rate = c.rate;
        EXPECT_EQ(facts.milliseconds(), c.ms) << c.frames << " at " << c.rate;
        EXPECT_DOUBLE_EQ(facts.seconds(), c.rate ? double(c.frames) / c.rate : 0.0);
    }
}

TEST(SoundFacts, AStreamThatDoesNotDecodeKeepsItsFactsBesideWhy) {
    support::TempDir dir;
    const std::string bad = dir.write("bad.acm", support::corruptBlockBetweenTwoGoodOnes());
    // Without the check, decoded stays empty, which means not tried rather than failed.
    const base::Result<inputs::ProbedSound> unchecked = inputs::probeSound(bad, false);
    ASSERT_TRUE(unchecked);
    EXPECT_FALSE(unchecked->decoded);
    const base::Result<inputs::ProbedSound> checked = inputs::probeSound(bad, true);
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->facts.kind, inputs::SoundKind::ACM);
    EXPECT_EQ(checked->facts.frames, 32u);
    ASSERT_TRUE(checked->facts.acm);
    EXPECT_EQ(checked->facts.acm->rowCount, 32u);
    // Two layers: first that a decoding was tried, then that it failed. Testing only the first
    // would take a corrupt stream for a good one.
    ASSERT_TRUE(checked->decoded);
    ASSERT_FALSE(*checked->decoded);
    EXPECT_EQ(checked->decoded->failure().reason, "Corrupt file at frame 16 of 32");

    const auto mono = support::makeSignal(support::Signal::Tone, 11025, 1, 500);
    // Bytes in memory can be probed as well as a path.
    const base::Result<inputs::ProbedSound> good = inputs::probeSound(
        base::makeBytes(support::encodeLosslessACM(mono.samples, 1, 11025, true)), true);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->facts.kind, inputs::SoundKind::WAVC);
    EXPECT_EQ(good->facts.channels, 1u);
    EXPECT_EQ(good->facts.frames, 500u);
    EXPECT_TRUE(good->decoded && *good->decoded);

    // Here the outer result fails, unlike the corrupt stream above, where only decoded does.
    const base::Result<inputs::ProbedSound> missing =
        inputs::probeSound((dir.path() / "none.acm").string(), true);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().reason, "No such file or directory");
}

} // namespace
