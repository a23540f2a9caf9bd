// Opening an archive: the window first, then the loader and its reports, the progress, closing
// while loading, and archives the browser refuses.
#include "tests/biff/biff_fixture.h"

#include "archives/key_data.h"
#include "settings/user_settings.h"
#include "tests/support/archive_builder.h"
#include "tests/support/patience.h"
#include "ui/biff_table_model.h"
#include "ui/biff_table_view.h"
#include "ui/document_controller.h"
#include "ui/error.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>

#include <memory>

using namespace bifftest;

class BIFFLoading : public BIFFTest {};

// Calls openFile directly, because open() waits for the first paint and would hide the state
// before it.
TEST_F(BIFFLoading, TheWindowShowsBeforeAnyParseAndTheLoaderStartsOnceItIsPainted) {
    const std::string path = game.addArchive("Sounds.bif", {{0, "ABC01", "Hello there."}});
    game.writeIndex();
    // The document's loader parses this same KEYData, which lets the test follow the parse from
    // outside: loaded() is 0.0 before the paint and 1.0 once the loader has ended.
    KEYData *key = KEYData::KEYDataForFile(path, false);
    auto *doc = dynamic_cast<TestBIFFDocument *>(
        ui::DocumentController::shared().openFile(QString::fromStdString(path)));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->window()->isVisible());
    EXPECT_EQ(doc->rows(), 1) << "the archive's entries are there at once";
    EXPECT_FALSE(doc->_catalog->loaderEnded().valid()) << "no loader before the first paint";
    EXPECT_EQ(key->loaded(), 0.0);

    QSignalSpy painted(doc->window(), &ACMWindow::firstPainted);
    ASSERT_TRUE(painted.wait(support::kPatienceMs));
    waitForLoader(doc);
    EXPECT_EQ(key->loaded(), 1.0);
    EXPECT_EQ(doc->cell(0, BIFFTableModel::Name), "ABC01");
}

// Walks through the three stages of a load: nothing parsed, the index parsed, the strings parsed.
// The bar stands at 0, 500 and 1000, and hides only at the end.
TEST_F(BIFFLoading, RowZeroIsSelectedAtOnceAndNamesAndTextsFillInAsTheyAreParsed) {
    const std::string path =
        game.addArchive("Sounds.bif", {{0, "ABC01", "Hello there."}, {1, "ABC02", "Second."}});
    game.writeIndex();
    // The gates must be in place before the document opens, or its loader could parse before the
    // first checks.
    HeldLoader loader;

    TestBIFFDocument *doc = open(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->rows(), 2);
    EXPECT_EQ(doc->table()->selectedRow(), 0);
    EXPECT_EQ(doc->table()->selectedRowCount(), 1);
    EXPECT_EQ(doc->column(BIFFTableModel::Name), texts({"", ""}));
    EXPECT_EQ(doc->text()->toPlainText(), "");
    EXPECT_EQ(doc->loadProgress()->value(), 0);
    EXPECT_FALSE(doc->loadProgress()->isHidden());
    EXPECT_FALSE(doc->_renderer) << "selecting plays nothing";

    // The index alone makes half of the progress. Names come from it, while texts also need the
    // string table, so that column and the text field stay empty.
    loader.release(HeldLoader::Step::Index);
    waitForReport(doc, 0.5);
    EXPECT_EQ(doc->column(BIFFTableModel::Name), texts({"ABC01", "ABC02"}));
    EXPECT_EQ(doc->column(BIFFTableModel::Text), texts({"", ""}));
    EXPECT_EQ(doc->text()->toPlainText(), "");
    EXPECT_EQ(doc->loadProgress()->value(), 500);
    EXPECT_FALSE(doc->loadProgress()->isHidden());

    // Row 0 is chosen once: a selection made meanwhile stays.
    doc->table()->selectOnly(1);
    loader.release(HeldLoader::Step::Strings);
    waitForLoader(doc);
    EXPECT_EQ(doc->column(BIFFTableModel::Text), texts({"Hello there.", "Second."}));
    EXPECT_EQ(doc->table()->selectedRow(), 1);
    EXPECT_EQ(doc->text()->toPlainText(), "Second.");
    EXPECT_EQ(doc->loadProgress()->value(), 1000);
    EXPECT_TRUE(doc->loadProgress()->isHidden());
}

