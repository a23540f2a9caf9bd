#pragma once

// The game window's tests: a game folder made here, the document with its state open and its
// window's controls at hand, and a fixture that opens games through the document controller with
// outputs pulled by hand.
//
// The game: data/sounds.bif holds HELLO ("Hello there."), BYE ("Farewell, friend.") and OUCH (no
// text), cd1/data/voices.bif holds CAFE ("Café au lait"); override/BYE.wav hides the archived BYE;
// music/THEME.mus is a playlist of music/THEME/THEMEA.acm. Every sound is a constant level of its
// own (kLevels), so that what the output plays says which sound it is.

#include "tests/support/game_dir.h"
#include "tests/support/qt/events.h"
#include "tests/support/qt/message_boxes.h"
#include "tests/support/qt/tracked_outputs.h"
#include "ui/game_document.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BIFFTableView;
class GameTableModel;
class QAction;

namespace gametest {

using support::flushEvents;
using support::latestOutput;
using support::messageBoxes;

// The level of every sound by name; "BYE" is the override's, "BYE archived" the archive's.
extern const std::map<std::string, int16_t> kLevels;
// An ACM stream of frames stereo frames at one level.
std::vector<uint8_t> levelACM(int16_t level, uint32_t frames = 4096);
// A 16-bit WAV file of frames stereo frames at one level; returns its path.
std::string writeLevelWAV(const std::string &path, int16_t level, uint32_t frames = 4096);

class TestGameDocument : public GameDocument {
public:
    using ACMDocumentCommon::_renderer;
    using GameDocument::_catalog;

    // The window's controls and menu items, by their names.
    BIFFTableView *table() const;
    const GameTableModel *model() const;
    template <class T> T *control(const char *name) const { return window()->findChild<T *>(name); }
    QAction *item(const char *name) const { return control<QAction>(name); }
    // The cell of a row by column; a column's cells of every row.
    QString cell(int row, int column) const;
    QStringList column(int column) const;
    // Selects the row of the sound named so, alone.
    void select(const std::string &name);

    // Sounds are fetched on the catalog's workers; while holdFetches, the fetches wait here, in
    // the order asked for, until the test lets one arrive.
    bool holdFetches = false;
    using GameDocument::Fetched;
    size_t heldFetches() const { return _held.size(); }
    // The k-th held fetch arrives with the sound's bytes.
    void releaseFetch(size_t k);
    // The k-th held fetch, for the test to finish.
    Fetched takeFetch(size_t k) { return std::move(_held.at(k).second); }
    // Waits until every fetch let go has arrived, and delivers it.
    void waitForFetches();

protected:
    void fetch(size_t i, Fetched done) override;

private:
    struct Counter {
        std::mutex mutex;
        std::condition_variable arrived;
        size_t outstanding = 0;
    };
    std::shared_ptr<Counter> _counter = std::make_shared<Counter>();
    std::vector<std::pair<size_t, Fetched>> _held;
};

// A key typed in the table: Return pressed, or the space bar pressed and released; a sound it
// fetches, unless held, has arrived.
void typeInTable(TestGameDocument *doc, Qt::Key key);
// Pulls a buffer from the process's output; the level it plays at its end, none when none plays.
std::optional<int> levelPlayed();

// The game above, in a folder of its own; the documents go after each test.
class GameTest : public ::testing::Test {
protected:
    GameTest();
    ~GameTest() override;

    // Opens the game at path (the folder or its KEY) and waits until its loader has reported
    // everything, at full volume.
    TestGameDocument *openLoaded(const std::string &path);

    support::GameDir game;
    std::string keyPath;
};

} // namespace gametest
