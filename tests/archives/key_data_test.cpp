/*
 * Checks how KEYData turns a KEY index into names for the sounds inside archives, and how the
 * index belonging to a file is found. Cases build a small index in a GameDir, parse it, and ask
 * resourceNameForPath with an archive path and an entry number. Lookup goes by path, so few of the
 * archives are ever written. Languages sets the preferred languages, which decide the localized
 * directory, and so comes before the key. The registry tests use KEYDataForFile, which searches
 * upwards from a path and remembers what it finds, across calls, until forgetRegistered.
 */
#include "archives/key_data.h"
#include "tests/archives/test_util.h"
#include "tests/support/archive_builder.h"
#include "tests/support/game_dir.h"

#include <gtest/gtest.h>

using archives_test::Languages;
using archives_test::ProgressLog;
using support::buildKey;
using support::makeLocator;

namespace {

// An archive's number is its position in the list, and the first argument of makeLocator refers to
// it. Passing true parses at once, so the key can be asked for names without a call to setData.
std::unique_ptr<KEYData> parsedKey(const support::GameDir &game,
                                   const std::vector<support::KeyArchive> &archives,
                                   const std::vector<support::KeyResource> &resources) {
    auto path = game.write("chitin.key", buildKey(archives, resources));
    return KEYData::initWithPath(path, true);
}

// An empty dir means the KEY's own directory, which is not the same as null, where no path may
// match.
struct LocationCase {
    uint16_t flags;
    const char *dir; // where the archive lies below the KEY's directory; null: nowhere
};

class KeyLocation : public testing::TestWithParam<LocationCase> {};

TEST_P(KeyLocation, HighestLocationBitPlacesTheArchive) {
    support::GameDir game;
    auto key = parsedKey(game, {{"snd.bif", GetParam().flags}}, {{"NAME", 4, makeLocator(0, 5)}});
    // Every place is tried for every flag value, so the test also shows that the archive is found
    // nowhere else.
    const std::vector<std::string> places = {"", "cache/data", "cd1", "cd6"};
    for (const auto &place : places) {
        const std::string archive = game.path(place.empty() ? "snd.bif" : place + "/snd.bif");
        // The null check must come first, since comparing a string with a null pointer is
        // undefined.
        const bool expected = GetParam().dir && place == GetParam().dir;
        EXPECT_EQ(key->resourceNameForPath(archive, 5),
                  expected ? std::optional<std::string>("NAME") : std::nullopt)
            << "flags " << GetParam().flags << " at " << archive;
    }
}

// The highest set bit among the low eight decides. 3 has bits 0 and 1, so bit 1 gives cache/data;
// 0x85 has bits 0, 2 and 7, so bit 7 gives cd6. In 0xff00 the low eight are clear, which places
// the archive nowhere, just like 0.
INSTANTIATE_TEST_SUITE_P(Flags, KeyLocation,
                         testing::Values(LocationCase{1, ""}, LocationCase{2, "cache/data"},
                                         LocationCase{3, "cache/data"}, LocationCase{4, "cd1"},
                                         LocationCase{0x85, "cd6"}, LocationCase{0xff, "cd6"},
                                         LocationCase{0, nullptr}, LocationCase{0xff00, nullptr}));

TEST(KeyData, ColonsSeparateDirectoriesAndLookupIgnoresCase) {
    support::GameDir game;
    auto key = parsedKey(game, {{"data:Sounds.bif", 1}}, {{"SND1", 4, makeLocator(0, 2)}});
    EXPECT_EQ(key->resourceNameForPath(game.path("data/Sounds.bif"), 2), "SND1");
    EXPECT_EQ(key->resourceNameForPath(game.path("DATA/sounds.BIF"), 2), "SND1");
    // Colons are turned into slashes in the index's names only; a path that is asked for keeps its
    // colon and so finds nothing.
    EXPECT_EQ(key->resourceNameForPath(game.path("data:Sounds.bif"), 2), std::nullopt);
    EXPECT_EQ(key->resourceNameForPath(game.path("data/Sounds.bif"), 3), std::nullopt);
}

TEST(KeyData, BackslashesSeparateDirectoriesToo) {
    support::GameDir game;
    auto key = parsedKey(game, {{"data\\Music.bif", 1}}, {{"MUS1", 4, makeLocator(0, 5)}});
    EXPECT_EQ(key->resourceNameForPath(game.path("data/Music.bif"), 5), "MUS1");
}

// The number after each name is its type: 4 is a sound, and 1002 stays unnamed. A locator with an
// unknown archive number is passed over without harm to the entries after it. In 0xC4005 bits 14,
// 18 and 19 are set; leaving them out gives archive 0, entry 5.
TEST(KeyData, NamesKeepEightCharactersAndTheirCaseAndOnlySoundsAreNamed) {
    support::GameDir game;
    auto key = parsedKey(game, {{"a.bif", 1}},
                         {{"ABCDEFGH", 4, makeLocator(0, 1)},
                          {"Short", 4, makeLocator(0, 2)},
                          {"AREA", 1002, makeLocator(0, 3)},
                          {"ORPHAN", 4, makeLocator(7, 4)}, // archive 7 does not exist
                          {"Nine5678X", 4, 0xC4005}});      // bits 14-19 are unused
    const auto a = game.path("a.bif");
    EXPECT_EQ(key->resourceNameForPath(a, 1), "ABCDEFGH");
    EXPECT_EQ(key->resourceNameForPath(a, 2), "Short");
    EXPECT_EQ(key->resourceNameForPath(a, 3), std::nullopt);
    EXPECT_EQ(key->resourceNameForPath(a, 4), std::nullopt);
    // The ninth character, X, is gone.
    EXPECT_EQ(key->resourceNameForPath(a, 5), "Nine5678");
}

// The first two archives become the same path once colons and case are evened out. The second
// takes the path over, and OLD, which belongs to the first, can no longer be reached.
TEST(KeyData, LaterArchiveWithTheSamePathWinsAndLaterResourceReplacesName) {
    support::GameDir game;
    auto key = parsedKey(game, {{"data:a.bif", 1}, {"DATA:A.BIF", 1}, {"b.bif", 1}},
                         {{"OLD", 4, makeLocator(0, 1)},
                          {"NEW", 4, makeLocator(1, 2)},
                          {"FIRST", 4, makeLocator(2, 3)},
                          {"SECOND", 4, makeLocator(2, 3)}});
    EXPECT_EQ(key->resourceNameForPath(game.path("data/a.bif"), 1), std::nullopt);
    EXPECT_EQ(key->resourceNameForPath(game.path("data/a.bif"), 2), "NEW");
    // Two resources with the same locator: the one later in the list gives the name.
    EXPECT_EQ(key->resourceNameForPath(game.path("b.bif"), 3), "SECOND");
}

// The first archive's name is not valid UTF-8, yet it keeps its number 0, so locators with archive
// 1 still mean good.bif. In the second resource c3 announces a two-byte character that 28 does not
// complete, while c3 a4 in the third is a whole one.
TEST(KeyData, InvalidUtf8NamesAreSkipped) {
    support::GameDir game;
    auto key = parsedKey(game, {{"bad\xff.bif", 1}, {"good.bif", 1}},
                         {{"X", 4, makeLocator(0, 1)},
                          {"\xc3\x28", 4, makeLocator(1, 1)},
                          {"K\xc3\xa4se", 4, makeLocator(1, 2)}});
    EXPECT_EQ(key->resourceNameForPath(game.path("bad\xff.bif"), 1), std::nullopt);
    EXPECT_EQ(key->resourceNameForPath(game.path("good.bif"), 1), std::nullopt);
    EXPECT_EQ(key->resourceNameForPath(game.path("good.bif"), 2), "K\xc3\xa4se");
}

TEST(KeyData, LoadedRisesOncePerResourceToOneAndParsesOnce) {
    support::GameDir game;
    auto path = game.write("chitin.key", buildKey({{"a.bif", 1}}, {{"A", 4, makeLocator(0, 0)},
                                                                   {"B", 1, makeLocator(0, 1)},
                                                                   {"C", 4, makeLocator(0, 2)},
                                                                   {"D", 4, makeLocator(0, 3)}}));
    auto key = KEYData::initWithPath(path, false);
    EXPECT_EQ(key->loaded(), 0.0);
    // Before the parse a lookup finds nothing and does not start one.
    EXPECT_EQ(key->resourceNameForPath(game.path("a.bif"), 0), std::nullopt);
    ProgressLog progress;
    progress.attach(*key);
    EXPECT_TRUE(key->setData());
    // Each of the four resources moves the value by a quarter, B included, although its type is
    // not a sound. This differs from BIFFData, where only listed entries write progress.
    EXPECT_EQ(progress.written, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(progress.readBack, progress.written);
    EXPECT_EQ(key->loaded(), 1.0);
    EXPECT_EQ(key->resourceNameForPath(game.path("a.bif"), 3), "D");
    EXPECT_TRUE(key->setData());
    // Still the five values from the first parse: the second call succeeds without writing
    // progress again.
    EXPECT_EQ(progress.written.size(), 5u);
}

TEST(KeyData, UnreadableKeyStaysAtZeroAndSaysWhy) {
    support::GameDir game;
    // The attempt made here already fails, without a null result; the call to setData below still
    // reports the reason.
    auto key = KEYData::initWithPath(game.path("missing.key"), true);
    ProgressLog progress;
    progress.attach(*key);
    const base::Status parsed = key->setData();
    EXPECT_EQ(key->loaded(), 0.0);
    EXPECT_TRUE(progress.written.empty());
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.failure().message(), game.path("missing.key") + ": No such file or directory");
}

TEST(KeyData, AKeyShorterThanItsHeaderFailsAndEndsLoaded) {
    support::GameDir game;
    auto bytes = buildKey({{"a.bif", 1}}, {{"A", 4, makeLocator(0, 0)}});
    // The header takes 24 bytes, so 23 leave it one short.
    bytes.resize(23);
    auto key = KEYData::initWithPath(game.write("chitin.key", bytes), false);
    const base::Status parsed = key->setData();
    // Unlike a file that cannot be opened, one that was read but is too short counts as done: the
    // value ends at 1, and the second call below returns success rather than the failure again.
    EXPECT_EQ(key->loaded(), 1.0);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.failure().message(),
              game.path("chitin.key") + ": the index ends inside its header");
    EXPECT_TRUE(key->setData());
}

