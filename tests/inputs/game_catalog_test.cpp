// The game catalog over a game folder laid out as real installations are: archives of every form
// where the KEY index's location bits put them, in other letter cases than the index spells,
// a localized folder, an override folder that hides an archived sound, a music folder, and
// archives that are missing or damaged.

#include "archives/paths.h"
#include "base/languages.h"
#include "inputs/game_catalog.h"
#include "sources/open.h"
#include "tests/support/archive_builder.h"
#include "tests/support/patience.h"
#include "tests/support/rich_game.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

using inputs::GameCatalog;
using Source = GameCatalog::Source;
using ArchiveState = GameCatalog::ArchiveState;
using support::RichGame;

std::unique_ptr<GameCatalog> loaded(const std::string &path, bool everyArchive = true) {
    GameCatalog::Opened opened = GameCatalog::open(path);
    EXPECT_TRUE(opened) << opened.failure().message();
    if (!opened) return nullptr;
    opened->load();
    if (everyArchive) opened->readEveryArchive();
    opened->update();
    return std::move(opened).value();
}

// What a row says, in the order of the table.
struct Row {
    std::string name;
    Source source;
    std::string archive; // "" without one
    std::optional<uint64_t> size;
    std::optional<std::string> text;
    bool hides = false;
    std::optional<std::string> failure;
    bool operator==(const Row &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Row &row) {
    return out << row.name << " " << int(row.source) << " '" << row.archive << "' "
               << (row.size ? std::to_string(*row.size) : "-") << " '"
               << row.text.value_or("(none)") << "' " << row.hides << " "
               << row.failure.value_or("");
}

std::vector<Row> rows(const GameCatalog &game) {
    const std::vector<GameCatalog::Archive> archives = game.archives();
    std::vector<Row> out;
    for (size_t row = 0; row < game.rowCount(); ++row) {
        const size_t i = game.entryOfRow(row);
        const GameCatalog::Entry e = game.entry(i);
        out.push_back({e.name, e.source, e.archive ? archives[*e.archive].name : "", e.size,
                       game.text(i), e.hidesArchived(),
                       e.failure() ? std::optional(e.failure()->reason) : std::nullopt});
    }
    return out;
}

class GameCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::setPreferredLanguagesProvider([] { return std::vector<std::string>{"de", "en"}; });
    }
    void TearDown() override { base::setPreferredLanguagesProvider({}); }
};

// Every row as the game reads it, under the German preference: the localized archive and table.
std::vector<Row> expectedRows(const RichGame &game) {
    const auto size = [&](const char *name) {
        return std::optional<uint64_t>(game.files().at(name).size());
    };
    const auto german = [](const char *name) {
        return std::optional(RichGame::germanTexts().at(name));
    };
    const std::string sounds = "DATA/SOUNDS.BIF", cd2 = "CD2/Music/CD2Sounds.BIF";
    const std::optional<std::string> none;
    return {
        {"BC1", Source::Music, "", size("BC1"), none, false, none},
        {"BELL01", Source::Override, sounds, size("BELL01"), german("BELL01"), true, none},
        {"CRACK01", Source::Archive, "cd1/data/broken.bif", std::nullopt, none, false,
         "not a BIFF archive"},
        {"DRUM01", Source::Archive, cd2, size("DRUM01"), none, false, none},
        {"Extra", Source::Override, "", size("Extra"), none, false, none},
        {"FIZZ01", Source::Archive, "cd3/data/badzip.bif", std::nullopt, none, false,
         "block 1 at byte 12 cannot be inflated: data error"},
        {"GONG01", Source::Archive, sounds, size("GONG01"), none, false, none},
        {"HARP02", Source::Archive, sounds, size("HARP02"), german("HARP02"), false, none},
        {"LOST01", Source::Archive, "data/gone.bif", std::nullopt, german("LOST01"), false,
         "No such file or directory"},
        {"TABLA01", Source::Archive, cd2, size("TABLA01"), none, false, none},
        {"VOICE01", Source::Archive, "lang/de_DE/locvoice.bif", size("VOICE01"), german("VOICE01"),
         false, none},
        {"WIND01", Source::Archive, "cache/data/cached.bif", size("WIND01"), none, false, none},
    };
}

TEST_F(GameCatalogTest, ListsWhatTheFolderHolds) {
    RichGame game;
    const auto catalog = loaded(game.root());
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->progress(), 1.0);
    EXPECT_EQ(catalog->indexFailure(), std::nullopt);
    const std::vector<Row> listed = rows(*catalog), expected = expectedRows(game);
    EXPECT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < std::min(listed.size(), expected.size()); ++i)
        EXPECT_EQ(listed[i], expected[i]) << i;

    std::map<std::string, std::pair<ArchiveState, std::string>> states;
    for (const GameCatalog::Archive &a : catalog->archives())
        states[a.name] = {a.state, a.failure ? a.failure->reason : ""};
    const std::map<std::string, std::pair<ArchiveState, std::string>> expectedStates = {
        {"DATA/SOUNDS.BIF", {ArchiveState::Readable, ""}},
        {"cache/data/cached.bif", {ArchiveState::Readable, ""}},
        {"CD2/Music/CD2Sounds.BIF", {ArchiveState::Readable, ""}},
        {"lang/de_DE/locvoice.bif", {ArchiveState::Readable, ""}},
        {"data/gone.bif", {ArchiveState::Missing, "No such file or directory"}},
        {"cd1/data/broken.bif", {ArchiveState::Damaged, "not a BIFF archive"}},
        {"cd3/data/badzip.bif",
         {ArchiveState::Damaged, "block 1 at byte 12 cannot be inflated: data error"}},
    };
    EXPECT_EQ(states, expectedStates);
}

