// Playing and exporting the selected entry: Return and Enter, double-click, the start/stop
// button, the space bar, the export command and its file names.
#include "tests/biff/biff_fixture.h"

#include "ui/biff_table_model.h"
#include "ui/biff_table_view.h"
#include "ui/image_button.h"
#include "ui/transport_panel.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <filesystem>

using namespace bifftest;

// Gives each test an archive of three playable entries. The first two have names and texts, while
// the third has neither and can be told only by its file index, 17.
class BIFFPlayback : public BIFFTest {
protected:
    void SetUp() override {
        // The base SetUp comes first: it registers the document class through which the archive is
        // opened later.
        BIFFTest::SetUp();
        path = game.addArchive("Sounds.bif", {{0, "ABC01", "First.", acmBytes()},
                                              {1, "ABC02", "Second.", acmBytes()},
                                              {17, std::nullopt, std::nullopt, acmBytes()}});
        game.writeIndex();
    }

    // The document, loaded, with row 0 selected by its first report.
    TestBIFFDocument *openSelected() { return openLoaded(path); }

    // Pulls a buffer from the process's output when it runs; true when one was pulled.
    static bool pump(support::ManualAudioOutput *output) {
        // An output that is missing or not started gives false, so a test that asserts on pump()
        // also checks that sound is running.
        if (!output || !output->started()) return false;
        // Pulling moves the renderer forward, so its pct() rises above 0 and a later restart can
        // be told from a continuation.
        output->pull(1024);
        flushEvents();
        return true;
    }

    std::string path;
};

// Covers the two outcomes of a Return: a fresh press replaces the renderer and begins at 0, while
// an auto-repeat leaves the same renderer at the same position.
TEST_F(BIFFPlayback, ReturnAndEnterPlayFromTheStartButAnAutoRepeatDoesNothing) {
    TestBIFFDocument *doc = openSelected();
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->_renderer);

    pressKey(doc, Qt::Key_Return, "\r");
    ASSERT_TRUE(doc->_renderer);
    EXPECT_TRUE(doc->_renderer->playing());
    EXPECT_EQ(doc->_lastSelectedRow, 0);
    support::ManualAudioOutput *output = latestOutput();
    ASSERT_TRUE(pump(output));
    const ACMRenderer *first = doc->_renderer.get();
    // Kept for an exact comparison: nothing is pulled before the next check, so the position can
    // change only through the key press.
    const double played = first->pct();
    EXPECT_GT(played, 0.0);

    pressKey(doc, Qt::Key_Return, "\r", /*autoRepeat=*/true);
    EXPECT_EQ(doc->_renderer.get(), first) << "a held Return does not restart the entry";
    EXPECT_EQ(doc->_renderer->pct(), played);
    EXPECT_TRUE(doc->_renderer->playing());

    // Each of the three characters starts the entry again from its beginning.
    for (const char *character : {"\r", "\n", "\x03"}) {
        SCOPED_TRACE(int(character[0]));
        // Each round plays a little first. Otherwise a position of 0.0 after the key press would
        // also hold if nothing had restarted.
        ASSERT_TRUE(pump(latestOutput()));
        // The key code is the same in each round and only the text differs, so it is the character
        // that each round puts to the test.
        pressKey(doc, Qt::Key_Enter, QString::fromLatin1(character));
        ASSERT_TRUE(doc->_renderer);
        EXPECT_EQ(doc->_renderer->pct(), 0.0);
        EXPECT_TRUE(doc->_renderer->playing());
    }
    EXPECT_EQ(doc->table()->selectedRow(), 0) << "Return does not move the selection";

    // Without a selection nothing happens.
    doc->table()->clearSelection();
    // Without a selected row, Return must leave the existing renderer alone and neither restart
    // nor drop it.
    const ACMRenderer *kept = doc->_renderer.get();
    pressKey(doc, Qt::Key_Return, "\r");
    EXPECT_EQ(doc->_renderer.get(), kept);
}

// Row 0 is selected after loading, so a recorded row of 1 shows that the entry came from the mouse
// position and not from the earlier selection.
TEST_F(BIFFPlayback, DoubleClickPlaysTheEntryUnderTheMouse) {
    TestBIFFDocument *doc = openSelected();
    ASSERT_TRUE(doc);
    // visualRect answers in viewport coordinates, which is why the clicks go to the viewport and
    // not to the table itself.
    const QRect row1 = doc->table()->visualRect(doc->model()->index(1, 3));
    ASSERT_TRUE(row1.isValid());
    QTest::mouseClick(doc->table()->viewport(), Qt::LeftButton, {}, row1.center());
    QTest::mouseDClick(doc->table()->viewport(), Qt::LeftButton, {}, row1.center());
    flushEvents();
    ASSERT_TRUE(doc->_renderer);
    EXPECT_TRUE(doc->_renderer->playing());
    EXPECT_EQ(doc->_lastSelectedRow, 1);
}