// All three archive names begin with loc, but only LocSound.bif has a counterpart below
// lang/de_DE, found there despite its different case. It then answers to the localized path alone.
// The language de-DE matches the directory de_DE.
TEST(KeyData, ArchivesBeginningWithLocComeFromTheLocalizedDirectory) {
    Languages langs({"de-DE"});
    support::GameDir game;
    const auto localized = game.write("lang/de_DE/data/LOCSOUND.BIF", support::bytesOf("x"));
    auto key = parsedKey(game, {{"data:LocSound.bif", 1}, {"data:local.bif", 1}, {"loc2.bif", 4}},
                         {{"HEY", 4, makeLocator(0, 1)},
                          {"YOU", 4, makeLocator(1, 1)},
                          {"THERE", 4, makeLocator(2, 1)}});
    EXPECT_EQ(key->resourceNameForPath(localized, 1), "HEY");
    EXPECT_EQ(key->resourceNameForPath(game.path("data/LocSound.bif"), 1), std::nullopt);
    // No match in the localized directory: the built path stays.
    EXPECT_EQ(key->resourceNameForPath(game.path("data/local.bif"), 1), "YOU");
    // Flag 4 still places the archive in cd1 when no localized file is found.
    EXPECT_EQ(key->resourceNameForPath(game.path("cd1/loc2.bif"), 1), "THERE");
}

