// The archive browser's search over a generated archive of 20,000 sound entries, each named by
// the KEY index and subtitled by a string table text of 40 to 160 characters (some with
// diacritics), as the user types: one keystroke is one change of the search field, which filters
// every entry and reloads the table, and then the window repaints (offscreen).
//
//   BM_Keystroke           the document, texts already folded by an earlier search
//   BM_FirstSearch         the first search of a catalog: every name and text folded once
//   BM_CachedSearch        a search and back to every entry, the texts already folded
//   BM_UncachedSearch      for comparison: the same filter folding every name and text anew,
//                          as a search without the folded forms would do on each keystroke

#include "browse/text_search.h"
#include "inputs/archive_catalog.h"
#include "tests/support/archive_builder.h"
#include "tests/support/temp_dir.h"
#include "ui/biff_document.h"
#include "ui/document_controller.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace {

constexpr uint32_t kEntries = 20000;

// What the user types, one prefix per keystroke, then the field is cleared.
const char *const kWords[] = {"dragon", "élan", "wolf", "ship", "creme", "ice"};

std::vector<QString> keystrokes() {
    std::vector<QString> steps;
    for (const char *word : kWords) {
        const QString w = QString::fromUtf8(word);
        for (qsizetype n = 1; n <= w.size(); ++n) steps.push_back(w.left(n));
        steps.push_back(QString());
    }
    return steps;
}

QApplication &application() {
    static int argc = 1;
    static char name[] = "bench_biff_search";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A game folder: chitin.key, dialog.tlk and Sounds.bif with kEntries sound entries.
class Game {
public:
    Game() {
        static const char *const words[] = {
            "the",   "dragon", "sleeps", "beneath", "mountain", "élan",  "crème", "wolf",
            "howls", "ship",   "sails",  "north",   "ice",      "fjord", "über",  "saga",
            "of",    "a",      "king",   "who",     "lost",     "sword", "naïve", "bard"};
        std::mt19937 random(7);
        std::vector<support::BiffEntry> entries;
        std::vector<support::KeyResource> resources;
        std::vector<support::TlkEntry> texts;
        for (uint32_t i = 0; i < kEntries; ++i) {
            char name[9];
            std::snprintf(name, sizeof name, "SND%05u", i);
            // File indices have 14 bits: past 16383 entries share the names of earlier ones.
            const uint32_t locator = support::makeLocator(0, i);
            entries.push_back({locator, 4, std::vector<uint8_t>(16, 'x')});
            resources.push_back({name, 4, locator});
            std::string text;
            const size_t length = 40 + random() % 121;
            while (text.size() < length) {
                if (!text.empty()) text += ' ';
                text += words[random() % std::size(words)];
            }
            texts.push_back({name, text, std::nullopt});
        }
        archive = dir.write("Sounds.bif", support::buildBiff(entries));
        dir.write("chitin.key", support::buildKey({{"Sounds.bif", 1}}, resources));
        dir.write("dialog.tlk", support::buildTlk(texts));
    }

    support::TempDir dir;
    std::string archive;
};

Game &game() {
    static Game *shared = new Game;
    return *shared;
}

// The archive's document with its window, loaded.
BIFFDocument &document() {
    static BIFFDocument *doc = [] {
        application();
        registerBIFFDocument();
        auto *opened = static_cast<BIFFDocument *>(
            ui::DocumentController::shared().openFile(QString::fromStdString(game().archive)));
        // The loader starts once the window is painted and reports until both are parsed.
        QProgressBar *progress = opened->window()->findChild<QProgressBar *>();
        while (!progress->isHidden())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return opened;
    }();
    return *doc;
}

QLineEdit &searchField() {
    return *document().window()->findChild<QLineEdit *>("search");
}

void BM_Keystroke(benchmark::State &state) {
    QLineEdit &field = searchField();
    const std::vector<QString> steps = keystrokes();
    for (const QString &step : steps) field.setText(step); // folds every text once
    size_t next = 0;
    for (auto _ : state) {
        field.setText(steps[next++ % steps.size()]);
        QCoreApplication::processEvents();
    }
    field.clear();
    state.counters["entries"] = kEntries;
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond);

// A catalog of the archive, loaded on this thread.
std::unique_ptr<inputs::ArchiveCatalog> loadedCatalog() {
    std::unique_ptr<inputs::ArchiveCatalog> catalog =
        inputs::ArchiveCatalog::open(game().archive).value();
    catalog->load();
    return catalog;
}

void BM_FirstSearch(benchmark::State &state) {
    application();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<inputs::ArchiveCatalog> catalog = loadedCatalog();
        state.ResumeTiming();
        catalog->setSearchText("wolf");
        benchmark::DoNotOptimize(catalog->rowCount());
    }
}
BENCHMARK(BM_FirstSearch)->Unit(benchmark::kMillisecond);

void BM_CachedSearch(benchmark::State &state) {
    application();
    std::unique_ptr<inputs::ArchiveCatalog> catalog = loadedCatalog();
    catalog->setSearchText("wolf");
    for (auto _ : state) {
        catalog->setSearchText("");
        catalog->setSearchText("wolf");
        benchmark::DoNotOptimize(catalog->rowCount());
    }
}
BENCHMARK(BM_CachedSearch)->Unit(benchmark::kMillisecond);

// The browser's rule for one entry, its name and text folded anew: an entry without a name never
// matches; otherwise its name or its text must contain the folded query.
bool matchesAnew(const QString &query, const std::optional<std::string> &name,
                 const std::optional<std::string> &text) {
    if (!name) return false;
    return browse::searchKey(*name).contains(query) ||
           (text && browse::searchKey(*text).contains(query));
}

void BM_UncachedSearch(benchmark::State &state) {
    application();
    std::unique_ptr<inputs::ArchiveCatalog> catalog = loadedCatalog();
    const QString query = browse::searchKey(QStringLiteral("wolf"));
    for (auto _ : state) {
        size_t matches = 0;
        for (size_t i = 0; i < catalog->size(); ++i)
            matches += matchesAnew(query, catalog->name(i), catalog->text(i));
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_UncachedSearch)->Unit(benchmark::kMillisecond);

} // namespace
