#include "tests/biff/biff_fixture.h"

#include "settings/user_settings.h"
#include "tests/support/acm_writer.h"
#include "tests/support/patience.h"
#include "ui/document_controller.h"
#include "ui/document_menus.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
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
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<int>(i % 2000) * 16 - 16000);
    return support::encodeLosslessACM(samples, 2, 22050);
}

std::string TestGame::addArchive(const std::string &name, const std::vector<Sound> &sounds) {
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

void TestGame::writeIndex(bool key, bool tlk) {
    if (key) _dir.write("chitin.key", support::buildKey(_archives, _resources));
    if (tlk) _dir.write("dialog.tlk", support::buildTlk(_texts));
}

QString TestBIFFDocument::cell(int row, const char *identifier) {
    return tableViewObjectValueForTableColumn(_table, QString::fromLatin1(identifier), row)
        .value_or(QString());
}

QStringList TestBIFFDocument::column(const char *identifier) {
    QStringList cells;
    for (int row = 0; row < rows(); ++row) cells << cell(row, identifier);
    return cells;
}

int TestBIFFDocument::rows() {
    return _table->tableModel()->rowCount();
}

QAction *TestBIFFDocument::exportItem() const {
    for (QAction *menu : window()->menuBar()->actions())
        if (menu->menu())
            for (QAction *item : menu->menu()->actions())
                if (ui::commandOf(item) == ui::MenuCommand::ExportAIFF) return item;
    return nullptr;
}

void BIFFTest::SetUp() {
    settings::UserSettings::shared().setStore(std::make_shared<settings::MemorySettingsStore>());
    ui::DocumentController::shared().registerDocumentClass(
        "__BIFF__", [] { return std::make_unique<TestBIFFDocument>(); });
}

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
    if (doc && doc->_timer) doc->_timer->stop(); // before any event can tick it
    flushEvents();
    return doc;
}

TestBIFFDocument *BIFFTest::openLoaded(const std::string &path) {
    TestBIFFDocument *doc = open(path);
    if (doc) waitForLoader(doc);
    return doc;
}

void BIFFTest::tick(TestBIFFDocument *doc) {
    doc->_timerAction(doc->_timer.data());
}

void BIFFTest::waitForLoader(TestBIFFDocument *doc) {
    ASSERT_EQ(doc->loaderEnded().wait_for(support::kPatience), std::future_status::ready);
}

struct HeldLoader::Gates {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<const ParseProgress *> released;
    bool all = false;
};

HeldLoader::HeldLoader() : _gates(std::make_shared<Gates>()) {
    BIFFDocument::setLoaderStep([gates = _gates](const ParseProgress &reader) {
        std::unique_lock lock(gates->mutex);
        gates->changed.wait(lock, [&] { return gates->all || gates->released.count(&reader); });
    });
}

HeldLoader::~HeldLoader() {
    BIFFDocument::setLoaderStep({});
    {
        std::lock_guard lock(_gates->mutex);
        _gates->all = true;
    }
    _gates->changed.notify_all();
}

void HeldLoader::release(const ParseProgress &reader) {
    {
        std::lock_guard lock(_gates->mutex);
        _gates->released.insert(&reader);
    }
    _gates->changed.notify_all();
}

std::shared_future<void> BIFFTest::whenParsed(ParseProgress &reader) {
    auto parsed = std::make_shared<std::promise<void>>();
    std::shared_future<void> future = parsed->get_future().share();
    reader.addProgressObserver([parsed](double fraction) {
        if (fraction == 1.0) parsed->set_value();
    });
    return future;
}

void BIFFTest::pressSpace(TestBIFFDocument *doc) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(doc->_table, &event);
    }
    flushEvents();
}

void BIFFTest::pressKey(TestBIFFDocument *doc, Qt::Key key, const QString &text, bool autoRepeat) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(doc->_table, &press);
    flushEvents();
}

} // namespace bifftest
