// Opening a game: the window shows at once, empty, and fills as the catalog loads; the search
// over names and texts as the user types.
#include "tests/game/game_fixture.h"

#include "browse/size_text.h"
#include "tests/support/patience.h"
#include "ui/biff_table_view.h"
#include "ui/document_controller.h"
#include "ui/game_table_model.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

using namespace gametest;

namespace {

// Decodes as UTF-8, which the é of "Café au lait" needs.
QStringList texts(std::initializer_list<const char *> items) {
    QStringList list;
    for (const char *item : items) list << QString::fromUtf8(item);
    return list;
}

} // namespace

TEST_F(GameTest, TheWindowShowsBeforeTheLoaderStartsAndFillsAsItReports) {
    // No events may be handled between this call and the checks below: a paint would start the
    // loader.
    ui::Document *document =
        ui::DocumentController::shared().openFile(QString::fromStdString(game.root().string()));
    auto *doc = dynamic_cast<TestGameDocument *>(document);
    ASSERT_TRUE(doc);
    // Shown, not yet painted: nothing of the game has been read.
    EXPECT_TRUE(doc->window()->isVisible());
    // The future becomes valid only once the loader has been started.
    EXPECT_FALSE(doc->_catalog->loaderEnded().valid()) << "the loader started before the paint";
    EXPECT_EQ(doc->model()->rowCount(), 0);

    // Opening the same game again gives the window already open, and this time waits for its
    // loader.
    doc = openLoaded(game.root().string());
    ASSERT_TRUE(doc);
    // Rows come in name order whatever their source, and the tests use these row numbers: BYE 0,
    // CAFE 1, HELLO 2, OUCH 3, THEME 4.
    EXPECT_EQ(doc->column(GameTableModel::Name), texts({"BYE", "CAFE", "HELLO", "OUCH", "THEME"}));
    EXPECT_EQ(
        doc->column(GameTableModel::Source),
        texts({"override", "cd1/data/voices.bif", "data/sounds.bif", "data/sounds.bif", "music"}));
    EXPECT_EQ(doc->column(GameTableModel::Text),
              texts({"Farewell, friend.", "Café au lait", "Hello there.", "", ""}));
    const auto sizeOf = [&](const char *relative) {
        return std::filesystem::file_size(game.path(relative));
    };
    // The size of what the game reads: for BYE the override's.
    const char *files[] = {"override/BYE.wav", "cd1/data/voices.bif", nullptr, nullptr,
                           "music/THEME.mus"};
    // Only these two rows stand for a whole file, so only their sizes can be compared with one on
    // disk. THEME shows the size of its playlist file, not of the part it plays. The null entries
    // are never looked up.
    for (int row : {0, 4})
        EXPECT_EQ(doc->cell(row, GameTableModel::Size).toStdString(),
                  browse::sizeText(static_cast<uint32_t>(sizeOf(files[row]))));
    // HELLO lies inside an archive, so its size is compared with the same stream encoded again.
    EXPECT_EQ(doc->cell(2, GameTableModel::Size).toStdString(),
              browse::sizeText(static_cast<uint32_t>(levelACM(kLevels.at("HELLO")).size())));
    // The override that hides an archived sound names its archive.
    const GameTableModel *model = doc->model();
    EXPECT_EQ(model->data(model->index(0, GameTableModel::Source), Qt::ToolTipRole).toString(),
              QStringLiteral("Hides the sound of this name in “data/sounds.bif”."));

    // The first row was selected as the rows came, and its text shows.
    EXPECT_EQ(doc->table()->selectedRow(), 0);
    EXPECT_EQ(doc->control<QPlainTextEdit>("text")->toPlainText(),
              QStringLiteral("Farewell, friend."));
    EXPECT_TRUE(doc->control<QProgressBar>("loadProgress")->isHidden());
}

TEST_F(GameTest, AKEYFileOpensItsGameAndAFolderWithoutOneIsRefused) {
    TestGameDocument *doc = openLoaded(keyPath);
    ASSERT_TRUE(doc);
    // Five rows from six sound files: the archived BYE and its override share one row, and THEMEA
    // appears only through its playlist.
    EXPECT_EQ(doc->model()->rowCount(), 5);

    // This folder holds a sound but no KEY file. The refusal shows as one message box, and the
    // count of documents stays at the one opened before.
    ui::DocumentController::shared().openFile(QString::fromStdString(game.makeDir("music/THEME")));
    flushEvents();
    EXPECT_EQ(ui::DocumentController::shared().documents().size(), 1u);
    ASSERT_EQ(messageBoxes().size(), 1u);
    for (QMessageBox *box : messageBoxes()) box->close();
}

