/*
 * Checks how a string table is parsed and searched, and how tables are found and shared for the
 * archives of a game directory. The parsing tests build a table in memory, run setData and then
 * look up sound names and texts; before that call a table answers with nothing. The registry tests
 * put table files on disk and ask for the table of an archive path, where the flag decides whether
 * it comes back already parsed. The last test joins archive, KEY and table, going from a locator
 * to a sound name to its text.
 */
#include "archives/biff_data.h"
#include "archives/key_data.h"
#include "archives/tlk_data.h"
#include "base/files.h"
#include "tests/archives/test_util.h"
#include "tests/support/archive_builder.h"
#include "tests/support/game_dir.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using archives_test::Languages;
using archives_test::ProgressLog;
using support::buildTlk;
using support::TlkEntry;

namespace {

// Drops the status of the parse, so it suits tables that are expected to parse; tests of failures
// call setData themselves.
std::unique_ptr<TLKData> parsed(const std::vector<uint8_t> &bytes) {
    auto tlk = TLKData::initWithData(base::makeBytes(bytes));
    tlk->setData();
    return tlk;
}

// When two entries share a sound name, the later one wins: "X" stands at 5 and 9, and the lookup
// gives 9. Names are compared with their case, so "MIXED" does not find "Mixed".
TEST(TlkData, SoundNameMapsToItsLastEntryExactly) {
    std::vector<TlkEntry> entries(11);
    for (size_t i = 0; i < entries.size(); ++i) entries[i].text = "text " + std::to_string(i);
    entries[5].sound = entries[9].sound = "X";
    entries[3].sound = "EIGHTCHR";
    entries[4].sound = "Mixed";
    auto tlk = parsed(buildTlk(entries));
    EXPECT_EQ(tlk->indexOfResName("X"), 9u);
    EXPECT_EQ(tlk->indexOfResName("EIGHTCHR"), 3u);
    EXPECT_EQ(tlk->indexOfResName("Mixed"), 4u);
    EXPECT_EQ(tlk->indexOfResName("MIXED"), std::nullopt);
    EXPECT_EQ(tlk->indexOfResName("x"), std::nullopt);
    EXPECT_EQ(tlk->stringAtIndex(9), "text 9");
}

// An entry whose sound name is empty or not valid UTF-8 keeps its row, because texts are addressed
// by position and dropping it would shift every later index. It has no name to be found by, and
// asking for an empty or absent name must not match it.
TEST(TlkData, EntriesWithoutASoundAreListedButNotFound) {
    auto tlk = parsed(buildTlk({{"", "no sound"}, {"\xff\xfe", "bad name"}, {"S", "sound"}}));
    ASSERT_EQ(tlk->strings().size(), 3u);
    EXPECT_EQ(tlk->strings()[0].snd(), std::nullopt);
    EXPECT_EQ(tlk->strings()[1].snd(), std::nullopt);
    EXPECT_EQ(tlk->strings()[2].snd(), "S");
    EXPECT_EQ(tlk->indexOfResName(""), std::nullopt);
    EXPECT_EQ(tlk->indexOfResName(std::nullopt), std::nullopt);
    EXPECT_EQ(tlk->indexOfResName("\xff\xfe"), std::nullopt);
    EXPECT_EQ(tlk->stringAtIndex(0), "no sound");
    EXPECT_EQ(tlk->stringAtIndex(2), "sound");
}

TEST(TlkData, TextOffsetCountsFromTheTextArea) {
    // The text area begins at byte 400 and the entry's own offset is 100, so the text lies at
    // bytes 500 to 511. The assertion below confirms the builder's layout before the parser is
    // judged by it.
    const auto bytes = buildTlk({{"SND", "twelve bytes", 100}}, 400);
    ASSERT_EQ(std::string(bytes.begin() + 500, bytes.begin() + 512), "twelve bytes");
    auto tlk = parsed(bytes);
    ASSERT_EQ(tlk->strings().size(), 1u);
    EXPECT_EQ(tlk->strings()[0].offset(), 500u);
    EXPECT_EQ(tlk->strings()[0].length(), 12u);
    EXPECT_EQ(tlk->stringAtIndex(0), "twelve bytes");
}

TEST(TlkData, TextsThatAreNotUtf8OrOutsideTheFileGiveNone) {
    auto bytes =
        buildTlk({{"A", "caf\xc3\xa9"}, {"B", "caf\xe9"}, {"C", ""}, {"D", "\xed\xa0\x80"}});
    auto tlk = parsed(bytes);
    EXPECT_EQ(tlk->stringAtIndex(0), "caf\xc3\xa9");
    EXPECT_EQ(tlk->stringAtIndex(1), std::nullopt);
    // An empty text is a value of its own and differs from no text at all.
    EXPECT_EQ(tlk->stringAtIndex(2), "");
    EXPECT_EQ(tlk->stringAtIndex(3), std::nullopt); // an encoded surrogate
    // The table has entries 0 to 3, so 4 is the first index past the end.
    EXPECT_EQ(tlk->stringAtIndex(4), std::nullopt);
    EXPECT_EQ(tlk->stringAtIndex(0xffffffffu), std::nullopt);

    bytes.resize(bytes.size() - 1); // the last text now passes the end
    auto cut = parsed(bytes);
    // Losing text bytes does not remove rows: the entry stays listed and only its text is refused,
    // when it is asked for.
    EXPECT_EQ(cut->strings().size(), 4u);
    EXPECT_EQ(cut->stringAtIndex(2), "");
    EXPECT_EQ(cut->stringAtIndex(3), std::nullopt);
}

// With four entries each step is a quarter, after a first write of 0.0. The second setData
// succeeds as well but notifies nobody and adds no rows.
TEST(TlkData, LoadedRisesPerEntryAndTheParseRunsOnce) {
    auto tlk = TLKData::initWithData(
        base::makeBytes(buildTlk({{"A", "a"}, {"B", "b"}, {"", "c"}, {"D", "d"}})));
    EXPECT_EQ(tlk->loaded(), 0.0);
    EXPECT_EQ(tlk->stringAtIndex(0), std::nullopt);
    ProgressLog progress;
    progress.attach(*tlk);
    EXPECT_TRUE(tlk->setData());
    EXPECT_TRUE(tlk->setData());
    EXPECT_EQ(progress.written, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
    // An observer that calls loaded() sees the value it was just given, so the fraction is stored
    // before observers run, and they may call back into the table.
    EXPECT_EQ(progress.readBack, progress.written);
    EXPECT_EQ(tlk->strings().size(), 4u);
}

// A failed parse still ends at 1.0, because code that waits for loaded() to reach the end, as the
// loader thread test does, would otherwise never stop waiting. The failure itself is told by the
// returned status.
TEST(TlkData, NoDataOrNoHeaderParsesToNothingEndsLoadedAndSaysWhy) {
    auto cut = buildTlk({{"A", "a"}});
    cut.resize(17);
    const struct {
        base::Bytes bytes;
        const char *reason;
    } cases[] = {{nullptr, "the string table holds no bytes"},
                 {base::makeBytes(cut), "the string table ends inside its header"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        auto tlk = TLKData::initWithData(c.bytes);
        const base::Status parsed = tlk->setData();
        EXPECT_EQ(tlk->loaded(), 1.0);
        EXPECT_TRUE(tlk->strings().empty());
        EXPECT_EQ(tlk->stringAtIndex(0), std::nullopt);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.failure().reason, c.reason);
    }
}

// German is the preferred language for the life of each test, which is what makes the de_DE folder
// the localized choice below. Each test also gets its own game directory.
class TlkRegistry : public testing::Test {
protected:
    Languages langs_{{"de"}};
    support::GameDir game_;
};

// The table is found from an archive in the data folder as well as from one beside dialog.tlk, and
// all of them get the same object. Passing true returns it already parsed.
TEST_F(TlkRegistry, DialogTlkOfTheGameDirectoryIsSharedByItsArchives) {
    game_.write("dialog.tlk", buildTlk({{"HELLO", "Hello."}}));
    auto first = TLKData::TLKDataForFile(game_.path("data/a.bif"), true, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->loaded(), 1.0);
    EXPECT_EQ(first->stringAtIndex(0), "Hello.");
    EXPECT_EQ(TLKData::TLKDataForFile(game_.path("data/b.bif"), false, nullptr), first);
    EXPECT_EQ(TLKData::TLKDataForFile(game_.path("c.bif"), false, nullptr), first);
}

// Forgetting clears the registry but not the tables in use: the new request reads the changed
// file, while the first holder keeps its object and its old text.
TEST_F(TlkRegistry, ForgottenTablesAreReadAgainWhileTheirHoldersKeepThem) {
    game_.write("dialog.tlk", buildTlk({{"HELLO", "Hello."}}));
    auto first = TLKData::TLKDataForFile(game_.path("a.bif"), true, nullptr);
    ASSERT_NE(first, nullptr);
    game_.write("dialog.tlk", buildTlk({{"HELLO", "Hello again."}}));
    TLKData::forgetRegistered();
    auto second = TLKData::TLKDataForFile(game_.path("b.bif"), true, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->stringAtIndex(0), "Hello again.");
    EXPECT_EQ(first->stringAtIndex(0), "Hello.");
}

TEST_F(TlkRegistry, NoTableAnywhereGivesNone) {
    game_.makeDir("data/dialog.tlk"); // a directory is no table
    EXPECT_EQ(TLKData::TLKDataForFile(game_.path("data/a.bif"), false, nullptr), nullptr);
}

// The request still gives a table, and the reason comes out only when it is parsed. Opening a pipe
// that has no writer would block, so it has to be refused by its kind.
TEST_F(TlkRegistry, AnUnreadableTableParsesToNothingAndSaysWhy) {
    support::TempDir dir;
    const std::string pipe = dir.fifo("dialog.tlk");
    auto table = TLKData::TLKDataForFile(dir.path() / "a.bif", false, nullptr);
    ASSERT_NE(table, nullptr);
    const base::Status parsed = table->setData();
    EXPECT_EQ(table->loaded(), 1.0);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.failure().message(), pipe + ": a named pipe, not a regular file");
}

// With a KEY that knows the localized folder, that table is chosen over dialog.tlk. Unlike the
// shared dialog.tlk, it is a separate object for each archive, though both hold the same texts.
TEST_F(TlkRegistry, LocalizedTablePreferredAndEachArchiveGetsItsOwn) {
    game_.write("dialog.tlk", buildTlk({{"HELLO", "Hello."}}));
    game_.writeLocalizedTlk("de_DE", {{"HELLO", "Hallo."}});
    auto keyPath = game_.write("chitin.key", support::buildKey({}, {}));
    auto key = KEYData::initWithPath(keyPath, true);
    auto a = TLKData::TLKDataForFile(game_.path("data/a.bif"), true, key.get());
    auto b = TLKData::TLKDataForFile(game_.path("data/b.bif"), true, key.get());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->stringAtIndex(0), "Hallo.");
    EXPECT_EQ(b->stringAtIndex(0), "Hallo.");
}