// A file that is not there must not leave the bar waiting: each case ends at 1000 with the bar
// hidden, just as a full load does.
TEST_F(BIFFLoading, AMissingIndexOrStringTableCountsAsLoaded) {
    struct Case {
        bool key, tlk;
    };
    for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "KEY " << c.key << ", TLK " << c.tlk);
        // Each case has a folder of its own, so an index written for one cannot serve another.
        TestGame g;
        const std::string path = g.addArchive("Sounds.bif", {{0, "ABC01", "Hello."}});
        g.writeIndex(c.key, c.tlk);
        TestBIFFDocument *doc = openLoaded(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->loadProgress()->value(), 1000);
        EXPECT_TRUE(doc->loadProgress()->isHidden());
        EXPECT_EQ(doc->table()->selectedRow(), 0);
        EXPECT_EQ(doc->cell(0, BIFFTableModel::Name), c.key ? "ABC01" : "");
        // The text is found through the entry's name, so it needs both files: a string table
        // without the KEY index shows nothing.
        EXPECT_EQ(doc->text()->toPlainText(), c.key && c.tlk ? "Hello." : "");
        // The document is closed and deleted before the game folder it was opened from goes out of
        // scope.
        doc->close();
        flushDeletions();
    }
}

// The parsed index belongs to the folder and not to the document: a loader whose document has gone
// still finishes, and the next archive gets its names from that result.
TEST_F(BIFFLoading, ClosingWhileLoadingLetsTheLoaderParseForTheNextArchive) {
    const std::string sounds = game.addArchive("Sounds.bif", {{0, "ABC01", "Hello."}});
    const std::string music = game.addArchive("Music.bif", {{0, "MUS01", "A tune."}});
    game.writeIndex();
    KEYData *key = KEYData::KEYDataForFile(sounds, false);
    // Held by pointer so that the test can end the hold midway with reset(), which opens all the
    // gates.
    auto loader = std::make_unique<HeldLoader>();

    TestBIFFDocument *doc = open(sounds);
    ASSERT_TRUE(doc);
    QPointer<TestBIFFDocument> alive(doc);
    // The test keeps its own copy of the future, since the document and its catalog pointer are
    // gone by the time it waits.
    const std::shared_future<void> ended = doc->_catalog->loaderEnded();
    doc->close();
    flushDeletions();
    // QPointer turns null when its object is destroyed, which shows that closing did not wait for
    // the held loader.
    EXPECT_FALSE(alive) << "the document goes while its loader waits";

    loader.reset();
    ASSERT_EQ(ended.wait_for(support::kPatience), std::future_status::ready);
    EXPECT_EQ(key->loaded(), 1.0);

    TestBIFFDocument *next = open(music);
    ASSERT_TRUE(next);
    waitForLoader(next);
    EXPECT_EQ(next->cell(0, BIFFTableModel::Name), "MUS01") << "named from the index parsed before";
    EXPECT_EQ(next->text()->toPlainText(), "A tune.");
    EXPECT_TRUE(next->loadProgress()->isHidden());
}

// Checks the refusal twice: first as the status that read() returns and the error made from it,
// then as the user meets it, through the controller and a message box.
TEST_F(BIFFLoading, AnArchiveWithoutSoundsIsRefusedWithCodeMinus4) {
    // Only a RIFF wave and an entry of another type: nothing to list.
    std::vector<uint8_t> riff = support::bytesOf("RIFF....WAVE");
    const std::string path = game.addArchive("Empty.bif", {{0, "WAVE1", "x", riff}});

    // This document is made directly, outside the controller, so its failure puts up no box that
    // the count below would include.
    TestBIFFDocument doc;
    doc.setFilePath(QString::fromStdString(path));
    const base::Status read = doc.read(doc.filePath(), "__BIFF__");
    ASSERT_FALSE(read);
    const ui::Error error = ui::openError(doc.filePath(), read.failure());
    EXPECT_EQ(error.domain, "org.skaldwick.Skaldwick");
    EXPECT_EQ(error.code, -4);
    EXPECT_EQ(error.text, "The file “Empty.bif” could not be opened.");
    EXPECT_EQ(error.informativeText, "This archive contains no sounds.");
    EXPECT_EQ(error.filePath, QString::fromStdString(path));

    EXPECT_FALSE(ui::DocumentController::shared().openFile(QString::fromStdString(path)));
    // The message box is looked for only after pending events have been delivered.
    flushEvents();
    EXPECT_TRUE(ui::DocumentController::shared().documents().empty());
    const std::vector<QMessageBox *> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text(), "The file “Empty.bif” could not be opened.");
    EXPECT_EQ(boxes[0]->informativeText(), "This archive contains no sounds.");
}