// Without the German preference the localized archive is not found where the index puts it, and
// the English table gives the texts.
TEST_F(GameCatalogTest, TheLanguageRuleChoosesTheTableAndTheLocalizedArchive) {
    base::setPreferredLanguagesProvider([] { return std::vector<std::string>{"en"}; });
    RichGame game;
    const auto catalog = loaded(game.root());
    ASSERT_TRUE(catalog);
    const size_t voice = *catalog->findName("VOICE01"), wind = *catalog->findName("WIND01");
    ASSERT_TRUE(catalog->entry(voice).failure());
    EXPECT_EQ(catalog->entry(voice).failure()->reason, "No such file or directory");
    EXPECT_EQ(catalog->text(wind), RichGame::englishTexts().at("WIND01"));
}

TEST_F(GameCatalogTest, TheKeyFileItselfOpensTheSameGame) {
    RichGame game;
    const auto byKey = loaded(game.keyPath());
    ASSERT_TRUE(byKey);
    EXPECT_EQ(byKey->folder(), game.root());
    EXPECT_EQ(rows(*byKey), expectedRows(game));
}

TEST_F(GameCatalogTest, AFolderWithoutAKeyIndexIsRefused) {
    support::TempDir dir;
    const GameCatalog::Opened none = GameCatalog::open(dir.path().string());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.failure().reason, "no KEY index (a .key file) is there");
    const GameCatalog::Opened missing = GameCatalog::open((dir.path() / "nowhere").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().reason, "No such file or directory");
    // An archive given for the game is no index.
    const GameCatalog::Opened archive =
        GameCatalog::open(dir.write("data.bif", std::string("BIFF")));
    ASSERT_FALSE(archive);
    EXPECT_EQ(archive.failure().reason, "no KEY index (a .key file) is there");
}

TEST_F(GameCatalogTest, SoundsPlayFromEveryKindOfArchiveAndTheOverride) {
    RichGame game;
    const auto catalog = loaded(game.root(), false);
    ASSERT_TRUE(catalog);
    for (const auto &[name, pcm] : game.sounds()) {
        const std::optional<size_t> i = catalog->findName(name);
        ASSERT_TRUE(i) << name;
        const base::Result<base::Bytes> bytes = catalog->soundBytes(*i);
        ASSERT_TRUE(bytes) << name << ": " << bytes.failure().message();
        sources::Opened source = sources::open(bytes.value());
        ASSERT_TRUE(source) << name;
        std::vector<int16_t> samples(pcm.samples.size() + 16);
        samples.resize(source->readFrames(samples.data(), samples.size() / pcm.channels) *
                       pcm.channels);
        EXPECT_EQ(samples, pcm.samples) << name;
    }
    for (const char *unreadable : {"LOST01", "CRACK01", "FIZZ01"}) {
        const std::optional<size_t> i = catalog->findName(unreadable);
        ASSERT_TRUE(i);
        EXPECT_FALSE(catalog->soundBytes(*i)) << unreadable;
    }
}

// A wave file in an archive is not one of its sounds: the row the index names it by says so once
// the archive is read whole, and for a plain archive from its table and first bytes already.
TEST_F(GameCatalogTest, AWaveFileInAnArchiveIsNoSoundOfIt) {
    const std::vector<uint8_t> plain = support::buildBiff(
        {{support::makeLocator(0, 0), 4, support::bytesOf("sound")},
         {support::makeLocator(0, 1), 4, support::bytesOf(std::string("RIFF\0\0\0\0WAVE", 12))}});
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        support::TempDir dir;
        dir.write("data/sounds.bif", compressed ? support::buildBifc(plain, {}) : plain);
        dir.write("chitin.key", support::buildKey({{"data:sounds.bif", 1}},
                                                  {{"TONE01", 4, support::makeLocator(0, 0)},
                                                   {"WAVE01", 4, support::makeLocator(0, 1)}}));
        const auto catalog = loaded(dir.path().string(), false);
        ASSERT_TRUE(catalog);
        const size_t tone = *catalog->findName("TONE01"), wave = *catalog->findName("WAVE01");
        const auto expectRows = [&](const char *when) {
            EXPECT_EQ(catalog->entry(tone).size, 5u) << when;
            EXPECT_EQ(catalog->entry(tone).failure(), std::nullopt) << when;
            const GameCatalog::Entry entry = catalog->entry(wave);
            EXPECT_EQ(entry.size, std::nullopt) << when;
            ASSERT_TRUE(entry.failure()) << when;
            EXPECT_EQ(entry.failure()->reason, "the archive holds no sound at entry 1") << when;
        };
        if (!compressed) expectRows("from the table");
        ASSERT_TRUE(catalog->soundBytes(tone));
        EXPECT_FALSE(catalog->soundBytes(wave));
        expectRows("once read");
    }
}

