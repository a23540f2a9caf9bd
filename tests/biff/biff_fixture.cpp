/*
 * Builds game folders on disk and drives archive documents through the document controller for the
 * tests. TestGame gathers index entries and strings while archives are added, and writeIndex turns
 * what was gathered into files, so it is called after them. BIFFTest registers TestBIFFDocument
 * with the controller before each test and closes what is open afterwards. Its waits pair a block
 * on the loader, or on a signal, with a flush of the event queue, since reports reach the window
 * as events. HeldLoader puts a hook into the loader, whose threads then wait on gates that the
 * test opens step by step.
 */
#include "tests/biff/biff_fixture.h"

#include "settings/user_settings.h"
#include "tests/support/acm_writer.h"
#include "tests/support/patience.h"
#include "ui/biff_table_model.h"
#include "ui/biff_table_view.h"
#include "ui/document_controller.h"
#include "ui/image_button.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>

#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>

namespace bifftest {

QStringList texts(std::initializer_list<const char *> items) {
    QStringList list;
    for (const char *item : items) list << QString::fromUtf8(item);
    return list;
}

std::vector<uint8_t> acmBytes(uint32_t frames) {
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
    // The samples climb in steps of 16 from -16000 to 15984 at index 1999 and start over at index
    // 2000, so they stay within int16_t.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<int>(i % 2000) * 16 - 16000);
    return support::encodeLosslessACM(samples, 2, 22050);
}

// An entry without a name gets no KEY resource, and its text, if it has one, is dropped, because
// strings are filed under the name.
std::string TestGame::addArchive(const std::string &name, const std::vector<Sound> &sounds) {
    // Locators carry the archive's position in _archives, so the number is taken before the
    // push_back below: the first archive is 0, the second 1.
    const auto archive = static_cast<uint32_t>(_archives.size());
    std::vector<support::BiffEntry> entries;
    for (const Sound &sound : sounds) {
        const uint32_t locator = support::makeLocator(archive, sound.file);
        entries.push_back({locator, 4, sound.bytes});
        if (sound.name) _resources.push_back({*sound.name, 4, locator});
        if (sound.name && sound.text) _texts.push_back({*sound.name, *sound.text, std::nullopt});
    }
    _archives.push_back({name, 1});
    return _dir.write(name, support::buildBiff(entries));
}

// Writes everything gathered so far. A call after a further addArchive covers the earlier archives
// as well.
void TestGame::writeIndex(bool key, bool tlk) {
    if (key) _dir.write("chitin.key", support::buildKey(_archives, _resources));
    if (tlk) _dir.write("dialog.tlk", support::buildTlk(_texts));
}

// findChild matches both type and object name and returns null when nothing fits, so a control
// renamed in the layout shows up here as a null pointer.
BIFFTableView *TestBIFFDocument::table() const {
    return window()->findChild<BIFFTableView *>("table");
}

// The cast is unchecked: it relies on the table showing a BIFFTableModel directly, with no proxy
// model between.
const BIFFTableModel *TestBIFFDocument::model() const {
    return static_cast<const BIFFTableModel *>(table()->model());
}

QLineEdit *TestBIFFDocument::search() const {
    return window()->findChild<QLineEdit *>("search");
}

QPlainTextEdit *TestBIFFDocument::text() const {
    return window()->findChild<QPlainTextEdit *>("text");
}

QProgressBar *TestBIFFDocument::loadProgress() const {
    return window()->findChild<QProgressBar *>("loadProgress");
}

QLabel *TestBIFFDocument::stateText() const {
    return window()->findChild<QLabel *>("stateText");
}

ImageButton *TestBIFFDocument::startStopButton() const {
    return window()->findChild<ImageButton *>("startStopButton");
}

QAbstractButton *TestBIFFDocument::loopButton() const {
    return window()->findChild<QAbstractButton *>("loopButton");
}

QString TestBIFFDocument::cell(int row, int column) const {
    return model()->data(model()->index(row, column)).toString();
}

QStringList TestBIFFDocument::column(int column) const {
    QStringList cells;
    for (int row = 0; row < rows(); ++row) cells << cell(row, column);
    return cells;
}

int TestBIFFDocument::rows() const {
    return model()->rowCount();
}

QAction *TestBIFFDocument::exportItem() const {
    return biffWindow()->menus().exportAction();
}

// The mutex guards both released and all. A released step stays in the set, so a loader that
// reaches it later passes without waiting.
struct HeldLoader::Gates {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<Step> released;
    bool all = false;
};

HeldLoader::HeldLoader() : _gates(std::make_shared<Gates>()) {
    // The hook captures the shared pointer and not this, so a loader still waiting keeps the mutex
    // and the condition alive.
    inputs::ArchiveCatalog::setLoaderStep([gates = _gates](Step step) {
        std::unique_lock lock(gates->mutex);
        gates->changed.wait(lock, [&] { return gates->all || gates->released.count(step); });
    });
}

HeldLoader::~HeldLoader() {
    // The hook goes first and the gates open second: the loaders already waiting in it are then
    // let through.
    inputs::ArchiveCatalog::setLoaderStep({});
    {
        std::lock_guard lock(_gates->mutex);
        _gates->all = true;
    }
    _gates->changed.notify_all();
}

void HeldLoader::release(Step step) {
    {
        // The change is made under the lock, so a loader cannot test the condition, miss the
        // change and then sleep through the notification.
        std::lock_guard lock(_gates->mutex);
        _gates->released.insert(step);
    }
    _gates->changed.notify_all();
}

void BIFFTest::SetUp() {
    settings::UserSettings::shared().setStore(std::make_shared<settings::MemorySettingsStore>());
    ui::DocumentController::shared().registerDocumentClass(
        "__BIFF__", [] { return std::make_unique<TestBIFFDocument>(); });
}

// Documents close first and their deferred deletions run next. Other top-level widgets left over,
// such as message boxes, are then deleted so that they do not stay for the next test.
void BIFFTest::TearDown() {
    ui::DocumentController::shared().closeAllDocuments();
    flushDeletions();
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isWindow() && !qobject_cast<QMainWindow *>(widget)) delete widget;
}