// Archives opened together that the reader refuses: one message names each and says what the
// reader found.
TEST_F(BIFFLoading, MalformedArchivesOpenedTogetherAreToldInOneMessageEachWithItsReason) {
    const std::vector<uint8_t> plain = support::buildBiff({{0, 4, acmBytes(100)}});
    // The same valid archive is wrapped in two compressed forms, so each of those failures comes
    // from inflating and not from the contents.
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
    // The four files go in with one call. Opening them one by one would not test that the failures
    // are gathered into a single message.
    ui::DocumentController::shared().openFiles(paths);
    flushEvents();
    EXPECT_TRUE(ui::DocumentController::shared().documents().empty());
    const std::vector<QMessageBox *> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text(), "4 files could not be opened.");
    const std::string noSounds = "This archive contains no sounds. ";
    // There is one line per file in the order of the paths: the name, the common sentence, then
    // the reader's own reason. Only the last line has no line break after it.
    EXPECT_EQ(boxes[0]->informativeText().toStdString(),
              "empty.bif: " + noSounds + "Not a BIFF archive.\n" + "key.bif: " + noSounds +
                  "Not a BIFF archive.\n" + "damaged.bif: " + noSounds +
                  "The compressed stream cannot be inflated: data error.\n" +
                  "block.cbf: " + noSounds + "Block 2 at byte 55 cannot be inflated: data error.");
}

// Reports must refresh cells in place. The test sets up a selection with a gap and a scrolled
// view, lets both reports arrive, and compares.
TEST_F(BIFFLoading, AReportKeepsTheSelectionAndTheScrollPosition) {
    std::vector<Sound> sounds;
    // The names run from S000 to S299. Each takes four characters and a terminating null, which
    // fit in the eight bytes.
    for (uint32_t i = 0; i < 300; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "S%03u", i);
        sounds.push_back({i, name, std::string("Text of ") + name});
    }
    const std::string path = game.addArchive("Sounds.bif", sounds);
    game.writeIndex();
    HeldLoader loader;
    TestBIFFDocument *doc = open(path);
    ASSERT_TRUE(doc);
    // The small window makes 300 rows overflow the table. Without a scroll range the later
    // comparison would prove nothing, hence the ASSERT_GT below.
    doc->window()->resize(600, 400);
    flushEvents();

    BIFFTableView *table = doc->table();
    QItemSelectionModel *selection = table->selectionModel();
    const QModelIndex current = table->model()->index(150, 0);
    // NoUpdate moves only the current index. The two select calls then choose rows 150 and 152 and
    // leave 151 out, so a selection rebuilt as one range would be noticed.
    selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(table->model()->index(152, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->scrollTo(current, QAbstractItemView::PositionAtCenter);
    const int scrolled = table->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    int changes = 0;
    // Disconnected before changes goes: the table outlives the test body.
    QObject listener;
    // Connected after the selection is made, so the counter sees only changes that come with the
    // reports.
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, &listener,
                     [&] { ++changes; });
    loader.release(HeldLoader::Step::Index);
    waitForReport(doc, 0.5);
    EXPECT_EQ(doc->cell(150, BIFFTableModel::Name), "S150");
    loader.release(HeldLoader::Step::Strings);
    waitForLoader(doc);
    // The count alone is not enough: a model reset clears a selection without emitting
    // selectionChanged, so the rows, the current index and the scroll position are checked too.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(table->selectedRowCount(), 2);
    EXPECT_TRUE(selection->isRowSelected(150));
    EXPECT_TRUE(selection->isRowSelected(152));
    EXPECT_EQ(selection->currentIndex().row(), 150);
    EXPECT_EQ(table->verticalScrollBar()->value(), scrolled);
}

// The setting is a float, and the cases fit dropping the fraction and then testing the low byte:
// 0.9 gives 0 and 1.9 gives 1, 256 leaves 0 and 257 leaves 1, and -1 leaves 255.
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
        // Set before the archive opens, because the switch takes its position from the setting at
        // that time.
        settings::UserSettings::shared().registerDefaults({{"defaultLoopBIFF", c.setting}});
        TestBIFFDocument *doc = openLoaded(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->loopButton()->isChecked(), c.loops);
        // Starts the selected entry, row 0, so that there is a renderer to compare with the
        // switch.
        doc->_tableReturn();
        ASSERT_TRUE(doc->_renderer);
        EXPECT_EQ(doc->_renderer->loops(), c.loops) << "the renderer follows the switch";
        doc->close();
        flushDeletions();
    }
    // The settings object is shared by the whole process, so the last case's value is replaced by
    // 0 before other tests run.
    settings::UserSettings::shared().registerDefaults({{"defaultLoopBIFF", 0.0f}});
}
