#pragma once

// The archive browser's tests: generated game folders, the document with its state open and its
// window's controls at hand, and a fixture that opens archives through the document controller
// with outputs pulled by hand and loaders the tests can hold.

#include "archives/parse_progress.h"
#include "tests/support/archive_builder.h"
#include "tests/support/qt/events.h"
#include "tests/support/qt/message_boxes.h"
#include "tests/support/qt/tracked_outputs.h"
#include "tests/support/temp_dir.h"
#include "ui/biff_document.h"
#include "ui/biff_document_window.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ImageButton;
class QAbstractButton;
class QAction;
class QMessageBox;

namespace bifftest {

using support::flushDeletions;
using support::flushEvents;
using support::latestOutput;
using support::messageBoxes;

// The strings as a table column shows them.
QStringList texts(std::initializer_list<const char *> items);

// An ACM stream of frames stereo frames.
std::vector<uint8_t> acmBytes(uint32_t frames = 8192);

struct Sound {
    uint32_t file = 0;                  // the file index in the archive's locators
    std::optional<std::string> name;    // none: the KEY index does not name the entry
    std::optional<std::string> text;    // none: no string-table entry for the name
    std::vector<uint8_t> bytes = {'S'}; // not a sound unless made one
};

// A game folder: "chitin.key" naming the archives' entries, the archives, "dialog.tlk".
class TestGame {
public:
    // The archive at root/name, listed for the KEY beside it; returns its path.
    std::string addArchive(const std::string &name, const std::vector<Sound> &sounds);
    // The KEY index and the string table, each only when asked for.
    void writeIndex(bool key = true, bool tlk = true);
    const support::TempDir &dir() const { return _dir; }

private:
    support::TempDir _dir;
    std::vector<support::KeyArchive> _archives;
    std::vector<support::KeyResource> _resources;
    std::vector<support::TlkEntry> _texts;
};

// Parses held until the test lets them go: shared by the loaders started while a HeldLoader lives.
class ParseHold {
public:
    // On a loader's thread: returns once the reader's parse may go.
    void waitFor(const ParseProgress &reader);
    void release(const ParseProgress &reader);
    void releaseAll();

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::set<const ParseProgress *> _released;
    bool _all = false;
};

// A document's loader as the test sees it: held before each parse while a HeldLoader lives, and
// telling when it has ended.
class LoaderGate {
public:
    explicit LoaderGate(std::shared_ptr<ParseHold> hold) : _hold(std::move(hold)) {}
    // Before each parse, and with none at the end, on the loader's thread.
    void step(const ParseProgress *reader);
    // Waits, with the patience, until the loader has ended; false if it did not.
    bool waitForEnd();
    // The steps it has taken.
    int steps() const { return _steps; }

private:
    const std::shared_ptr<ParseHold> _hold; // none: nothing is held
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _ended = false;
    std::atomic<int> _steps{0};
};

class TestBIFFDocument : public BIFFDocument {
public:
    explicit TestBIFFDocument(std::shared_ptr<LoaderGate> gate);

    using ACMDocumentCommon::_renderer;
    using BIFFDocument::_data;
    using BIFFDocument::_indices;
    using BIFFDocument::_key;
    using BIFFDocument::_tlk;

    BIFFDocumentWindow *biffWindow() const { return static_cast<BIFFDocumentWindow *>(window()); }
    BIFFTableView *table() const { return biffWindow()->table(); }
    ImageButton *startStopButton() const;
    QAbstractButton *loopButton() const;

    // The cell of a row by column; empty for no value.
    QString cell(int row, int column) const;
    // A column's cells of every row.
    QStringList column(int column) const;
    int rows() const;
    QAction *exportItem() const;

    const std::shared_ptr<LoaderGate> gate;
};

// While it lives, every loader that starts holds before each parse until the test lets that
// reader's parse go (or lets them all go, as it does when it goes).
class HeldLoader {
public:
    HeldLoader();
    ~HeldLoader();
    HeldLoader(const HeldLoader &) = delete;
    HeldLoader &operator=(const HeldLoader &) = delete;

    void release(const ParseProgress &reader);
};

class BIFFTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the archive; its window has been painted, so its loader runs.
    TestBIFFDocument *open(const std::string &path);
    // Opens the archive and waits for its loader's reports.
    TestBIFFDocument *openLoaded(const std::string &path);
    // Waits until the document's loader has ended, then delivers its reports.
    static void waitForLoader(TestBIFFDocument *doc);
    // Delivers the reports of a parse the test let go: once it has ended.
    static void waitForParse(const ParseProgress &reader, std::shared_future<void> parsed);
    // Ready once the reader's parse has ended; asked before the parse starts.
    static std::shared_future<void> whenParsed(ParseProgress &reader);
    // Presses and releases the space bar in the document's window.
    static void pressSpace(TestBIFFDocument *doc);
    // Sends a key press with that text to the table.
    static void pressKey(TestBIFFDocument *doc, Qt::Key key, const QString &text,
                         bool autoRepeat = false);

    TestGame game;
};

} // namespace bifftest
