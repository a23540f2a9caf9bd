// Exporting several rows into a folder at once, on the export's thread: the files it writes, a
// cancel that the test makes while the export is held before a sound, and sounds that cannot be
// written.
#include "tests/game/game_fixture.h"

#include "playback/sound_file.h"
#include "tests/support/patience.h"
#include "tests/support/qt/answering_dialogs.h"
#include "tests/support/temp_dir.h"
#include "ui/biff_table_view.h"
#include "ui/game_export.h"
#include "ui/game_table_model.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

using namespace gametest;

namespace {

// While it lives, every export holds before each item until the test lets that item go.
class HeldExport {
public:
    // The hook holds its own shared reference to the gates, so an export thread still inside it
    // can finish after this object is gone. Each call records its item, wakes the test, then
    // blocks the export's thread.
    HeldExport() : _gates(std::make_shared<Gates>()) {
        GameExport::setBeforeItem([gates = _gates](size_t item) {
            std::unique_lock lock(gates->mutex);
            gates->reached.insert(item);
            gates->changed.notify_all();
            // The predicate is checked before the first sleep and after each wake, so an item
            // released before the export reached it passes straight through.
            gates->changed.wait(lock, [&] { return gates->all || gates->released.count(item); });
        });
    }
    // The hook is cleared first so that later items no longer stop, then the flag frees a thread
    // that is already waiting. Without the flag that thread would sleep for good, and so would a
    // document that waits for its export.
    ~HeldExport() {
        GameExport::setBeforeItem({});
        std::lock_guard lock(_gates->mutex);
        _gates->all = true;
        _gates->changed.notify_all();
    }
    HeldExport(const HeldExport &) = delete;
    HeldExport &operator=(const HeldExport &) = delete;