// A second request for the same archive makes a new table, and the first must live on through its
// holder. Parsing the first leaves the second at 0.0, so they share no parse state.
TEST_F(TlkRegistry, ReplacedLocalizedTableStaysUsableByItsHolder) {
    game_.writeLocalizedTlk("de_DE", {{"HELLO", "Hallo."}, {"BYE", "Tsch\xc3\xbcss."}});
    auto key = KEYData::initWithPath(game_.write("chitin.key", support::buildKey({}, {})), true);
    const auto archive = game_.path("data/a.bif");
    auto first = TLKData::TLKDataForFile(archive, false, key.get());
    auto second = TLKData::TLKDataForFile(archive, false, key.get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, first);
    // The first document's loader parses its table only now, after the registry replaced it.
    first->setData();
    EXPECT_EQ(first->loaded(), 1.0);
    EXPECT_EQ(first->indexOfResName("BYE"), 1u);
    EXPECT_EQ(first->stringAtIndex(1), "Tsch\xc3\xbcss.");
    EXPECT_EQ(second->loaded(), 0.0);
}

// The language folder exists but holds no table, so the folder alone must not stop the search from
// reaching dialog.tlk.
TEST_F(TlkRegistry, KeyWithoutLocalizedTableFallsBackToDialogTlk) {
    game_.write("dialog.tlk", buildTlk({{"HELLO", "Hello."}}));
    game_.write("lang/de_DE/readme.txt", support::bytesOf("no table here"));
    auto key = KEYData::initWithPath(game_.write("chitin.key", support::buildKey({}, {})), true);
    auto table = TLKData::TLKDataForFile(game_.path("x.bif"), true, key.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->stringAtIndex(0), "Hello.");
}

