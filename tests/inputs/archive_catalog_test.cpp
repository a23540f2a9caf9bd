// The archive catalog as the archive window and `biff list` use it: entries named by the game's
// KEY index and subtitled by its string table, the rows a search leaves and how they change, and
// the loader that parses the index and the table off the caller's thread.

#include "inputs/archive_catalog.h"
#include "tests/support/archive_builder.h"
#include "tests/support/game_dir.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using inputs::ArchiveCatalog;
using inputs::RowChange;
using Kind = RowChange::Kind;
using support::makeLocator;

// Sounds.bif: ABC01 ("Hello there."), CAFE ("Abc at the café"), an unnamed entry, GONG
// ("Abcissa" in the table, but it has no name in the index: the text under a name nobody has),
// ÉLAN ("A dragon"), then RIFF, which the archive does not list.
struct Game {
    support::TempDir dir;
    std::string archive;

    Game() {
        std::vector<support::BiffEntry> entries;
        for (uint32_t i = 0; i < 6; ++i)
            entries.push_back(
                {makeLocator(0, i), 4,
                 support::bytesOf(i == 5 ? std::string("RIFF\0\0\0\0WAVE", 12) : "sound")});
        archive = dir.write("data/Sounds.bif", support::buildBiff(entries));
        dir.write("chitin.key", support::buildKey({{"data:Sounds.bif", 1}},
                                                  {{"ABC01", 4, makeLocator(0, 0)},
                                                   {"CAFE", 4, makeLocator(0, 1)},
                                                   {"\xc3\x89LAN", 4, makeLocator(0, 4)}}));
        dir.write("dialog.tlk", support::buildTlk({{"ABC01", "Hello there.", std::nullopt},
                                                   {"CAFE", "Abc at the caf\xc3\xa9", std::nullopt},
                                                   {"GONG", "Abcissa", std::nullopt},
                                                   {"\xc3\x89LAN", "A dragon", std::nullopt}}));
    }
};

std::vector<uint32_t> rows(const ArchiveCatalog &catalog) {
    std::vector<uint32_t> out;
    for (size_t row = 0; row < catalog.rowCount(); ++row)
        out.push_back(static_cast<uint32_t>(catalog.entryOfRow(row)));
    return out;
}

std::unique_ptr<ArchiveCatalog> loaded(const std::string &path) {
    ArchiveCatalog::Opened opened = ArchiveCatalog::open(path);
    EXPECT_TRUE(opened) << opened.failure().message();
    if (!opened) return nullptr;
    opened->load();
    return std::move(opened).value();
}

TEST(ArchiveCatalog, EntriesNamedAndSubtitled) {
    Game game;
    const auto catalog = loaded(game.archive);
    ASSERT_TRUE(catalog);
    ASSERT_EQ(catalog->size(), 5u);
    EXPECT_EQ(catalog->progress(), 1.0);
    EXPECT_EQ(catalog->entry(4).fileIndex(), 4u);
    EXPECT_EQ(catalog->name(0), "ABC01");
    EXPECT_EQ(catalog->text(1), "Abc at the caf\xc3\xa9");
    EXPECT_EQ(catalog->name(2), std::nullopt);
    EXPECT_EQ(catalog->text(2), std::nullopt);
    // The window's text for a selection: empty, not none, when there is nothing to show.
    EXPECT_EQ(catalog->selectedText(2), "");
    EXPECT_EQ(catalog->selectedText(4), "A dragon");
    EXPECT_EQ(*catalog->bytes(1), support::bytesOf("sound"));
    EXPECT_EQ(catalog->findName("CAFE"), 1u);
    EXPECT_EQ(catalog->findName("cafe"), 1u);
    EXPECT_EQ(catalog->findName("\xc3\xa9lan"), 4u);
    EXPECT_EQ(catalog->findName("GONG"), std::nullopt);
}

TEST(ArchiveCatalog, WhatIsNoArchiveOrHoldsNoSoundsIsRefusedSayingWhy) {
    support::TempDir dir;
    const std::string text = dir.write("text.bif", std::string("not an archive"));
    const std::string riff = dir.write(
        "riff.bif", support::buildBiff({{makeLocator(0, 0), 4,
                                         support::bytesOf(std::string("RIFF\0\0\0\0WAVE", 12))}}));
    const std::string missing = (dir.path() / "none.bif").string();
    const struct {
        std::string path;
        const char *reason;
        const char *cause; // null: none
    } cases[] = {
        {text, "the archive holds no sounds", "not a BIFF archive"},
        {riff, "the archive holds no sounds", nullptr},
        {missing, "No such file or directory", nullptr},
    };
    for (const auto &c : cases) {
        const ArchiveCatalog::Opened opened = ArchiveCatalog::open(c.path);
        ASSERT_FALSE(opened) << c.path;
        EXPECT_EQ(opened.failure().reason, c.reason);
        EXPECT_EQ(opened.failure().file, c.path);
        EXPECT_EQ(opened.failure().cause != nullptr, c.cause != nullptr);
        if (c.cause) {
            EXPECT_EQ(opened.failure().cause->reason, c.cause);
        }
    }
}

