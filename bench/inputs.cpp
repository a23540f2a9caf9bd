// The catalogs on generated games. The game catalog on one as large as the largest the games
// ship, and five times that: 300 archives holding 60,000 sound resources that the KEY index names,
// a string table of 120,000 entries of 40 to 160 characters (some with diacritics), half of them
// subtitling a sound. The archive catalog on one archive of 20,000 sounds, as bench_biff_search
// has it through the archive window.
//
//   BM_GameOpen          what a window waits for before its first paint: finding the index
//   BM_GameLoad          the loader, to its end: index, table, folders, every archive's table,
//                        the search forms (counters: the heap it holds after, heap_MB, beside the
//                        KEY index and the string table as they lie on disk, files_MB)
//   BM_GameFirstSearch   the first search after loading
//   BM_GameKeystroke     a later keystroke: one more letter of a word, or a new word
//   BM_ArchiveOpen       reading the archive, which a window does before it shows
//   BM_ArchiveFirstSearch, BM_ArchiveKeystroke   as for the game

#include "inputs/archive_catalog.h"
#include "inputs/game_catalog.h"
#include "tests/support/archive_builder.h"
#include "tests/support/heap/heap_counter.h"
#include "tests/support/large_game.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

namespace {

using inputs::GameCatalog;

using Game = support::LargeGame;

Game &game(int64_t scale) {
    static std::map<int64_t, std::unique_ptr<Game>> games;
    auto &shared = games[scale];
    if (!shared) shared = std::make_unique<Game>(static_cast<uint32_t>(scale));
    return *shared;
}

std::unique_ptr<GameCatalog> loadedCatalog(const Game &g) {
    GameCatalog::Opened opened = GameCatalog::open(g.dir.path().string());
    if (!opened) return nullptr;
    opened->load();
    opened->update();
    return std::move(opened).value();
}

void reportMemory(benchmark::State &state, const Game &g) {
    const int64_t before = support::heapInUse();
    const auto catalog = loadedCatalog(g);
    catalog->setSearchText("dragon");
    state.counters["heap_MB"] = static_cast<double>(support::heapInUse() - before) / 1e6;
    state.counters["files_MB"] = static_cast<double>(g.filesBytes) / 1e6;
    state.counters["rows"] = static_cast<double>(catalog->size());
}

void BM_GameOpen(benchmark::State &state) {
    const Game &g = game(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(GameCatalog::open(g.dir.path().string()));
}
BENCHMARK(BM_GameOpen)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_GameLoad(benchmark::State &state) {
    const Game &g = game(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(loadedCatalog(g));
    reportMemory(state, g);
}
BENCHMARK(BM_GameLoad)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first search of each of a series of catalogs, loaded first without the clock.
template <typename Load> void firstSearches(benchmark::State &state, const Load &loaded) {
    for (auto _ : state) {
        state.PauseTiming();
        auto catalog = loaded();
        state.ResumeTiming();
        catalog->setSearchText("d");
        benchmark::DoNotOptimize(catalog->rowCount());
        state.PauseTiming();
        catalog.reset();
        state.ResumeTiming();
    }
}

void BM_GameFirstSearch(benchmark::State &state) {
    const Game &g = game(state.range(0));
    firstSearches(state, [&g] { return loadedCatalog(g); });
}
BENCHMARK(BM_GameFirstSearch)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GameKeystroke(benchmark::State &state) {
    const Game &g = game(state.range(0));
    const auto catalog = loadedCatalog(g);
    const std::vector<std::string> steps = support::searchKeystrokes();
    for (const std::string &step : steps) catalog->setSearchText(step); // folds every text once
    size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(catalog->setSearchText(steps[next++ % steps.size()]));
    state.counters["rows"] = static_cast<double>(catalog->size());
}
BENCHMARK(BM_GameKeystroke)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// Sounds.bif of 20,000 entries, named by chitin.key and subtitled by dialog.tlk.
class Archive {
public:
    Archive() {
        std::mt19937 random(7);
        std::vector<support::BiffEntry> entries;
        std::vector<support::KeyResource> resources;
        std::vector<support::TlkEntry> texts;
        for (uint32_t i = 0; i < 20000; ++i) {
            const uint32_t locator = support::makeLocator(0, i);
            entries.push_back({locator, 4, std::vector<uint8_t>(16, 'x')});
            resources.push_back({support::resourceName(i), 4, locator});
            texts.push_back({support::resourceName(i),
                             "the dragon " + std::to_string(random() % 1000) +
                                 " sleeps beneath the mountain, \xc3\xa9lan",
                             std::nullopt});
        }
        path = dir.write("Sounds.bif", support::buildBiff(entries));
        dir.write("chitin.key", support::buildKey({{"Sounds.bif", 1}}, resources));
        dir.write("dialog.tlk", support::buildTlk(texts));
    }

    support::TempDir dir;
    std::string path;
};

const Archive &archive() {
    static const Archive *shared = new Archive;
    return *shared;
}

std::unique_ptr<inputs::ArchiveCatalog> loadedArchive() {
    inputs::ArchiveCatalog::Opened opened = inputs::ArchiveCatalog::open(archive().path);
    if (!opened) return nullptr;
    opened->load();
    return std::move(opened).value();
}

void BM_ArchiveOpen(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(inputs::ArchiveCatalog::open(archive().path));
}
BENCHMARK(BM_ArchiveOpen)->Unit(benchmark::kMillisecond);

void BM_ArchiveFirstSearch(benchmark::State &state) {
    firstSearches(state, loadedArchive);
}
BENCHMARK(BM_ArchiveFirstSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ArchiveKeystroke(benchmark::State &state) {
    const auto catalog = loadedArchive();
    const std::vector<std::string> steps = support::searchKeystrokes();
    for (const std::string &step : steps) catalog->setSearchText(step);
    size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(catalog->setSearchText(steps[next++ % steps.size()]));
}
BENCHMARK(BM_ArchiveKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