// Follows a sound the whole way: the low 14 bits of its locator give its number in the archive,
// the KEY turns that into a name, and the table turns the name into a text.
TEST(ArchivesTogether, SoundNamesFromTheKeyFindTheirTexts) {
    support::GameDir game;
    const auto archive = game.addArchive("data:sounds.bif",
                                         {{"HELLO", support::bytesOf("acm 1"), "Hello there."},
                                          {"SILENT", support::bytesOf("acm 2"), ""},
                                          {"BYE", support::bytesOf("acm 3"), "Farewell."}},
                                         1, support::BiffForm::Bifc);
    game.writeIndex();
    KEYData *key = KEYData::KEYDataForFile(archive, false);
    ASSERT_NE(key, nullptr);
    auto tlk = TLKData::TLKDataForFile(archive, false, key);
    ASSERT_NE(tlk, nullptr);
    // Both were requested with false and so are not parsed yet; the lookups below would find
    // nothing without these calls.
    key->setData();
    tlk->setData();

    auto bytes = base::readFile(archive);
    ASSERT_TRUE(bytes);
    BIFFData biff;
    biff.setData(base::makeBytes(std::move(*bytes)));
    std::vector<std::string> rows;
    for (const BIFFFile &file : biff.strings()) {
        auto name = key->resourceNameForPath(archive, file.loc() & 0x3fff);
        ASSERT_TRUE(name);
        auto index = tlk->indexOfResName(name);
        // A "-" marks a name the table does not have, and "?" would mark an entry whose text
        // cannot be read. SILENT was added with an empty text and is expected to have no entry.
        rows.push_back(*name + "=" + (index ? tlk->stringAtIndex(*index).value_or("?") : "-"));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"HELLO=Hello there.", "SILENT=-", "BYE=Farewell."}));
}

} // namespace
