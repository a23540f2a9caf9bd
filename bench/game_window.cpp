// The game window on a generated game as large as the largest the games ship, and five times
// that (tests/support/large_game.h), on the offscreen platform:
//
//   BM_FirstPaint   from asking for the game to the window's first paint: finding the KEY
//                   index, making the window and painting it (the catalog's loader starts
//                   after it, and is waited for without the clock)
//   BM_Keystroke    one keystroke in the search field, to screen: the search over every row, the
//                   model telling the view, and the window's repaint
//   BM_FirstPlay    Return on a row of a compressed archive of 40 sounds of 1 MB (noise, which
//                   zlib cannot shrink) not read yet: from the key to the sound's renderer
//                   playing; "blocked_ms" is how long the key held the main thread
//   BM_PlayNext     Return on the next row of that archive, read already: from the key to the
//                   sound's renderer playing
//   BM_ExportAll    the 40 sounds of that archive exported as WAV into a folder, on the export's
//                   thread, to its end
//   BM_CompressedSizes/0  the sizes of that archive's sounds from its block headers and the
//                   blocks that hold its table (the loader's step for it); /1 the same archive as
//                   one stream, from the pass over it up to its table (behind its header, as
//                   the archives of tests/support have it)

#include "inputs/compressed_table.h"
#include "tests/support/acm_writer.h"
#include "tests/support/game_dir.h"
#include "tests/support/large_game.h"
#include "tests/support/signals.h"
#include "ui/biff_table_view.h"
#include "ui/document_controller.h"
#include "ui/game_document.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>

#include <chrono>
#include <map>
#include <memory>

namespace {

// The application, made at the first call, with the game document registered.
void startApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "bench_game_window";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    new QApplication(argc, argv);
    registerGameDocument();
}

support::LargeGame &game(int64_t scale) {
    static std::map<int64_t, std::unique_ptr<support::LargeGame>> games;
    auto &shared = games[scale];
    if (!shared) shared = std::make_unique<support::LargeGame>(static_cast<uint32_t>(scale));
    return *shared;
}

GameDocument *openGame(int64_t scale) {
    return static_cast<GameDocument *>(ui::DocumentController::shared().openFile(
        QString::fromStdString(game(scale).dir.path().string())));
}

// Runs the event loop until the window's indicator is gone: the loader has reported everything.
void waitUntilLoaded(GameDocument *doc) {
    QProgressBar *progress = doc->window()->findChild<QProgressBar *>("loadProgress");
    while (!progress->isHidden()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void closeAll() {
    ui::DocumentController::shared().closeAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_FirstPaint(benchmark::State &state) {
    startApplication();
    game(state.range(0));
    for (auto _ : state) {
        GameDocument *doc = openGame(state.range(0));
        bool painted = false;
        QObject::connect(doc->window(), &ACMWindow::firstPainted, [&painted] { painted = true; });
        while (!painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        waitUntilLoaded(doc);
        closeAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaint)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Keystroke(benchmark::State &state) {
    startApplication();
    GameDocument *doc = openGame(state.range(0));
    waitUntilLoaded(doc);
    QLineEdit &field = *doc->window()->findChild<QLineEdit *>("search");
    std::vector<QString> steps;
    for (const std::string &step : support::searchKeystrokes())
        steps.push_back(QString::fromStdString(step));
    for (const QString &step : steps) field.setText(step); // the first search folds every text
    size_t next = 0;
    for (auto _ : state) {
        field.setText(steps[next++ % steps.size()]);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = static_cast<double>(doc->shownCount());
    closeAll();
}
BENCHMARK(BM_Keystroke)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// A game whose one archive holds 40 sounds of noise, in the form given.
support::GameDir *noiseGame(support::BiffForm form) {
    auto *made = new support::GameDir;
    std::vector<support::GameSound> sounds;
    for (uint32_t i = 0; i < 40; ++i) {
        const support::Pcm noise =
            support::makeSignal(support::Signal::FullNoise, 22050, 2, 250000, i + 1);
        sounds.push_back(
            {support::resourceName(i), support::encodeLosslessACM(noise.samples, 2, 22050), ""});
    }
    made->addArchive("data:noise.bif", sounds, 1, form);
    made->writeIndex();
    return made;
}

support::GameDir &compressedGame() {
    static support::GameDir *game = noiseGame(support::BiffForm::Bifc);
    return *game;
}

void BM_CompressedSizes(benchmark::State &state) {
    static support::GameDir *streamGame = nullptr;
    const bool stream = state.range(0) == 1;
    if (stream && !streamGame) streamGame = noiseGame(support::BiffForm::Bif);
    const std::string path = (stream ? *streamGame : compressedGame()).path("data/noise.bif");
    size_t sounds = 0;
    for (auto _ : state) {
        const std::optional<inputs::ArchiveSizes> sizes =
            stream ? inputs::streamArchiveTable(path, {}) : inputs::blockArchiveTable(path);
        if (!sizes) state.SkipWithError("no sizes");
        sounds = sizes ? sizes->size() : 0;
    }
    state.counters["sounds"] = static_cast<double>(sounds);
}
BENCHMARK(BM_CompressedSizes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

GameDocument *openCompressedGame() {
    auto *doc = static_cast<GameDocument *>(ui::DocumentController::shared().openFile(
        QString::fromStdString(compressedGame().root().string())));
    waitUntilLoaded(doc);
    return doc;
}

// Runs the event loop until the sound asked for plays or cannot; true when it plays.
bool waitUntilPlaying(GameDocument *doc) {
    while (!doc->playing() && doc->stateText().isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return doc->playing();
}

void BM_FirstPlay(benchmark::State &state) {
    startApplication();
    double blocked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GameDocument *doc = openCompressedGame();
        doc->window()->findChild<BIFFTableView *>("table")->selectOnly(0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        doc->_tableReturn();
        blocked +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (!waitUntilPlaying(doc)) state.SkipWithError("the sound does not play");
        state.PauseTiming();
        closeAll();
        state.ResumeTiming();
    }
    state.counters["blocked_ms"] = blocked / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirstPlay)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlayNext(benchmark::State &state) {
    startApplication();
    GameDocument *doc = openCompressedGame();
    BIFFTableView &table = *doc->window()->findChild<BIFFTableView *>("table");
    int row = 0;
    for (auto _ : state) {
        table.selectOnly(row++ % 40);
        doc->_tableReturn();
        if (!waitUntilPlaying(doc)) state.SkipWithError("the sound does not play");
    }
    closeAll();
}
BENCHMARK(BM_PlayNext)->Unit(benchmark::kMillisecond);

void BM_ExportAll(benchmark::State &state) {
    startApplication();
    GameDocument *doc = openCompressedGame();
    doc->window()->findChild<BIFFTableView *>("table")->selectAll();
    support::TempDir out;
    for (auto _ : state) {
        bool finished = false;
        const QMetaObject::Connection ended =
            QObject::connect(doc, &GameDocument::exportFinished, [&finished] { finished = true; });
        doc->exportSelection(QString::fromStdString(out.path().string()), ExportFormat::WAV);
        while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(ended);
    }
    closeAll();
}
BENCHMARK(BM_ExportAll)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