    // Returns at once if the item was reached earlier, and false when patience runs out, so that a
    // stuck export fails the test instead of hanging it.
    bool waitUntilReached(size_t item) {
        std::unique_lock lock(_gates->mutex);
        return _gates->changed.wait_for(lock, support::kPatience,
                                        [&] { return _gates->reached.count(item) > 0; });
    }
    void release(size_t item) {
        std::lock_guard lock(_gates->mutex);
        _gates->released.insert(item);
        _gates->changed.notify_all();
    }

private:
    // The mutex guards both sets and the flag. One condition variable serves the test and the
    // export's thread, which wait for different things, hence notify_all everywhere.
    struct Gates {
        std::mutex mutex;
        std::condition_variable changed;
        std::set<size_t> reached, released;
        bool all = false;
    };
    std::shared_ptr<Gates> _gates;
};

// A sorted set, because directory iteration has no fixed order. Subfolders are not entered.
std::set<std::string> filesIn(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The level of a written sound file, read back, when all its samples share it.
std::optional<int16_t> levelOf(const std::filesystem::path &path) {
    // The total counts frames, so the buffer needs one sample per channel for each: 4096 stereo
    // frames take 8192. A file that does not open, is empty, reads short or has one differing
    // sample gives nullopt, which equals no expected level.
    base::Result<std::unique_ptr<SoundSource>> read = playback::openSoundFile(path.string());
    if (!read) return std::nullopt;
    SoundSource &source = *read.value();
    std::vector<int16_t> samples(source.PCMTotal() * source.channels());
    if (samples.empty() ||
        source.readFrames(samples.data(), source.PCMTotal()) != source.PCMTotal())
        return std::nullopt;
    for (int16_t sample : samples)
        if (sample != samples.front()) return std::nullopt;
    return samples.front();
}

class GameExportTest : public GameTest {
protected:
    // Selects the rows of the sounds named so.
    static void selectRows(TestGameDocument *doc, std::initializer_list<int> rows) {
        QItemSelectionModel *selection = doc->table()->selectionModel();
        // Each row below is added to the selection, so the rows selected before must go first.
        selection->clearSelection();
        for (int row : rows)
            selection->select(doc->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        flushEvents();
    }
    // Answers the folder dialog with the folder and runs Export Selected ▸ format.
    // The format by its name: "AIFF", "WAV", "FLAC" or "ACM".
    void exportTo(TestGameDocument *doc, const std::string &folder, const std::string &format) {
        // The answer is queued before the trigger, since triggering runs the connected slots and
        // the dialog may ask at once. "WAV" triggers the item "exportSelectedWAV".
        dialogs.openAnswers.push_back({true, {QString::fromStdString(folder)}});
        doc->item(("exportSelected" + format).c_str())->trigger();
    }
    // The game with its first three rows selected, exported as WAV while held before the first.
    TestGameDocument *openExporting(HeldExport &held) {
        // On success the export's thread stands before item 0 with nothing written yet. The
        // parameter makes the caller create the hold first; without it the export could be over
        // before the test acts.
        TestGameDocument *doc = openLoaded(game.root().string());
        if (!doc) return nullptr;
        selectRows(doc, {0, 1, 2});
        exportTo(doc, out.path().string(), "WAV");
        EXPECT_TRUE(held.waitUntilReached(0));
        flushEvents();
        return doc;
    }
    static void waitUntilFinished(TestGameDocument *doc) {
        // The spy records only what is emitted after it is made, so call this right after starting
        // or releasing an export, with no events handled in between. A failed assertion leaves
        // only this helper, and the test goes on.
        QSignalSpy finished(doc, &GameDocument::exportFinished);
        ASSERT_TRUE(finished.wait(support::kPatienceMs)) << "the export did not end";
    }

    support::AnsweringDialogs dialogs;
    support::TempDir out;
};

} // namespace

TEST_F(GameExportTest, TheSelectedSoundsAreWrittenIntoTheChosenFolderInTheChosenFormat) {
    TestGameDocument *doc = openLoaded(game.root().string());
    ASSERT_TRUE(doc);
    // Rows are in name order: BYE, CAFE, HELLO, OUCH, THEME.
    selectRows(doc, {0, 2, 4}); // BYE, HELLO, THEME
    EXPECT_TRUE(doc->item("exportSelectedWAV")->isEnabled());
    exportTo(doc, out.path().string(), "WAV");
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_TRUE(dialogs.openRequests[0].folder);
    waitUntilFinished(doc);

    EXPECT_EQ(filesIn(out.path().string()),
              (std::set<std::string>{"BYE.wav", "HELLO.wav", "THEME.wav"}));
    // -10000 from the override file; the archived sound of the same name would give 8000.
    EXPECT_EQ(levelOf(out.path() / "BYE.wav"), kLevels.at("BYE")) << "the override's";
    EXPECT_EQ(levelOf(out.path() / "HELLO.wav"), kLevels.at("HELLO"));
    EXPECT_EQ(levelOf(out.path() / "THEME.wav"), kLevels.at("THEMEA")) << "the playlist's part";
    EXPECT_FALSE(doc->control<QProgressBar>("exportProgress")->isVisible());
    EXPECT_TRUE(messageBoxes().empty());

    // Each format by its own extension, a file of that name replaced.
    selectRows(doc, {2});
    // Only HELLO is selected now, so each round adds a single file beside the three WAV files.
    for (const char *format : {"AIFF", "FLAC", "ACM"}) {
        exportTo(doc, out.path().string(), format);
        waitUntilFinished(doc);
    }
    EXPECT_EQ(filesIn(out.path().string()),
              (std::set<std::string>{"BYE.wav", "HELLO.wav", "THEME.wav", "HELLO.aiff",
                                     "HELLO.flac", "HELLO.acm"}));
    EXPECT_EQ(levelOf(out.path() / "HELLO.flac"), kLevels.at("HELLO"));
}

TEST_F(GameExportTest, ACancelStopsBeforeTheNextSoundAndLeavesNoPartialFile) {
    // Destroyed when the test body ends, before the fixture closes its documents, so an assertion
    // that returns early cannot leave the export's thread held while a document goes.
    HeldExport held;
    TestGameDocument *doc = openExporting(held);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->control<QProgressBar>("exportProgress")->isVisible());
    EXPECT_EQ(doc->control<QProgressBar>("exportProgress")->maximum(), 3);
    EXPECT_FALSE(doc->item("exportSelectedWAV")->isEnabled()) << "one export at a time";

    held.release(0);
    // Reaching item 1 means that item 0, BYE, is finished. The cancel is made while the thread
    // stands there; releasing first would let CAFE be written before the click.
    ASSERT_TRUE(held.waitUntilReached(1));
    doc->control<QPushButton>("cancelExport")->click();
    held.release(1);
    waitUntilFinished(doc);

    EXPECT_EQ(filesIn(out.path().string()), (std::set<std::string>{"BYE.wav"}));
    EXPECT_TRUE(doc->folderExport()->cancelled());
    // Three rows were selected, but only BYE counts as done.
    EXPECT_EQ(doc->folderExport()->done(), 1u);
    EXPECT_FALSE(doc->control<QProgressBar>("exportProgress")->isVisible());
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_TRUE(doc->item("exportSelectedWAV")->isEnabled());
}

TEST_F(GameExportTest, ClosingTheWindowCancelsTheExport) {
    HeldExport held;
    TestGameDocument *doc = openExporting(held);
    ASSERT_TRUE(doc);
    doc->window()->close();
    // The release follows the close, so that the export goes on only once the window is closed,
    // and precedes the flush, which would otherwise wait for a thread that is still held.
    held.release(0);
    support::flushDeletions(); // the document waits for its export as it goes
    EXPECT_TRUE(ui::DocumentController::shared().documents().empty());
    EXPECT_TRUE(filesIn(out.path().string()).empty());
}

TEST_F(GameExportTest, SoundsThatCannotBeWrittenAreToldTogetherAndTheOthersAreWritten) {
    // The fixture has already written the index, so CAFE still gets a row although its archive is
    // gone before the game opens.
    std::filesystem::remove(game.path("cd1/data/voices.bif"));
    TestGameDocument *doc = openLoaded(game.root().string());
    ASSERT_TRUE(doc);
    selectRows(doc, {1, 2}); // CAFE, whose archive is missing, and HELLO
    exportTo(doc, out.path().string(), "AIFF");
    waitUntilFinished(doc);
    EXPECT_EQ(filesIn(out.path().string()), (std::set<std::string>{"HELLO.aiff"}));
    ASSERT_EQ(messageBoxes().size(), 1u);
    QMessageBox *box = messageBoxes().front();
    // One failure out of the two selected rows, gathered in a single box whose details start with
    // the failed sound's name.
    EXPECT_EQ(box->text(), QStringLiteral("1 of 2 sounds could not be exported."));
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("CAFE: ")))
        << qPrintable(box->informativeText());
    box->close();
}
