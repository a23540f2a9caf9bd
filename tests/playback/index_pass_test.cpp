// The seek-index pass of a renderer's sources, on its own thread while the sources are read and
// sought: what it fills, what it leaves alone, how it ends. Run under ThreadSanitizer.

#include "acm/acm.h"
#include "playback/index_pass.h"
#include "playback/playlist.h"
#include "playback/sound_peaks.h"
#include "sources/acm_data.h"
#include "sources/open.h"
#include "tests/playback/playback_fixture.h"
#include "tests/support/signals.h"
#include "tests/support/vorbis_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>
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

// The peaks of the source's samples, decoded here.
std::unique_ptr<playback::Peaks> peaksOfAFullDecode(const std::unique_ptr<SoundSource> &source) {
    auto peaks = std::make_unique<playback::Peaks>(source->PCMTotal(), source->channels());
    sources::Opened alone = sources::open(source->data());
    EXPECT_TRUE(alone);
    if (!alone) return peaks;
    std::vector<int16_t> samples(8192);
    for (size_t got;
         (got = alone.value()->readFrames(samples.data(), 8192 / source->channels())) > 0;)
        peaks->add(samples.data(), got);
    peaks->finish();
    return peaks;
}

::testing::AssertionResult samePeaks(const playback::Peaks &a, const playback::Peaks &b) {
    if (a.framesKnown() != b.framesKnown() || a.bucketFrames() != b.bucketFrames())
        return ::testing::AssertionFailure() << a.framesKnown() << " against " << b.framesKnown();
    for (uint64_t f = 0; f < a.framesKnown(); f += a.bucketFrames())
        for (uint32_t c = 0; c < a.channels(); ++c) {
            const playback::Peaks::Span x = a.span(f, f + 1, c), y = b.span(f, f + 1, c);
            if (x.low != y.low || x.high != y.high || x.squares != y.squares)
                return ::testing::AssertionFailure() << "bucket at frame " << f;
        }
    return ::testing::AssertionSuccess();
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

    auto pass = playback::IndexPass::start(*playlist);
    ASSERT_TRUE(pass);
    pass->wait();
    for (size_t i : {0u, 3u}) {
        const uint32_t recorded = acm_index_checkpoints(streamOf(entries[i]));
        EXPECT_GT(recorded, 0u) << i;
        EXPECT_EQ(recorded, checkpointsOfAFullDecode(entries[i])) << i;
        // Nothing moved the source itself.
        EXPECT_EQ(entries[i]->PCMTell(), 0u) << i;
    }
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_TRUE(samePeaks(*pass->peaks()->entries[i], *peaksOfAFullDecode(entries[i]))) << i;
    EXPECT_EQ(acm_index_checkpoints(streamOf(entries[1])), 0u);
    EXPECT_EQ(streamOf(entries[2]), nullptr);
}

// The peaks say why each source's reading stopped short as the source read to its end says it,
// about its file: a long source that the index's filler decodes, a short one, and a long one cut.
TEST(IndexPass, SaysWhyEachSourceStoppedShort) {
    Files f;
    const std::string whole = packed(f, "long.acm", 30, 6);
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::vector<std::string> files = {
        whole, packed(f, "short.acm", 20, 7),
        f.dir.write("cut.acm", bytes.substr(0, bytes.size() / 2))};
    auto playlist = playlistOf(files);
    ASSERT_TRUE(playlist);
    ASSERT_GT(acm_index_size(streamOf(playlist->entries()[2])), 0u);
    auto pass = playback::IndexPass::start(*playlist);
    ASSERT_TRUE(pass);
    pass->wait();
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        sources::Opened read = sources::open(files[i]);
        ASSERT_TRUE(read);
        std::vector<int16_t> samples(4096);
        while (read.value()->readFrames(samples.data(), 2048) > 0) {}
        const base::Status expected = read.value()->readFailure();
        const base::Status &told = pass->peaks()->entries[i]->readFailure();
        ASSERT_EQ(bool(told), bool(expected));
        if (!expected) {
            EXPECT_EQ(told.failure().reason, expected.failure().reason);
            EXPECT_EQ(told.failure().file, files[i]);
        }
    }
    EXPECT_FALSE(pass->peaks()->entries[2]->readFailure()) << "the cut one stops short";
}