TEST(KeyRegistry, SearchesUpwardsAndReusesARegisteredAncestor) {
    support::GameDir game;
    game.write("chitin.key", buildKey({{"data:a.bif", 1}}, {{"A", 4, makeLocator(0, 0)}}));
    game.write("data/nested/other.key", buildKey({}, {}));
    game.write("data/nested/x.bif", support::bytesOf("BIFF"));

    KEYData *first = KEYData::KEYDataForFile(game.path("data/a.bif"), true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->path(), game.path("chitin.key"));
    EXPECT_EQ(first->loaded(), 1.0);
    EXPECT_EQ(first->resourceNameForPath(game.path("data/a.bif"), 0), "A");
    EXPECT_EQ(KEYData::KEYDataForFile(game.path("data/nested/x.bif"), false), first);
    // A directory may be asked for as well as a file.
    EXPECT_EQ(KEYData::KEYDataForFile(game.path("data"), false), first);
}

// The same tree as above gives the nearer index once the registry is emptied, because no
// registered ancestor comes before the search.
TEST(KeyRegistry, ForgottenIndexesAreSearchedForAgain) {
    support::GameDir game;
    game.write("chitin.key", buildKey({}, {}));
    game.write("data/nested/other.key", buildKey({}, {}));
    ASSERT_NE(KEYData::KEYDataForFile(game.path("data/a.bif"), false), nullptr);
    KEYData::forgetRegistered();
    KEYData *nearer = KEYData::KEYDataForFile(game.path("data/nested/x.bif"), false);
    ASSERT_NE(nearer, nullptr);
    EXPECT_EQ(nearer->path(), game.path("data/nested/other.key"));
}

// Of the files in data only b.key and c.key count, since the extension must be lower case, and the
// first by name wins although c.key was written earlier. The chitin.key above is not reached.
// B.KEY and b.key are two files only where the file system tells case apart.
TEST(KeyRegistry, FirstKeyFileByNameAndExactExtension) {
    support::GameDir game;
    game.write("data/B.KEY", buildKey({}, {}));
    game.write("data/c.key", buildKey({}, {}));
    game.write("data/b.key", buildKey({}, {}));
    game.write("chitin.key", buildKey({}, {}));
    KEYData *key = KEYData::KEYDataForFile(game.path("data/x.bif"), false);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->path(), game.path("data/b.key"));
    // Passing false registers the index without parsing it.
    EXPECT_EQ(key->loaded(), 0.0);
}

