// Opening an archive: the loader, the timer's ticks, the progress, closing while loading, and
// archives the browser refuses.
#include "tests/biff/biff_fixture.h"

#include "archives/key_data.h"
#include "archives/tlk_data.h"
#include "settings/user_settings.h"
#include "tests/support/archive_builder.h"
#include "tests/support/patience.h"
#include "ui/document_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>

#include <chrono>
#include <memory>

using namespace bifftest;

class BIFFLoading : public BIFFTest {};

TEST_F(BIFFLoading, FirstTickSelectsRowZeroAndNamesAndTextsFillInAsTheyAreParsed) {
    const std::string path =
        game.addArchive("Sounds.bif", {{0, "ABC01", "Hello there."}, {1, "ABC02", "Second."}});
    game.writeIndex();
    KEYData *key = KEYData::KEYDataForFile(path, false);
    std::shared_ptr<TLKData> tlk = TLKData::TLKDataForFile(path, false, key);
    HeldLoader loader;
    const std::shared_future<void> keyParsed = whenParsed(*key);

    TestBIFFDocument *doc = open(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->_key, key);
    EXPECT_EQ(doc->_tlk, tlk);
    ASSERT_TRUE(doc->_timer);
    EXPECT_EQ(doc->_timer->interval(), 1000);
    EXPECT_EQ(doc->rows(), 2);
    EXPECT_EQ(doc->_table->numberOfSelectedRows(), 0);

    tick(doc);
    EXPECT_EQ(doc->_table->selectedRow(), 0);
    EXPECT_EQ(doc->_table->numberOfSelectedRows(), 1);
    EXPECT_EQ(doc->column("4"), texts({"", ""}));
    EXPECT_EQ(doc->_text->toPlainText(), "");
    EXPECT_EQ(doc->_loadProgress->value(), 0);
    EXPECT_FALSE(doc->_loadProgress->isHidden());
    EXPECT_FALSE(doc->_renderer) << "selecting plays nothing";

    loader.release(*key);
    ASSERT_EQ(keyParsed.wait_for(support::kPatience), std::future_status::ready);
    tick(doc);
    EXPECT_EQ(doc->column("4"), texts({"ABC01", "ABC02"}));
    EXPECT_EQ(doc->column("5"), texts({"", ""}));
    EXPECT_EQ(doc->_text->toPlainText(), "");
    EXPECT_EQ(doc->_loadProgress->value(), 500);
    EXPECT_TRUE(doc->_timer);

    loader.release(*tlk);
    waitForLoader(doc);
    tick(doc);
    EXPECT_EQ(doc->column("5"), texts({"Hello there.", "Second."}));
    EXPECT_EQ(doc->_text->toPlainText(), "Hello there.");
    EXPECT_EQ(doc->_loadProgress->value(), 1000);
    EXPECT_TRUE(doc->_loadProgress->isHidden());
    EXPECT_FALSE(doc->_timer);

    // Row 0 is chosen once: a later selection stays.
    doc->_table->selectRowExclusively(1);
    tick(doc);
    EXPECT_EQ(doc->_table->selectedRow(), 1);
    EXPECT_EQ(doc->_text->toPlainText(), "Second.");
}

TEST_F(BIFFLoading, AMissingIndexOrStringTableCountsAsLoaded) {
    struct Case {
        bool key, tlk;
    };
    for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "KEY " << c.key << ", TLK " << c.tlk);
        TestGame g;
        const std::string path = g.addArchive("Sounds.bif", {{0, "ABC01", "Hello."}});
        g.writeIndex(c.key, c.tlk);
        TestBIFFDocument *doc = openLoaded(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->_key != nullptr, c.key);
        EXPECT_EQ(doc->_tlk != nullptr, c.tlk);
        EXPECT_TRUE(doc->_timer);

        tick(doc);
        EXPECT_FALSE(doc->_timer);
        EXPECT_EQ(doc->_loadProgress->value(), 1000);
        EXPECT_TRUE(doc->_loadProgress->isHidden());
        EXPECT_EQ(doc->_table->selectedRow(), 0);
        EXPECT_EQ(doc->cell(0, "4"), c.key ? "ABC01" : "");
        EXPECT_EQ(doc->_text->toPlainText(), c.key && c.tlk ? "Hello." : "");
        doc->close();
        flushDeletions();
    }
}

TEST_F(BIFFLoading, ClosingWhileLoadingStopsTheTimerAndTheLoaderStillParsesForTheNextArchive) {
    const std::string sounds = game.addArchive("Sounds.bif", {{0, "ABC01", "Hello."}});
    const std::string music = game.addArchive("Music.bif", {{0, "MUS01", "A tune."}});
    game.writeIndex();
    KEYData *key = KEYData::KEYDataForFile(sounds, false);
    auto loader = std::make_unique<HeldLoader>();

    TestBIFFDocument *doc = open(sounds);
    ASSERT_TRUE(doc);
    QPointer<TestBIFFDocument> alive(doc);
    std::shared_future<void> loaderEnded = doc->loaderEnded();
    EXPECT_NE(loaderEnded.wait_for(std::chrono::seconds(0)), std::future_status::ready);

    doc->close();
    EXPECT_FALSE(doc->_timer);
    flushDeletions();
    EXPECT_FALSE(alive) << "the document goes while its loader waits";

    loader.reset();
    ASSERT_EQ(loaderEnded.wait_for(support::kPatience), std::future_status::ready);
    EXPECT_EQ(key->loaded(), 1.0);

    TestBIFFDocument *next = open(music);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->_key, key);
    EXPECT_EQ(next->cell(0, "4"), "MUS01") << "named before its own loader ran";
    waitForLoader(next);
    tick(next);
    EXPECT_EQ(next->_text->toPlainText(), "A tune.");
    EXPECT_FALSE(next->_timer);
}