TestBIFFDocument *BIFFTest::open(const std::string &path) {
    ui::Document *document =
        ui::DocumentController::shared().openFile(QString::fromStdString(path));
    auto *doc = dynamic_cast<TestBIFFDocument *>(document);
    EXPECT_TRUE(doc) << "no archive document for " << path;
    if (!doc) return nullptr;
    QSignalSpy painted(doc->window(), &ACMWindow::firstPainted);
    // The checks here do not end the function, as Google Test allows ASSERT macros only in
    // functions returning void. After a missed paint the document is still returned.
    EXPECT_TRUE(painted.wait(support::kPatienceMs)) << "the window was not painted";
    flushEvents(); // the loader's first report
    return doc;
}

TestBIFFDocument *BIFFTest::openLoaded(const std::string &path) {
    TestBIFFDocument *doc = open(path);
    if (doc) waitForLoader(doc);
    return doc;
}

// The wait on the future blocks this thread without running its event loop, so the reports queue
// up until the flush. A failed ASSERT leaves only this function, not the calling test.
void BIFFTest::waitForLoader(TestBIFFDocument *doc) {
    const std::shared_future<void> ended = doc->_catalog->loaderEnded();
    ASSERT_TRUE(ended.valid()) << "no loader";
    ASSERT_EQ(ended.wait_for(support::kPatience), std::future_status::ready);
    // It reported its last step before it ended.
    flushEvents();
}

// The bar is read before each wait, so a report that has already arrived ends the loop at once. A
// progress of 0.5 on a bar with maximum 1000 waits for 500.
void BIFFTest::waitForReport(TestBIFFDocument *doc, double progress) {
    QSignalSpy reports(doc, &BIFFDocument::loadProgressed);
    const QProgressBar *shown = doc->loadProgress();
    while (shown->value() < std::lround(progress * shown->maximum()))
        ASSERT_TRUE(reports.wait(support::kPatienceMs)) << "no report of " << progress;
}

void BIFFTest::pressSpace(TestBIFFDocument *doc) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(doc->table(), &event);
    }
    flushEvents();
}

void BIFFTest::pressKey(TestBIFFDocument *doc, Qt::Key key, const QString &text, bool autoRepeat) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(doc->table(), &press);
    flushEvents();
}

} // namespace bifftest
