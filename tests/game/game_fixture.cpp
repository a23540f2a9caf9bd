/*
 * Builds the small game on disk, opens it through the shared document controller and lets tests
 * see and hear the result. The fixture's constructor registers TestGameDocument as the class for
 * games, so whatever the controller opens is a document whose fetches can be counted or held back.
 * Fetches that are not held go on to the real document, and a mutex-guarded counter tells when
 * their bytes have been delivered. Sounds are recognised by their constant level, read from an
 * output that the test pulls itself.
 */
#include "tests/game/game_fixture.h"

#include "settings/user_settings.h"
#include "tests/support/acm_writer.h"
#include "tests/support/patience.h"
#include "tests/support/qt/table_cells.h"
#include "tests/support/sound_files.h"
#include "ui/acm_document_controller.h"
#include "ui/biff_table_view.h"
#include "ui/document_controller.h"
#include "ui/document_types.h"
#include "ui/game_table_model.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSignalSpy>

#include <sndfile.h>

#include <cmath>

namespace gametest {

// "BYE archived" is a key of this map only; both sounds are named BYE in the game. Tests look
// levels up with at(), which throws on a misspelled key instead of yielding 0.
const std::map<std::string, int16_t> kLevels = {
    {"HELLO", 4000}, {"BYE archived", 8000}, {"BYE", -10000},
    {"OUCH", 6000},  {"CAFE", 2000},         {"THEMEA", 3000},
};

// Two interleaved samples per frame, so the default 4096 frames make 8192 samples. Widening before
// the multiplication keeps a large count from wrapping at 32 bits.
std::vector<uint8_t> levelACM(int16_t level, uint32_t frames) {
    return support::encodeLosslessACM(std::vector<int16_t>(size_t{frames} * 2, level), 2, 22050);
}

std::string writeLevelWAV(const std::string &path, int16_t level, uint32_t frames) {
    support::Pcm pcm;
    pcm.samples.assign(size_t{frames} * 2, level);
    return support::writeSoundFile(path, pcm, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

BIFFTableView *TestGameDocument::table() const {
    return control<BIFFTableView>("table");
}

const GameTableModel *TestGameDocument::model() const {
    // The cast is unchecked: it holds only while the table shows the GameTableModel directly, with
    // no proxy model between them.
    return static_cast<const GameTableModel *>(table()->model());
}

QString TestGameDocument::cell(int row, int column) const {
    return support::cellText(*model(), row, column);
}

QStringList TestGameDocument::column(int column) const {
    return support::columnTexts(*model(), column);
}

void TestGameDocument::select(const std::string &name) {
    // indexOf gives -1 for a name that the search has filtered out, and the assertion then leaves
    // only this helper.
    const int row =
        static_cast<int>(column(GameTableModel::Name).indexOf(QString::fromStdString(name)));
    ASSERT_GE(row, 0) << name << " is not shown";
    table()->selectOnly(row);
    flushEvents();
}

void TestGameDocument::fetch(size_t i, Fetched done) {
    // A held fetch is not counted as outstanding, so waitForFetches does not wait for it.
    if (holdFetches) {
        _held.emplace_back(i, std::move(done));
        return;
    }
    {
        // Counted before the request goes out, so that a quick arrival cannot lower the count
        // first.
        std::lock_guard guard(_counter->mutex);
        ++_counter->outstanding;
    }
    // The callback shares the counter and may therefore outlive the document. It lowers the count
    // only after done has returned, so a count of zero means that every callback has run.
    GameDocument::fetch(i, [counter = _counter, done = std::move(done)](auto bytes) {
        done(std::move(bytes));
        std::lock_guard guard(counter->mutex);
        --counter->outstanding;
        counter->arrived.notify_all();
    });
}

void TestGameDocument::releaseFetch(size_t k) {
    // Runs the callback on the calling thread. The entry stays in the list, so the indices of the
    // other held fetches do not shift; an index past the end throws.
    _held.at(k).second(_catalog->soundBytes(_held.at(k).first));
    flushEvents();
}

void TestGameDocument::waitForFetches() {
    std::unique_lock lock(_counter->mutex);
    if (!_counter->arrived.wait_for(lock, support::kPatience,
                                    [&] { return _counter->outstanding == 0; }))
        ADD_FAILURE() << "a sound did not arrive";
    // Handling events may start another fetch, which locks this same mutex, so it must be free by
    // then.
    lock.unlock();
    flushEvents();
}

GameTest::GameTest() {
    // Settings go to memory before any document exists, so a test neither reads nor changes the
    // user's own.
    settings::UserSettings::shared().setStore(std::make_shared<settings::MemorySettingsStore>());
    ACMDocumentController::install();
    ui::DocumentController::shared().registerDocumentClass(
        ui::kGameType, [] { return std::make_unique<TestGameDocument>(); });

    game.addArchive("data:sounds.bif",
                    {{"HELLO", levelACM(kLevels.at("HELLO")), "Hello there."},
                     {"BYE", levelACM(kLevels.at("BYE archived")), "Farewell, friend."},
                     {"OUCH", levelACM(kLevels.at("OUCH")), ""}});
    game.addArchive("data:voices.bif", {{"CAFE", levelACM(kLevels.at("CAFE")), "Café au lait"}}, 4);
    keyPath = game.writeIndex();
    game.write("override/BYE.wav", levelACM(kLevels.at("BYE")));
    game.write("music/THEME/THEMEA.acm", levelACM(kLevels.at("THEMEA")));
    // The folder THEME and the entry A together name THEME/THEMEA.acm, written above.
    const std::string playlist = "THEME\n1\nA\n";
    game.write("music/THEME.mus", {playlist.begin(), playlist.end()});
}

GameTest::~GameTest() {
    // Documents go while the game folder still exists, since members are destroyed after this
    // body.
    ui::DocumentController::shared().closeAllDocuments();
    support::flushDeletions();
    // Message boxes left open.
    for (QMessageBox *box : messageBoxes()) delete box;
}

TestGameDocument *GameTest::openLoaded(const std::string &path) {
    auto *doc = dynamic_cast<TestGameDocument *>(
        ui::DocumentController::shared().openFile(QString::fromStdString(path)));
    if (!doc) {
        ADD_FAILURE() << "no game for " << path;
        return nullptr;
    }
    // The loader starts once the window has been painted, and reports its last step at 1.0.
    QSignalSpy reports(doc, &EntryDocument::loadProgressed);
    // The progress value can reach 1.0 before its signal is delivered, so both are awaited. Only
    // reports made after the spy count: a game that has already reported its end would run into
    // the timeout.
    while (doc->loadProgress() < 1.0 || reports.isEmpty() || reports.last().at(0).toDouble() < 1.0)
        if (!reports.wait(support::kPatienceMs)) {
            ADD_FAILURE() << "the game did not load";
            return nullptr;
        }
    // Full volume, so that levelPlayed can be compared with kLevels.
    doc->setVolume(1.0);
    return doc;
}

void typeInTable(TestGameDocument *doc, Qt::Key key) {
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        // sendEvent returns after the handlers have run, so a fetch they make is already counted
        // when the wait below begins.
        QApplication::sendEvent(doc->table(), &event);
    }
    doc->waitForFetches();
}

std::optional<int> levelPlayed() {
    support::ManualAudioOutput *output = latestOutput();
    if (!output || !output->started()) return std::nullopt;
    // The second buffer: the first may rise from silence to the volume.
    output->pull(256);
    output->pull(256);
    flushEvents();
    // Takes the last left sample and scales it to 16 bits: 0.5 becomes 16384.
    return static_cast<int>(std::lround(output->left().back() * 32767.0f));
}

} // namespace gametest