TEST_F(BIFFLoading, AnArchiveWithoutSoundsIsRefusedWithCodeMinus4) {
    // Only a RIFF wave and an entry of another type: nothing to list.
    std::vector<uint8_t> riff = support::bytesOf("RIFF....WAVE");
    const std::string path = game.addArchive("Empty.bif", {{0, "WAVE1", "x", riff}});

    TestBIFFDocument doc;
    doc.setFilePath(QString::fromStdString(path));
    std::optional<ui::Error> error;
    EXPECT_FALSE(doc.read(doc.filePath(), "__BIFF__", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "org.skaldwick.Skaldwick");
    EXPECT_EQ(error->code, -4);
    EXPECT_EQ(error->localizedDescription, "The file “Empty.bif” could not be opened.");
    EXPECT_EQ(error->localizedFailureReason, "This archive contains no sounds.");
    EXPECT_EQ(error->filePath, QString::fromStdString(path));
    EXPECT_FALSE(doc._timer);
    EXPECT_FALSE(doc.loaderEnded().valid()) << "no loader for a refused archive";

    TestBIFFDocument quiet;
    quiet.setFilePath(QString::fromStdString(path));
    EXPECT_FALSE(quiet.read(quiet.filePath(), "__BIFF__", nullptr));

    EXPECT_FALSE(ui::DocumentController::shared().openFile(QString::fromStdString(path)));
    flushEvents();
    bool shown = false;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget))
            shown |= box->text() == "The file “Empty.bif” could not be opened." &&
                     box->informativeText() == "This archive contains no sounds.";
    EXPECT_TRUE(shown);
}

// Archives opened together that the reader refuses: one message names each and says what the
// reader found.
TEST_F(BIFFLoading, MalformedArchivesOpenedTogetherAreToldInOneMessageEachWithItsReason) {
    const std::vector<uint8_t> plain = support::buildBiff({{0, 4, acmBytes(100)}});
    std::vector<uint8_t> damagedBif = support::buildBif(plain, "x");
    damagedBif[22] ^= 0xff; // the zlib header after the name
    const support::TempDir &dir = game.dir();
    const QStringList paths = {
        QString::fromStdString(dir.write("empty.bif", std::string())),
        QString::fromStdString(dir.write("key.bif", std::string("KEY V1  \0\0\0\0"))),
        QString::fromStdString(dir.write("damaged.bif", damagedBif)),
        QString::fromStdString(
            dir.write("block.cbf", support::buildBifc(plain, {{40}, {20, true}}))),
    };
    ui::DocumentController::shared().openFiles(paths);
    flushEvents();
    EXPECT_TRUE(ui::DocumentController::shared().documents().empty());
    const std::vector<QMessageBox *> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text(), "4 files could not be opened.");
    const std::string noSounds = "This archive contains no sounds. ";
    EXPECT_EQ(boxes[0]->informativeText().toStdString(),
              "empty.bif: " + noSounds + "Not a BIFF archive.\n" + "key.bif: " + noSounds +
                  "Not a BIFF archive.\n" + "damaged.bif: " + noSounds +
                  "The compressed stream cannot be inflated: data error.\n" +
                  "block.cbf: " + noSounds + "Block 2 at byte 55 cannot be inflated: data error.");
}

TEST_F(BIFFLoading, ATickKeepsTheSelectionAndTheScrollPosition) {
    std::vector<Sound> sounds;
    for (uint32_t i = 0; i < 300; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "S%03u", i);
        sounds.push_back({i, name, std::string("Text of ") + name});
    }
    game.addArchive("Sounds.bif", sounds);
    game.writeIndex();
    TestBIFFDocument *doc = openLoaded(game.dir().path().string() + "/Sounds.bif");
    ASSERT_TRUE(doc);
    doc->window()->resize(600, 400);
    flushEvents();
    tick(doc);

    QItemSelectionModel *selection = doc->_table->selectionModel();
    const QModelIndex current = doc->_table->tableModel()->index(150, 0);
    selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(doc->_table->tableModel()->index(152, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    doc->_table->scrollTo(current, QAbstractItemView::PositionAtCenter);
    const int scrolled = doc->_table->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    int changes = 0;
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, [&] { ++changes; });
    tick(doc);
    tick(doc);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(doc->_table->numberOfSelectedRows(), 2);
    EXPECT_TRUE(selection->isRowSelected(150));
    EXPECT_TRUE(selection->isRowSelected(152));
    EXPECT_EQ(selection->currentIndex().row(), 150);
    EXPECT_EQ(doc->_table->verticalScrollBar()->value(), scrolled);
}

TEST_F(BIFFLoading, TheLoopSwitchStartsFromDefaultLoopBIFF) {
    const std::string path = game.addArchive("Sounds.bif", {{0, "ABC01", "Hello.", acmBytes()}});
    game.writeIndex();
    struct Case {
        float setting;
        bool loops;
    };
    for (const Case c : {Case{0.0f, false}, Case{1.0f, true}, Case{0.9f, false}, Case{1.9f, true},
                         Case{256.0f, false}, Case{257.0f, true}, Case{-1.0f, true}}) {
        SCOPED_TRACE(c.setting);
        settings::UserSettings::shared().registerDefaults({{"defaultLoopBIFF", c.setting}});
        TestBIFFDocument *doc = openLoaded(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->_loopButton->isChecked(), c.loops);
        tick(doc);
        doc->_tableReturn(doc->_table);
        ASSERT_TRUE(doc->_renderer);
        EXPECT_EQ(doc->_renderer->loops(), c.loops) << "the renderer follows the button";
        doc->close();
        flushDeletions();
    }
    settings::UserSettings::shared().registerDefaults({{"defaultLoopBIFF", 0.0f}});
}