// The button and the space bar choose differently. The button looks only at whether a renderer
// exists, while the space bar compares the selected row with _lastSelectedRow.
TEST_F(BIFFPlayback, StartButtonWithoutRendererThenSpaceOnTheSameRowRestartsIt) {
    TestBIFFDocument *doc = openSelected();
    ASSERT_TRUE(doc);
    doc->table()->clearSelection();
    doc->startStopButton()->click();
    EXPECT_FALSE(doc->_renderer) << "nothing to play without a selection";

    doc->table()->selectOnly(0);
    doc->startStopButton()->click();
    ASSERT_TRUE(doc->_renderer);
    EXPECT_TRUE(doc->_renderer->playing());
    // Still -1 after the button's start. That is why the space bar further down takes row 0 for a
    // new entry and begins it again instead of pausing it.
    EXPECT_EQ(doc->_lastSelectedRow, -1) << "the button does not record the entry";
    ASSERT_TRUE(pump(latestOutput()));
    const ACMRenderer *first = doc->_renderer.get();
    EXPECT_GT(first->pct(), 0.0);

    // While a renderer exists the button pauses and plays it, whatever row is selected.
    doc->table()->selectOnly(1);
    doc->startStopButton()->click();
    EXPECT_EQ(doc->_renderer.get(), first);
    EXPECT_FALSE(first->playing());
    doc->startStopButton()->click();
    EXPECT_TRUE(first->playing());

    // Moves the old renderer on, so that 0.0 after the space bar can only mean a new start.
    ASSERT_TRUE(pump(latestOutput()));
    doc->table()->selectOnly(0);
    pressSpace(doc);
    ASSERT_TRUE(doc->_renderer);
    EXPECT_EQ(doc->_renderer->pct(), 0.0) << "a new renderer, from the beginning";
    EXPECT_TRUE(doc->_renderer->playing());
    EXPECT_EQ(doc->_lastSelectedRow, 0);
}

// Return records row 0 in _lastSelectedRow, so the space bar finds the selected row equal to it
// and toggles the same renderer. Selecting row 1 breaks the match and starts a new one.
TEST_F(BIFFPlayback, SpacePausesAndResumesTheEntryLastStartedByReturn) {
    TestBIFFDocument *doc = openSelected();
    ASSERT_TRUE(doc);
    pressKey(doc, Qt::Key_Return, "\r");
    ASSERT_TRUE(doc->_renderer);
    const ACMRenderer *started = doc->_renderer.get();
    ASSERT_TRUE(pump(latestOutput()));
    const double played = started->pct();

    pressSpace(doc);
    EXPECT_EQ(doc->_renderer.get(), started);
    EXPECT_FALSE(started->playing());
    // Pausing also stops the output itself, so nothing more is pulled from it and the position
    // holds until the resume.
    EXPECT_FALSE(latestOutput()->started());
    pressSpace(doc);
    EXPECT_EQ(doc->_renderer.get(), started);
    EXPECT_TRUE(started->playing());
    EXPECT_EQ(started->pct(), played) << "resumed where it paused";

    // A newly selected row starts anew from its beginning.
    ASSERT_TRUE(pump(latestOutput()));
    doc->table()->selectOnly(1);
    pressSpace(doc);
    ASSERT_TRUE(doc->_renderer);
    EXPECT_EQ(doc->_renderer->pct(), 0.0);
    EXPECT_TRUE(doc->_renderer->playing());
    EXPECT_EQ(doc->_lastSelectedRow, 1);
}