// A compressed archive is read and inflated when one of its sounds is asked for, once while any
// of its sounds is held, and let go after.
TEST_F(GameCatalogTest, ACompressedArchiveIsReadOnceWhileItsSoundsAreHeld) {
    RichGame game;
    const auto catalog = loaded(game.root(), false);
    ASSERT_TRUE(catalog);
    const size_t drum = *catalog->findName("DRUM01"), tabla = *catalog->findName("TABLA01");
    EXPECT_TRUE(catalog->entry(drum).size) << "the block headers and the table's blocks give it";
    EXPECT_EQ(catalog->archives()[*catalog->entry(drum).archive].state, ArchiveState::Readable);
    base::Result<base::Bytes> first = catalog->soundBytes(drum);
    ASSERT_TRUE(first);
    // Gone from the disk: only the archive held open can still give its other sound.
    std::filesystem::remove(game.path("CD2/Music/CD2Sounds.BIF"));
    EXPECT_TRUE(catalog->soundBytes(tabla));
    first = base::Failure("let go");
    EXPECT_FALSE(catalog->soundBytes(tabla)) << "the archive stayed open with nothing held";
}

// A window asks for sounds on the catalog's workers while its table reads the entries: each
// worker hands back its sound, the compressed archive read by the first of them.
TEST_F(GameCatalogTest, SoundsAreFetchedOnWorkers) {
    RichGame game;
    const auto catalog = loaded(game.root(), false);
    ASSERT_TRUE(catalog);
    const char *const names[] = {"DRUM01", "TABLA01", "WIND01", "BELL01"};
    std::mutex mutex;
    std::condition_variable done;
    std::map<std::string, std::vector<uint8_t>> fetched;
    for (const char *name : names)
        catalog->fetchSound(*catalog->findName(name), [&, name](base::Result<base::Bytes> bytes) {
            std::lock_guard lock(mutex);
            fetched[name] = bytes
                                ? std::vector<uint8_t>(bytes.value()->begin(), bytes.value()->end())
                                : std::vector<uint8_t>();
            done.notify_all();
        });
    for (size_t i = 0; i < catalog->size(); ++i) (void)catalog->entry(i);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, support::kPatience,
                              [&] { return fetched.size() == std::size(names); }));
    for (const char *name : names) EXPECT_EQ(fetched[name], game.files().at(name)) << name;
}

TEST_F(GameCatalogTest, SearchAsTheArchiveBrowserDoes) {
    RichGame game;
    const auto catalog = loaded(game.root());
    ASSERT_TRUE(catalog);
    catalog->setSearchText("reisender");
    std::vector<std::string> names;
    for (const Row &row : rows(*catalog)) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"VOICE01"}));
    catalog->setSearchText("01");
    EXPECT_EQ(catalog->rowCount(), 9u);
    // BC1, Extra and HARP02 come back between the rows that stay.
    using Kind = inputs::RowChange::Kind;
    EXPECT_EQ(catalog->setSearchText(""),
              (std::vector<inputs::RowChange>{
                  {Kind::Insert, 0, 1}, {Kind::Insert, 4, 1}, {Kind::Insert, 7, 1}}));
    EXPECT_EQ(catalog->rowCount(), catalog->size());
}

// The table is empty until the loader has read the index; the observer tells of each step, and
// of the sizes of an archive of one stream after them; update() hands the rows that came.
TEST_F(GameCatalogTest, TheRowsComeAsTheLoaderReads) {
    RichGame game;
    std::mutex mutex;
    std::condition_variable told;
    int changes = 0;
    GameCatalog::Opened catalog = GameCatalog::open(game.root());
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->rowCount(), 0u);
    catalog->startLoading([&] {
        std::lock_guard lock(mutex);
        ++changes;
        told.notify_all();
    });
    catalog->loaderEnded().wait();
    {
        // The index with the folders, the string table, each of the seven archives' tables, then
        // the stream of cached.bif.
        std::unique_lock lock(mutex);
        EXPECT_TRUE(told.wait_for(lock, support::kPatience, [&] { return changes == 10; }));
    }
    EXPECT_EQ(catalog->entry(*catalog->findName("WIND01")).size, game.files().at("WIND01").size());
    const std::vector<inputs::RowChange> came = catalog->update();
    ASSERT_EQ(came.size(), 1u);
    EXPECT_EQ(came[0].kind, inputs::RowChange::Kind::Insert);
    EXPECT_EQ(came[0].count, catalog->size());
    EXPECT_TRUE(catalog->update().empty());
}

} // namespace