// Short and Vorbis sources need no index, but get their peaks all the same.
TEST(IndexPass, GivesEverySourceItsPeaksAndShortOnesNoIndex) {
    Files f;
    auto playlist = playlistOf(
        {packed(f, "short.acm", 20, 4), packed(f, "tiny.acm", 0.5, 5),
         support::writeVorbisFile(f.dir, "vorbis.ogg",
                                  support::makeSignal(support::Signal::Sweep, kRate, 2, kRate))});
    ASSERT_TRUE(playlist);
    auto pass = playback::IndexPass::start(*playlist);
    ASSERT_TRUE(pass);
    pass->wait();
    const auto &entries = playlist->entries();
    ASSERT_EQ(pass->peaks()->entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const playback::Peaks &peaks = *pass->peaks()->entries[i];
        EXPECT_TRUE(peaks.finished()) << i;
        EXPECT_EQ(peaks.framesKnown(), entries[i]->PCMTotal()) << i;
        EXPECT_GT(peaks.span(0, peaks.frames(), 0).high, 1000) << i;
        EXPECT_EQ(entries[i]->PCMTell(), 0u) << i;
    }
    EXPECT_EQ(acm_index_checkpoints(streamOf(entries[0])), 0u);
    EXPECT_EQ(acm_index_checkpoints(streamOf(entries[1])), 0u);
}

// Epilogues get theirs after the entries; entries naming the same file share them.
TEST(IndexPass, GivesEveryEpilogueItsPeaksOnce) {
    Files f;
    const std::string a = f.add("a.acm", 3000, 1), b = f.add("b.acm", 2000, 2);
    const std::string end = f.add("end.acm", 1500, 3);
    auto made = playback::Playlist::fromFiles(
        {a, b, a}, std::vector<std::string>{end, f.missing("gone.acm"), end});
    ASSERT_TRUE(made);
    auto pass = playback::IndexPass::start(*made.value());
    pass->wait();
    const playback::PlaylistPeaks &peaks = *pass->peaks();
    ASSERT_EQ(peaks.epilogues.size(), 3u);
    ASSERT_TRUE(peaks.epilogues[0]);
    EXPECT_EQ(peaks.epilogues[0], peaks.epilogues[2]);
    EXPECT_FALSE(peaks.epilogues[1]);
    EXPECT_EQ(peaks.epilogues[0]->framesKnown(), 1500u);
    EXPECT_NE(peaks.entries[0], peaks.entries[2]);
    EXPECT_EQ(peaks.entries[1]->framesKnown(), 2000u);
}

// The pass held before its first stretch until its end is asked for: it ends there, having
// decoded nothing and recorded no peaks.
TEST(IndexPass, EndsWhenItGoes) {
    Files f;
    auto playlist = playlistOf({packed(f, "long.acm", 120, 6)});
    ASSERT_TRUE(playlist);
    std::promise<void> reached;
    int steps = 0;
    auto pass = playback::IndexPass::start(*playlist, [&](std::stop_token stop) {
        if (steps++ > 0) return;
        reached.set_value();
        std::promise<void> stopping;
        std::stop_callback onStop(stop, [&] { stopping.set_value(); });
        stopping.get_future().wait();
    });
    ASSERT_TRUE(pass);
    const std::shared_ptr<const playback::PlaylistPeaks> peaks = pass->peaks();
    reached.get_future().wait();
    pass.reset();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(acm_index_checkpoints(streamOf(playlist->entries()[0])), 0u);
    EXPECT_EQ(peaks->entries[0]->framesKnown(), 0u);
    EXPECT_FALSE(peaks->entries[0]->finished());
}

