// The seek-index pass of a renderer's sources, on its own thread while the sources are read and
// sought: what it fills, what it leaves alone, how it ends. Run under ThreadSanitizer.

#include "acm/acm.h"
#include "playback/index_pass.h"
#include "playback/playlist.h"
#include "sources/acm_data.h"
#include "sources/open.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/signals.h"
#include "tests/support/vorbis_writer.h"

#include <gtest/gtest.h>

#include <future>
#include <random>

using namespace playtest;

namespace {

constexpr uint32_t kRate = 22050;
const uint32_t kCodes[] = {0, 17, 19, 20, 22, 23, 26, 29, 3, 5, 7};

// Stereo with the transform running, so a checkpoint carries its state.
std::string packed(Files &f, const std::string &name, double seconds, uint32_t seed) {
    const auto frames = static_cast<uint64_t>(seconds * kRate);
    return f.dir.write(name, support::randomPackedACM(frames, kRate, 7, 32, kCodes, seed));
}

std::unique_ptr<playback::Playlist> playlistOf(const std::vector<std::string> &files) {
    auto made = playback::Playlist::fromFiles(files, std::nullopt);
    return made ? std::move(made).value() : nullptr;
}

// The decoder's stream of an ACM source, else null.
ACMStream *streamOf(const std::unique_ptr<SoundSource> &source) {
    const auto *acm = dynamic_cast<const ACMData *>(source.get());
    return acm ? acm->acmStream() : nullptr;
}

// The checkpoints a stream over the same bytes records when it decodes to its end on its own.
uint32_t checkpointsOfAFullDecode(const std::unique_ptr<SoundSource> &source) {
    sources::Opened alone = sources::open(source->data());
    EXPECT_TRUE(alone);
    if (!alone) return 0;
    ACMStream *stream = streamOf(alone.value());
    while (acm_read_loop(stream, nullptr, 1 << 20, 0, 2, 1) > 0) {}
    return acm_index_checkpoints(stream);
}

TEST(IndexPass, FillsTheIndexOfEveryLongACMSource) {
    Files f;
    const std::vector<std::string> files = {
        packed(f, "long.acm", 30, 1),
        packed(f, "short.acm", 20, 2), // below the threshold
        support::writeVorbisFile(f.dir, "vorbis.ogg",
                                 support::makeSignal(support::Signal::Sweep, kRate, 2, kRate)),
        packed(f, "longer.acm", 45, 3),
    };
    auto playlist = playlistOf(files);
    ASSERT_TRUE(playlist);
    const auto &entries = playlist->entries();
    ASSERT_EQ(entries.size(), 4u);
    ASSERT_GT(acm_index_size(streamOf(entries[1])), 0u);
    ASSERT_LT(entries[1]->PCMTotal() * 2, playback::IndexPass::kShortValues);

    auto pass = playback::IndexPass::start(entries);
    ASSERT_TRUE(pass);
    pass->wait();
    for (size_t i : {0u, 3u}) {
        const uint32_t recorded = acm_index_checkpoints(streamOf(entries[i]));
        EXPECT_GT(recorded, 0u) << i;
        EXPECT_EQ(recorded, checkpointsOfAFullDecode(entries[i])) << i;
        // Nothing moved the source itself.
        EXPECT_EQ(entries[i]->PCMTell(), 0u) << i;
    }
    EXPECT_EQ(acm_index_checkpoints(streamOf(entries[1])), 0u);
    EXPECT_EQ(streamOf(entries[2]), nullptr);
}

TEST(IndexPass, NoneWhereNoSourceNeedsOne) {
    Files f;
    auto playlist = playlistOf(
        {packed(f, "short.acm", 20, 4), packed(f, "tiny.acm", 0.5, 5),
         support::writeVorbisFile(f.dir, "vorbis.ogg",
                                  support::makeSignal(support::Signal::Sweep, kRate, 2, kRate))});
    ASSERT_TRUE(playlist);
    EXPECT_FALSE(playback::IndexPass::start(playlist->entries()));
}

// The pass held before its first stretch until its end is asked for: it ends there, having
// decoded nothing.
TEST(IndexPass, EndsWhenItGoes) {
    Files f;
    auto playlist = playlistOf({packed(f, "long.acm", 120, 6)});
    ASSERT_TRUE(playlist);
    std::promise<void> reached;
    int steps = 0;
    auto pass = playback::IndexPass::start(playlist->entries(), [&](std::stop_token stop) {
        if (steps++ > 0) return;
        reached.set_value();
        std::promise<void> stopping;
        std::stop_callback onStop(stop, [&] { stopping.set_value(); });
        stopping.get_future().wait();
    });
    ASSERT_TRUE(pass);
    reached.get_future().wait();
    pass.reset();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(acm_index_checkpoints(streamOf(playlist->entries()[0])), 0u);
}

// Seeks and reads of the playlist while the pass runs and after it ends give the samples of a
// playlist that has no pass.
TEST(IndexPass, SeeksWhileItRunsAndAfterGiveTheSameSamples) {
    Files f;
    const std::vector<std::string> files = {packed(f, "a.acm", 40, 7), packed(f, "b.acm", 30, 8)};
    auto indexed = playlistOf(files), plain = playlistOf(files);
    ASSERT_TRUE(indexed && plain);
    auto pass = playback::IndexPass::start(indexed->entries());
    ASSERT_TRUE(pass);

    std::mt19937 rng(9);
    std::vector<int16_t> a(9000), b(9000);
    auto seekAndCompare = [&](int seeks) {
        for (int i = 0; i < seeks && !::testing::Test::HasFailure(); ++i) {
            const double pct = static_cast<double>(rng() % 10001) / 10000.0;
            indexed->gotoPct(pct);
            plain->gotoPct(pct);
            EXPECT_EQ(indexed->totalPCMPlayed(), plain->totalPCMPlayed());
            EXPECT_EQ(indexed->read(a.data(), a.size()), plain->read(b.data(), b.size()));
            EXPECT_TRUE(a == b) << "at " << pct;
        }
    };
    seekAndCompare(12);
    pass->wait();
    seekAndCompare(30);
}

} // namespace