TEST(KeyRegistry, NoKeyFileAnywhereGivesNone) {
    support::GameDir game;
    game.write("data/a.bif", support::bytesOf("BIFF"));
    EXPECT_EQ(KEYData::KEYDataForFile(game.path("data/a.bif"), false), nullptr);
}

struct LanguageCase {
    std::vector<std::string> languages;
    std::vector<std::string> dirs;
    const char *expected; // below lang/; null: none
};

// Runs with an index that has no archives or resources, so only the languages and the directories
// below lang decide the result.
class KeyLanguage : public testing::TestWithParam<LanguageCase> {};

TEST_P(KeyLanguage, FirstPreferredLanguageWithADirectoryWins) {
    Languages langs(GetParam().languages);
    support::GameDir game;
    for (const auto &d : GetParam().dirs) game.makeDir("lang/" + d);
    auto key = parsedKey(game, {}, {});
    key->findLocalizedDirectory();
    const auto expected = GetParam().expected
                              ? std::optional<std::string>(game.path("lang/") + GetParam().expected)
                              : std::nullopt;
    EXPECT_EQ(key->localizedDirectory(), expected);
}

// The order of the languages decides before the order of the directories. Only the part before the
// region counts, without case, so fr-CA and FR both take fr_FR. Where one language has two
// directories the first by name wins, en_GB before en_US, whatever order they were made in. A
// language without a directory is passed over, as it is before de.
INSTANTIATE_TEST_SUITE_P(Choices, KeyLanguage,
                         testing::Values(LanguageCase{{"de", "en"}, {"en_US", "de_DE"}, "de_DE"},
                                         LanguageCase{{"en", "de"}, {"en_US", "de_DE"}, "en_US"},
                                         LanguageCase{{"fr-CA"}, {"fr_FR"}, "fr_FR"},
                                         LanguageCase{{"FR"}, {"fr_FR"}, "fr_FR"},
                                         LanguageCase{{"en"}, {"en_US", "en_GB"}, "en_GB"},
                                         LanguageCase{{"it", "de"}, {"de_DE", "pt_BR"}, "de_DE"},
                                         LanguageCase{{"de", "en"}, {"fr_FR"}, nullptr},
                                         LanguageCase{{}, {"fr_FR"}, nullptr},
                                         LanguageCase{{"de"}, {}, nullptr}));

// The first lookup finds no directory for de or en and settles that for this key. The German
// directory made afterwards is not noticed, not even by calling findLocalizedDirectory directly.
TEST(KeyData, NoLocalizedDirectoryIsSettledForGood) {
    Languages langs({"de", "en"});
    support::GameDir game;
    game.write("lang/fr_FR/dialog.tlk", support::bytesOf("TLK "));
    auto key = parsedKey(game, {}, {});
    EXPECT_EQ(key->pathForLocalizedFileName(std::nullopt, "tlk"), std::nullopt);
    game.write("lang/de_DE/dialog.tlk", support::bytesOf("TLK "));
    EXPECT_EQ(key->pathForLocalizedFileName(std::nullopt, "tlk"), std::nullopt);
    key->findLocalizedDirectory();
    EXPECT_EQ(key->localizedDirectory(), std::nullopt);
}

// A missing name or extension matches anything, and the first match in name order is returned with
// its case as on disk. Subdirectories are searched in their turn, so b/Dialog.TLK comes before
// c.tlk.
TEST(KeyData, LocalizedFileMatchesNameAndExtensionWithoutCase) {
    Languages langs({"de"});
    support::GameDir game;
    game.write("lang/de_DE/b/Dialog.TLK", support::bytesOf("1"));
    game.write("lang/de_DE/c.tlk", support::bytesOf("2"));
    game.makeDir("lang/de_DE/a.wav");
    auto key = parsedKey(game, {}, {});
    const std::string dir = game.path("lang/de_DE/");
    EXPECT_EQ(key->pathForLocalizedFileName(std::nullopt, "tlk"), dir + "b/Dialog.TLK");
    EXPECT_EQ(key->pathForLocalizedFileName("DIALOG", "tlk"), dir + "b/Dialog.TLK");
    EXPECT_EQ(key->pathForLocalizedFileName("c", std::nullopt), dir + "c.tlk");
    // A directory can match as well: a.wav is one, and it also comes first when neither name nor
    // extension is given.
    EXPECT_EQ(key->pathForLocalizedFileName(std::nullopt, "WAV"), dir + "a.wav");
    EXPECT_EQ(key->pathForLocalizedFileName(std::nullopt, std::nullopt), dir + "a.wav");
    // The whole name must match; Dialog is only the beginning of dialogue.
    EXPECT_EQ(key->pathForLocalizedFileName("dialogue", "tlk"), std::nullopt);
}

} // namespace