// The news is told on the pass's thread each time a source's peaks are another sixty-fourth
// further and when it is through, a source after the other; once set anew it is not told again.
TEST(IndexPass, TellsAsThePeaksComeIn) {
    Files f;
    auto playlist = playlistOf({packed(f, "a.acm", 30, 10), f.add("b.acm", 3000, 2)});
    ASSERT_TRUE(playlist);
    // Held before its first stretch until the news is set.
    std::promise<void> set;
    std::shared_future<void> ready = set.get_future().share();
    auto pass = playback::IndexPass::start(*playlist, [ready](std::stop_token) { ready.wait(); });
    ASSERT_TRUE(pass);
    const playback::PlaylistPeaks &peaks = *pass->peaks();
    std::vector<std::pair<uint32_t, uint32_t>> told; // sixty-fourths of each entry when told
    pass->setNews([&] {
        told.emplace_back(peaks.entries[0]->sixtyFourthsKnown(),
                          peaks.entries[1]->sixtyFourthsKnown());
    });
    set.set_value();
    pass->wait();
    // The first entry's every sixty-fourth once, then the second's end (one stretch) once.
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(told.back(), std::make_pair(64u, 64u));
    for (size_t i = 1; i < told.size(); ++i) EXPECT_NE(told[i], told[i - 1]) << i;
    EXPECT_LE(told.size(), 64u + 2u);
    EXPECT_EQ(told[told.size() - 2].first, 64u);
    EXPECT_EQ(told[told.size() - 2].second, 0u);

    // Cleared before it starts: nothing is told.
    auto again = playlistOf({f.add("c.acm", 3000, 3)});
    int calls = 0;
    std::promise<void> cleared;
    std::shared_future<void> go = cleared.get_future().share();
    auto quiet = playback::IndexPass::start(*again, [go](std::stop_token) { go.wait(); });
    quiet->setNews([&] { ++calls; });
    quiet->setNews({});
    cleared.set_value();
    quiet->wait();
    EXPECT_TRUE(quiet->peaks()->entries[0]->finished());
    EXPECT_EQ(calls, 0);
}

// A sound no renderer plays, decoded once into peaks a stretch at a time: the same peaks as a
// pass gives the same bytes, and bytes that are no sound refused.
TEST(SoundPeaks, AreThoseOfTheSoundDecodedOnce) {
    Files f;
    auto playlist = playlistOf({packed(f, "a.acm", 3, 11)});
    ASSERT_TRUE(playlist);
    const std::unique_ptr<SoundSource> &source = playlist->entries()[0];
    auto made = playback::SoundPeaks::open(source->data());
    ASSERT_TRUE(made);
    playback::SoundPeaks &sound = *made.value();
    EXPECT_EQ(sound.peaks()->frames(), source->PCMTotal());
    int stretches = 0;
    while (sound.next()) {
        ++stretches;
        EXPECT_FALSE(sound.peaks()->finished());
    }
    EXPECT_EQ(stretches, (source->PCMTotal() * 2 + playback::IndexPass::kStretchValues - 1) /
                             playback::IndexPass::kStretchValues);
    EXPECT_TRUE(sound.peaks()->finished());
    EXPECT_TRUE(samePeaks(*sound.peaks(), *peaksOfAFullDecode(source)));

    EXPECT_FALSE(playback::SoundPeaks::open(base::makeBytes({'n', 'o', 't', 'A', 'C', 'M'})));
}

// Seeks and reads of the playlist while the pass runs and after it ends give the samples of a
// playlist that has no pass; the peaks read meanwhile are those the pass has finished.
TEST(IndexPass, SeeksWhileItRunsAndAfterGiveTheSameSamples) {
    Files f;
    const std::vector<std::string> files = {packed(f, "a.acm", 40, 7), packed(f, "b.acm", 30, 8)};
    auto indexed = playlistOf(files), plain = playlistOf(files);
    ASSERT_TRUE(indexed && plain);
    auto pass = playback::IndexPass::start(*indexed);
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
            // What the waveform reads meanwhile.
            const playback::Peaks &peaks = *pass->peaks()->entries[1];
            EXPECT_LE(peaks.span(0, peaks.frames(), 0).frames, peaks.frames());
        }
    };
    seekAndCompare(12);
    pass->wait();
    seekAndCompare(30);
}

} // namespace