// Export depends on the selection alone: one row allows it, none or two do not, and nothing has to
// be playing.
TEST_F(BIFFPlayback, ExportNeedsExactlyOneSelectedRow) {
    TestBIFFDocument *doc = openSelected();
    ASSERT_TRUE(doc);
    QAction *item = doc->exportItem();
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    // The export gets a renderer of its own, so the volume and loop state set for listening do not
    // end up in the file.
    std::unique_ptr<ACMRenderer> exported = doc->copyRendererForAIFFExport();
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->amp(), 0.5) << "the renderer's default settings";
    EXPECT_FALSE(exported->loops());

    doc->table()->clearSelection();
    EXPECT_FALSE(doc->canExport());
    EXPECT_FALSE(item->isEnabled()) << "the item follows the selection";
    EXPECT_FALSE(doc->copyRendererForAIFFExport());

    // Adds row 1 to the selection instead of replacing row 0, which makes the two rows that must
    // switch the export off.
    doc->table()->selectOnly(0);
    doc->table()->selectionModel()->select(doc->model()->index(1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(doc->table()->selectedRowCount(), 2);
    EXPECT_FALSE(item->isEnabled());

    const ui::DocumentMenus &menus = doc->biffWindow()->menus();
    // With two rows selected only the export is off. The other commands do not depend on the
    // selection.
    for (QAction *other : {menus.openAction(), menus.closeAction(), menus.quitAction(),
                           menus.playPauseAction(), menus.rewindAction(), menus.loopAction()})
        EXPECT_TRUE(other->isEnabled()) << other->text().toStdString();
}

// The name is the archive's base name, then a hyphen and the entry's name. Without a selection the
// base name stands alone.
TEST_F(BIFFPlayback, ExportFileNamesCarryTheEntrysNameOrFileIndex) {
    TestBIFFDocument *doc = openLoaded(path);
    ASSERT_TRUE(doc);
    doc->table()->clearSelection();
    EXPECT_EQ(doc->AIFFFilename(), "Sounds.aiff");
    doc->table()->selectOnly(0);
    EXPECT_EQ(doc->AIFFFilename(), "Sounds-ABC01.aiff");
    // Row 2 is the entry without a name, so its file index takes the place: 17, not the row
    // number.
    doc->table()->selectOnly(2);
    EXPECT_EQ(doc->AIFFFilename(), "Sounds-17.aiff");
}

// The renderer goes during close() itself. The document object is still there to be read
// afterwards, because its deletion waits for the event loop.
TEST_F(BIFFPlayback, ClosingTheWindowReleasesTheRenderer) {
    TestBIFFDocument *doc = openSelected();
    ASSERT_TRUE(doc);
    pressKey(doc, Qt::Key_Return, "\r");
    ASSERT_TRUE(doc->_renderer);
    ASSERT_TRUE(latestOutput());
    doc->close();
    EXPECT_FALSE(doc->_renderer);
    ASSERT_TRUE(latestOutput()) << "the process keeps its output";
    EXPECT_FALSE(latestOutput()->started()) << "nothing sounds through it any more";
}

// The play rules stay (no renderer; the button does nothing; Return shows the pause images), and
// the window says why, as does an export of the entry.
TEST_F(BIFFPlayback, AnEntryThatCannotBeDecodedGivesNoRendererAndSaysWhy) {
    TestGame g;
    // NOISE keeps the single default byte, which no decoder accepts, while TUNE holds a real
    // stream for the recovery at the end.
    const std::string archive = g.addArchive(
        "Broken.bif", {{0, "NOISE", std::nullopt}, {1, "TUNE", std::nullopt, acmBytes()}});
    g.writeIndex();
    TestBIFFDocument *doc = openLoaded(archive);
    ASSERT_TRUE(doc);
    // Copies of one image share a cache key, so comparing keys tells whether the button still
    // shows the same picture.
    const qint64 playImage = doc->startStopButton()->image().cacheKey();
    ASSERT_TRUE(doc->stateText());
    EXPECT_TRUE(doc->stateText()->isHidden());
    const QString why = "NOISE cannot be played. Not an ACM stream or an Ogg Vorbis file.";

    doc->startStopButton()->click();
    EXPECT_FALSE(doc->_renderer);
    EXPECT_EQ(doc->startStopButton()->image().cacheKey(), playImage) << "the button does nothing";
    EXPECT_EQ(doc->stateText()->text(), why);
    EXPECT_FALSE(doc->stateText()->isHidden());

    pressKey(doc, Qt::Key_Return, "\r");
    EXPECT_FALSE(doc->_renderer);
    EXPECT_EQ(doc->startStopButton()->image().cacheKey(),
              TransportPanel::buttonImages().pause.cacheKey())
        << "Return still runs the base start/stop";
    EXPECT_EQ(doc->stateText()->text(), why);

    const std::string output = (g.dir().path() / "Broken-NOISE.aiff").string();
    // Stands in for the file dialog's answer, accepted with one path, so the export runs without a
    // dialog on screen.
    doc->biffWindow()->finishExport({true, {QString::fromStdString(output)}});
    flushEvents();
    const std::vector<QMessageBox *> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->text(), "The file “Broken-NOISE.aiff” could not be written.");
    EXPECT_EQ(boxes[0]->informativeText(), why);
    // The failed export must leave no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(output));
    boxes[0]->close();

    // A sound that plays clears the text.
    doc->table()->selectOnly(1);
    pressKey(doc, Qt::Key_Return, "\r");
    ASSERT_TRUE(doc->_renderer);
    EXPECT_TRUE(doc->stateText()->isHidden());
}

// Starting the second document pauses the first and marks it suspended. Pausing the second then
// lets the first go on without a key press of its own.
TEST_F(BIFFPlayback, StartingOneArchivePausesAnotherAndStoppingItResumesThatOne) {
    const std::string other = game.addArchive("Other.bif", {{0, "OTHER1", "x", acmBytes()}});
    // The index is written again so that it names the new archive too, before either document is
    // opened.
    game.writeIndex();
    TestBIFFDocument *first = openSelected();
    TestBIFFDocument *second = openLoaded(other);
    ASSERT_TRUE(first && second);

    pressKey(first, Qt::Key_Return, "\r");
    ASSERT_TRUE(first->_renderer && first->_renderer->playing());
    pressKey(second, Qt::Key_Return, "\r");
    ASSERT_TRUE(second->_renderer && second->_renderer->playing());
    EXPECT_FALSE(first->_renderer->playing());
    EXPECT_TRUE(first->isSuspended());

    pressSpace(second);
    EXPECT_FALSE(second->_renderer->playing());
    EXPECT_TRUE(first->_renderer->playing());
}

// focusWidget() on a window gives the child that has the focus or would get it on activation, so
// the check does not need the window to be active.
TEST_F(BIFFPlayback, TheTableHasTheFocusWhenTheWindowOpens) {
    TestBIFFDocument *doc = openSelected();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->window()->focusWidget(), doc->table()) << "Return plays without a click first";
}
