// Replacing a game's sound with one of the user's and putting the original back: only the
// override folder and Skaldwick's backup folder change, and what the game read before comes back
// byte for byte.

#include "base/languages.h"
#include "inputs/game_catalog.h"
#include "sources/open.h"
#include "tests/support/rich_game.h"
#include "tests/support/sound_files.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>

namespace {

using inputs::GameCatalog;
using Source = GameCatalog::Source;
namespace fs = std::filesystem;

// Every file and folder below root, with a file's bytes.
std::map<std::string, std::string> snapshot(const std::string &root) {
    std::map<std::string, std::string> all;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            all[relative] = "<folder>";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        all[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

std::string writeWav(const std::string &path, const support::Pcm &pcm) {
    return support::writeSoundFile(path, pcm, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

struct Decoded {
    uint32_t rate = 0, channels = 0;
    std::vector<int16_t> samples;
};

Decoded decoded(const base::Result<base::Bytes> &bytes) {
    EXPECT_TRUE(bytes) << bytes.failure().message();
    if (!bytes) return {};
    sources::Opened source = sources::open(bytes.value());
    EXPECT_TRUE(source) << source.failure().message();
    if (!source) return {};
    Decoded d{source->rate(), source->channels(), {}};
    d.samples.resize(source->PCMTotal() * d.channels);
    d.samples.resize(source->readFrames(d.samples.data(), source->PCMTotal()) * d.channels);
    return d;
}

class GameReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::setPreferredLanguagesProvider([] { return std::vector<std::string>{"de"}; });
        GameCatalog::Opened opened = GameCatalog::open(game.root());
        ASSERT_TRUE(opened);
        opened->load();
        catalog = std::move(opened).value();
    }
    void TearDown() override { base::setPreferredLanguagesProvider({}); }

    size_t named(const char *name) { return catalog->findName(name).value(); }
    // A catalog of the game as it is now on disk.
    void reopen() {
        GameCatalog::Opened opened = GameCatalog::open(game.root());
        ASSERT_TRUE(opened);
        opened->load();
        catalog = std::move(opened).value();
    }

    support::RichGame game;
    support::TempDir inputs;
    std::unique_ptr<GameCatalog> catalog;
};

// An archived stereo sound at 22050 Hz, replaced by a mono file at 44100 Hz: the game gets a
// WAVC stream at the original's rate and channels, in its override folder; restoring it leaves
// the folder as it was.
TEST_F(GameReplaceTest, AnArchivedSoundIsReplacedAtItsRateAndChannelsAndRestored) {
    const auto before = snapshot(game.root());
    const size_t harp = named("HARP02");
    const support::Pcm mine = support::makeSignal(support::Signal::Tone, 44100, 1, 4410, 77);
    const std::string file = writeWav((inputs.path() / "mine.wav").string(), mine);

    GameCatalog::ReplaceOptions lossless;
    lossless.lossless = true;
    ASSERT_TRUE(catalog->replace(harp, file, lossless));
    const GameCatalog::Entry replaced = catalog->entry(harp);
    EXPECT_EQ(replaced.source, Source::Override);
    EXPECT_TRUE(replaced.replaced);
    EXPECT_TRUE(replaced.hidesArchived());
    EXPECT_EQ(replaced.file, game.path("Override/HARP02.wav"));
    const Decoded now = decoded(catalog->soundBytes(harp));
    EXPECT_EQ(now.rate, 22050u);
    EXPECT_EQ(now.channels, 2u);
    EXPECT_NEAR(double(now.samples.size()), 4410.0, 4);
    // The archive and the index are as they were; the backup folder says there was no loose file.
    auto after = snapshot(game.root());
    EXPECT_EQ(after.erase("Override/HARP02.wav"), 1u);
    EXPECT_EQ(after.erase("skaldwick-backup/HARP02.none"), 1u);
    EXPECT_EQ(after.erase("skaldwick-backup"), 1u);
    EXPECT_EQ(after, before);

    ASSERT_TRUE(catalog->restore(harp));
    EXPECT_EQ(catalog->entry(harp).source, Source::Archive);
    EXPECT_FALSE(catalog->entry(harp).replaced);
    EXPECT_EQ(decoded(catalog->soundBytes(harp)).samples, game.sounds().at("HARP02").samples);
    EXPECT_EQ(snapshot(game.root()), before);
}

// The override folder a replacement made goes again with the restore; one the game had, empty
// or not, stays.
TEST_F(GameReplaceTest, TheOverrideFolderIsMadeForAReplacementAndTakenAwayAgain) {
    const std::string file = writeWav((inputs.path() / "mine.wav").string(),
                                      support::makeSignal(support::Signal::Tone, 22050, 2, 600, 3));
    for (const bool folderStays : {false, true}) {
        fs::remove_all(game.path("Override"));
        if (folderStays) fs::create_directory(game.path("Override"));
        reopen();
        const std::string overrides = folderStays ? "Override/" : "override/";
        const auto before = snapshot(game.root());
        const size_t harp = named("HARP02"), gong = named("GONG01");
        ASSERT_TRUE(catalog->replace(harp, file, {}));
        ASSERT_TRUE(catalog->replace(gong, file, {}));
        EXPECT_TRUE(fs::is_regular_file(game.path(overrides + "HARP02.wav"))) << folderStays;
        ASSERT_TRUE(catalog->restore(harp));
        EXPECT_TRUE(fs::is_regular_file(game.path(overrides + "GONG01.wav"))) << folderStays;
        ASSERT_TRUE(catalog->restore(gong));
        EXPECT_EQ(snapshot(game.root()), before) << folderStays;
    }
}

// A replacement killed after its record was written and before its sound was: the record tells
// of no replacement, and the next one and its restore leave the game as it was before.
TEST_F(GameReplaceTest, ARecordWrittenBeforeAKilledReplacementSaysNothingWasReplaced) {
    const auto before = snapshot(game.root());
    fs::create_directory(game.path("skaldwick-backup"));
    fs::copy_file(game.path("Override/BELL01.WAV"), game.path("skaldwick-backup/BELL01.kept"));
    std::ofstream(game.path("skaldwick-backup/HARP02.none")).flush();
    reopen();
    const std::string file = writeWav((inputs.path() / "mine.wav").string(),
                                      support::makeSignal(support::Signal::Tone, 22050, 1, 600, 4));
    for (const char *name : {"BELL01", "HARP02"}) {
        const size_t i = named(name);
        EXPECT_FALSE(catalog->entry(i).replaced) << name;
        EXPECT_FALSE(catalog->restore(i)) << name;
        ASSERT_TRUE(catalog->replace(i, file, {})) << name;
        EXPECT_TRUE(catalog->entry(i).replaced) << name;
    }
    reopen();
    for (const char *name : {"BELL01", "HARP02"}) {
        EXPECT_TRUE(catalog->entry(named(name)).replaced) << name;
        ASSERT_TRUE(catalog->restore(named(name))) << name;
    }
    EXPECT_EQ(snapshot(game.root()), before);
}

// A loose file of the override folder is kept before a replacement takes its place, twice over
// too, and comes back on restore byte for byte.
TEST_F(GameReplaceTest, ALooseFileIsKeptAndComesBack) {
    const auto before = snapshot(game.root());
    const size_t bell = named("BELL01");
    const std::string first =
        writeWav((inputs.path() / "a.wav").string(),
                 support::makeSignal(support::Signal::Tone, 22050, 1, 900, 5));
    const std::string second =
        writeWav((inputs.path() / "b.wav").string(),
                 support::makeSignal(support::Signal::Noise, 22050, 2, 700, 6));
    ASSERT_TRUE(catalog->replace(bell, first, {}));
    ASSERT_TRUE(catalog->replace(bell, second, {}));
    EXPECT_EQ(catalog->entry(bell).file, game.path("Override/BELL01.WAV"));
    // Mono, as the loose file it replaced.
    EXPECT_EQ(decoded(catalog->soundBytes(bell)).channels, 1u);
    EXPECT_EQ(snapshot(game.root()).at("skaldwick-backup/BELL01.kept"),
              before.at("Override/BELL01.WAV"));

    // Another catalog of the game sees the replacement.
    GameCatalog::Opened again = GameCatalog::open(game.root());
    ASSERT_TRUE(again);
    again->load();
    EXPECT_TRUE(again->entry(*again->findName("BELL01")).replaced);

    ASSERT_TRUE(catalog->restore(bell));
    EXPECT_FALSE(catalog->entry(bell).replaced);
    EXPECT_EQ(catalog->entry(bell).source, Source::Override);
    EXPECT_EQ(snapshot(game.root()), before);
}

TEST_F(GameReplaceTest, WhatCannotBeReplacedLeavesTheGameAsItWas) {
    const auto before = snapshot(game.root());
    const std::string noSound = inputs.write("text.wav", std::string("not a sound at all"));
    const std::string good = writeWav((inputs.path() / "good.wav").string(),
                                      support::makeSignal(support::Signal::Tone, 22050, 1, 300, 9));
    const struct {
        const char *name;
        std::string file;
        const char *restoreReason;
    } cases[] = {
        {"HARP02", noSound, "the sound HARP02 is not replaced"},
        {"HARP02", (inputs.path() / "none.wav").string(), "the sound HARP02 is not replaced"},
        {"BC1", good, "the sound BC1 is not replaced"},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(catalog->replace(named(c.name), c.file, {})) << c.name << " " << c.file;
        const base::Status restored = catalog->restore(named(c.name));
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.failure().reason, c.restoreReason);
        EXPECT_EQ(snapshot(game.root()), before) << c.file;
    }
}

} // namespace