TEST(ArchiveCatalog, SearchKeepsTheRowsThatStayAndSaysWhichChange) {
    Game game;
    const auto catalog = loaded(game.archive);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(rows(*catalog), (std::vector<uint32_t>{0, 1, 2, 3, 4}));

    // Name ABC01, and CAFE by its text; the unnamed entry never, GONG's text has no name.
    EXPECT_EQ(catalog->setSearchText("abc"), (std::vector<RowChange>{{Kind::Remove, 2, 3}}));
    EXPECT_EQ(rows(*catalog), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(catalog->rowOfEntry(1), 1u);
    EXPECT_EQ(catalog->rowOfEntry(4), std::nullopt);
    // Case and accents do not count.
    EXPECT_EQ(catalog->setSearchText("ABC AT THE CAFE"),
              (std::vector<RowChange>{{Kind::Remove, 0, 1}}));
    EXPECT_EQ(rows(*catalog), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(catalog->setSearchText("ABC AT THE CAFE").empty());
    EXPECT_EQ(catalog->setSearchText("elan"),
              (std::vector<RowChange>{{Kind::Remove, 0, 1}, {Kind::Insert, 0, 1}}));
    EXPECT_EQ(rows(*catalog), (std::vector<uint32_t>{4}));
    EXPECT_EQ(catalog->setSearchText("zzz"), (std::vector<RowChange>{{Kind::Remove, 0, 1}}));
    EXPECT_EQ(catalog->setSearchText(""), (std::vector<RowChange>{{Kind::Insert, 0, 5}}));
    EXPECT_EQ(rows(*catalog), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(catalog->searchText(), "");
}

// Typing on searches only the rows left; that must leave what a search from scratch leaves.
TEST(ArchiveCatalog, ALongerTextLeavesWhatAFreshSearchLeaves) {
    Game game;
    const auto typed = loaded(game.archive);
    ASSERT_TRUE(typed);
    const std::string word = "a dragon";
    for (size_t n = 1; n <= word.size(); ++n) {
        const std::string text = word.substr(0, n);
        typed->setSearchText(text);
        const auto fresh = loaded(game.archive);
        fresh->setSearchText(text);
        EXPECT_EQ(rows(*typed), rows(*fresh)) << text;
    }
}

// A loader held before a parse, as a test needs it: released by hand.
class HeldLoader {
public:
    HeldLoader() {
        ArchiveCatalog::setLoaderStep([this](ArchiveCatalog::LoadStep step) {
            std::unique_lock lock(_mutex);
            _reached.push_back(step);
            _changed.notify_all();
            _changed.wait_for(lock, support::kPatience, [this] { return _released; });
        });
    }
    ~HeldLoader() {
        release();
        ArchiveCatalog::setLoaderStep({});
    }
    void waitFor(size_t steps) {
        std::unique_lock lock(_mutex);
        ASSERT_TRUE(
            _changed.wait_for(lock, support::kPatience, [&] { return _reached.size() >= steps; }));
    }
    void release() {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<ArchiveCatalog::LoadStep> _reached;
    bool _released = false;
};

TEST(ArchiveCatalog, ASearchWhileLoadingCatchesTheNamesThatArriveLater) {
    Game game;
    ArchiveCatalog::Opened catalog = ArchiveCatalog::open(game.archive);
    ASSERT_TRUE(catalog);
    std::mutex mutex;
    std::condition_variable told;
    int changes = 0;
    HeldLoader held;
    catalog->startLoading([&] {
        std::lock_guard lock(mutex);
        ++changes;
        told.notify_all();
    });
    held.waitFor(1);
    // Nothing parsed: no names, nothing matches.
    EXPECT_EQ(catalog->progress(), 0.0);
    EXPECT_EQ(catalog->name(0), std::nullopt);
    EXPECT_EQ(catalog->setSearchText("abc"), (std::vector<RowChange>{{Kind::Remove, 0, 5}}));
    held.release();
    catalog->loaderEnded().wait();
    {
        // After the index, and at the end.
        std::unique_lock lock(mutex);
        EXPECT_TRUE(told.wait_for(lock, support::kPatience, [&] { return changes == 2; }));
    }
    EXPECT_EQ(catalog->progress(), 1.0);
    // The same text again finds what has come.
    EXPECT_EQ(catalog->setSearchText("abc"), (std::vector<RowChange>{{Kind::Insert, 0, 2}}));
    EXPECT_EQ(rows(*catalog), (std::vector<uint32_t>{0, 1}));
}

TEST(ArchiveCatalog, ACatalogThatGoesWhileItsLoaderRunsHearsNoMore) {
    Game game;
    HeldLoader held;
    std::shared_future<void> ended;
    int changes = 0;
    {
        ArchiveCatalog::Opened catalog = ArchiveCatalog::open(game.archive);
        ASSERT_TRUE(catalog);
        catalog->startLoading([&] { ++changes; });
        held.waitFor(1);
        ended = catalog->loaderEnded();
    }
    held.release();
    ended.wait();
    EXPECT_EQ(changes, 0);
}

} // namespace