TEST_F(GameTest, ADamagedArchiveGreysItsSoundsAndSaysWhyTheRestPlays) {
    // Overwrites the archive that the fixture wrote. This must precede the opening, as the loader
    // reads the archives then.
    game.write("cd1/data/voices.bif", {'N', 'O', 'P', 'E', 0, 0, 0, 0});
    TestGameDocument *doc = openLoaded(game.root().string());
    ASSERT_TRUE(doc);
    const GameTableModel *model = doc->model();
    // Row 1 is CAFE, the only sound of the damaged archive. Row 2, HELLO, comes from the intact
    // one and serves as the control.
    const QModelIndex cafe = model->index(1, GameTableModel::Source);
    EXPECT_EQ(doc->cell(1, GameTableModel::Name), QStringLiteral("CAFE"));
    EXPECT_FALSE(model->data(cafe, Qt::ToolTipRole).toString().isEmpty());
    // A valid variant means that the model sets a colour of its own; an invalid one leaves the
    // view's default.
    EXPECT_TRUE(model->data(cafe, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(
        model->data(model->index(2, GameTableModel::Source), Qt::ForegroundRole).isValid());
}

TEST_F(GameTest, TheSearchFindsNamesAndTextsIgnoringCaseAndDiacriticsAsTheUserTypes) {
    TestGameDocument *doc = openLoaded(game.root().string());
    ASSERT_TRUE(doc);
    QLineEdit *search = doc->control<QLineEdit>("search");
    const struct {
        const char *typed;
        QStringList names;
    } cases[] = {
        {"h", texts({"HELLO", "OUCH", "THEME"})}, // a name
        {"he", texts({"HELLO", "THEME"})},        // narrowed as the user types
        {"hel", texts({"HELLO"})},                //
        {"FRIEND", texts({"BYE"})},               // a text, another case
        {"cafe", texts({"CAFE"})},                // a diacritic in the text
        {"LAIT", texts({"CAFE"})},                //
        {"xyz", texts({})},                       // nothing
        {"", texts({"BYE", "CAFE", "HELLO", "OUCH", "THEME"})},
    };
    // All cases run in one window, so each starts from the list that the one before left. That
    // shows a search can widen again, as from "hel" to "FRIEND", and not only narrow.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // With the old text selected, the first key typed replaces it.
        search->selectAll();
        // Typing an empty string sends no key and would leave "xyz" in place, so Backspace deletes
        // the selected text instead.
        if (*c.typed)
            QTest::keyClicks(search, QString::fromUtf8(c.typed));
        else
            QTest::keyClick(search, Qt::Key_Backspace);
        flushEvents();
        // The names are read from the model, so sounds that do not match must be gone from its
        // rows, not just hidden in the table. From "h" to "he" OUCH drops out, while HELLO and
        // THEME keep their order.
        EXPECT_EQ(doc->column(GameTableModel::Name), c.names);
    }
}

TEST_F(GameTest, TheGameFolderAndItsKeyFileOpenOneWindow) {
    const std::string folder = game.root().string();
    // Both orders are tried, since either path may be the one that the open document has to be
    // recognised by.
    for (const auto &[first, second] : {std::pair{folder, keyPath}, std::pair{keyPath, folder}}) {
        ui::DocumentController &controller = ui::DocumentController::shared();
        ui::Document *opened = controller.openFile(QString::fromStdString(first));
        ASSERT_TRUE(opened) << first;
        // The same pointer means that the open document was found again, not that a second one was
        // made for the same game.
        EXPECT_EQ(controller.openFile(QString::fromStdString(second)), opened) << second;
        EXPECT_EQ(controller.documents().size(), 1u) << first << " then " << second;
        // The second round must start with no document open, or its first call would merely find
        // the window of the round before.
        controller.closeAllDocuments();
        support::flushDeletions();
    }
}

// The sizes of compressed archives' sounds show before any of them is played: a block-compressed
// archive's with the loader's steps, an archive of one stream's from a pass after them.
TEST_F(GameTest, TheSizesOfCompressedArchivesShowUnplayed) {
    // A game of its own beside the fixture's, with one sound in each form of compressed archive.
    support::GameDir packed;
    const std::vector<uint8_t> chime = levelACM(1000, 3000), gong = levelACM(2000, 5000);
    packed.addArchive("data:blocks.bif", {{"CHIME", chime, ""}}, 1, support::BiffForm::Bifc);
    packed.addArchive("data:stream.bif", {{"GONG", gong, ""}}, 1, support::BiffForm::Bif);
    packed.writeIndex();
    TestGameDocument *doc = openLoaded(packed.root().string());
    ASSERT_TRUE(doc);
    // openLoaded returns at the loader's last step, and the size of GONG may come only later. The
    // loop looks at the cell before each wait, so a size that is already there needs no further
    // report.
    QSignalSpy reports(doc, &EntryDocument::loadProgressed);
    while (doc->cell(1, GameTableModel::Size).isEmpty())
        ASSERT_TRUE(reports.wait(support::kPatienceMs)) << "the stream's sizes did not come";
    EXPECT_EQ(doc->column(GameTableModel::Name), texts({"CHIME", "GONG"}));
    EXPECT_EQ(doc->column(GameTableModel::Size),
              texts({browse::sizeText(static_cast<uint32_t>(chime.size())).c_str(),
                     browse::sizeText(static_cast<uint32_t>(gong.size())).c_str()}));
    // No renderer exists, so nothing was opened for playing and the sizes cannot have come from
    // that.
    EXPECT_FALSE(doc->_renderer);
}
