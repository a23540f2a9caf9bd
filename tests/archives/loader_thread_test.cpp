// The archive document's loader threads parse the KEY index and the string table while the
// interface thread looks names and texts up and counts rows under the archive's then the KEY's
// lock.

#include "archives/biff_data.h"
#include "archives/key_data.h"
#include "archives/tlk_data.h"
#include "tests/support/archive_builder.h"
#include "tests/support/game_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// At 4000 the count stays below 16384, so a resource's number fits in the low 14 bits that the
// mask 0x3fff keeps further down.
constexpr uint32_t kSounds = 4000;

std::string nameOf(uint32_t i) {
    return "S" + std::to_string(i);
}
std::string textOf(uint32_t i) {
    return "text of " + std::to_string(i);
}

// Both threads ask for both parses, and the step counts at the end show that each table was still
// parsed once.
TEST(LoaderThread, LookupsWhileTwoLoadersAskForTheParse) {
    support::GameDir game;
    std::vector<support::KeyResource> resources;
    std::vector<support::TlkEntry> texts;
    std::vector<support::BiffEntry> entries;
    for (uint32_t i = 0; i < kSounds; ++i) {
        resources.push_back({nameOf(i), 4, support::makeLocator(0, i)});
        texts.push_back({nameOf(i), textOf(i)});
        // Only the first 50 sounds become archive entries, so the row count must end at 50
        // although the index names 4000.
        if (i < 50) entries.push_back({support::makeLocator(0, i), 4, support::bytesOf("acm")});
    }
    const auto archive = game.path("data/sounds.bif");
    auto key = KEYData::initWithPath(
        game.write("chitin.key", support::buildKey({{"data:sounds.bif", 1}}, resources)), false);
    auto tlk = TLKData::initWithData(base::makeBytes(support::buildTlk(texts)));
    BIFFData biff;
    biff.setData(base::makeBytes(support::buildBiff(entries)));

    std::atomic<int> keySteps = 0, tlkSteps = 0;
    key->addProgressObserver([&](double) { ++keySteps; });
    tlk->addProgressObserver([&](double) { ++tlkSteps; });
    auto loader = [&] {
        key->setData();
        tlk->setData();
    };
    std::thread first(loader), second(loader);

    double lastKey = 0, lastTlk = 0;
    uint32_t probe = 0;
    size_t namedRows = 0;
    while (lastKey < 1.0 || lastTlk < 1.0) {
        const double k = key->loaded(), t = tlk->loaded();
        EXPECT_GE(k, lastKey);
        EXPECT_GE(t, lastTlk);
        lastKey = k;
        lastTlk = t;
        // Jumps about the table instead of walking it: 0, 13, then 13 * 7919 + 13 = 102960, which
        // leaves 2960.
        probe = (probe * 7919 + 13) % kSounds;
        // A lookup may find nothing while the parse is still short of the entry, so a value is
        // checked only when there is one. What is found must already be right.
        if (auto name = key->resourceNameForPath(archive, probe)) {
            EXPECT_EQ(*name, nameOf(probe));
        }
        if (auto index = tlk->indexOfResName(nameOf(probe))) {
            EXPECT_EQ(*index, probe);
        }
        if (auto text = tlk->stringAtIndex(probe)) {
            EXPECT_EQ(*text, textOf(probe));
        }
        std::lock_guard archiveLock(biff.lock());
        std::lock_guard keyLock(key->lock());
        // Counting starts again on each pass. The pass that first reads both fractions as 1.0
        // still runs to its end, so the count that survives the loop was taken from finished
        // tables.
        namedRows = 0;
        for (const BIFFFile &file : biff.strings())
            namedRows += key->resourceNameForPath(archive, file.loc() & 0x3fff).has_value();
    }
    first.join();
    second.join();

    EXPECT_EQ(namedRows, 50u);
    // One step for the starting 0.0 and one per entry make 4001; a second parse would add to that.
    EXPECT_EQ(keySteps.load(), static_cast<int>(kSounds) + 1);
    EXPECT_EQ(tlkSteps.load(), static_cast<int>(kSounds) + 1);
    EXPECT_EQ(key->resourceNameForPath(archive, kSounds - 1), nameOf(kSounds - 1));
    EXPECT_EQ(tlk->indexOfResName(nameOf(kSounds - 1)), kSounds - 1);
    EXPECT_EQ(tlk->stringAtIndex(kSounds - 1), textOf(kSounds - 1));
}

} // namespace
