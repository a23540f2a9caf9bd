#pragma once

// The archive browser's tests: generated game folders, the document with its state open and its
// window's controls at hand, and a fixture that opens archives through the document controller
// with outputs pulled by hand and loaders the tests can hold.

#include "inputs/archive_catalog.h"
#include "tests/support/archive_builder.h"
#include "tests/support/qt/events.h"
#include "tests/support/qt/message_boxes.h"
#include "tests/support/qt/tracked_outputs.h"
#include "tests/support/temp_dir.h"
#include "ui/biff_document.h"
#include "ui/biff_document_window.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BIFFTableModel;
class BIFFTableView;
class ImageButton;
class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;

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

class TestBIFFDocument : public BIFFDocument {
public:
    using ACMDocumentCommon::_renderer;
    using BIFFDocument::_catalog;
    using BIFFDocument::_lastSelectedRow;

    BIFFDocumentWindow *biffWindow() const { return static_cast<BIFFDocumentWindow *>(window()); }
    // The window's controls, by their names in its layout.
    BIFFTableView *table() const;
    const BIFFTableModel *model() const;
    QLineEdit *search() const;
    QPlainTextEdit *text() const;
    QProgressBar *loadProgress() const;
    QLabel *stateText() const;
    ImageButton *startStopButton() const;
    QAbstractButton *loopButton() const;

    // The cell of a row by column; empty for no value.
    QString cell(int row, int column) const;
    // A column's cells of every row.
    QStringList column(int column) const;
    int rows() const;
    QAction *exportItem() const;
};

// While it lives, every loader that starts holds before each parse until the test lets that
// parse go (or lets them all go, as it does when it goes).
class HeldLoader {
public:
    using Step = inputs::ArchiveCatalog::LoadStep;
    HeldLoader();
    ~HeldLoader();
    HeldLoader(const HeldLoader &) = delete;
    HeldLoader &operator=(const HeldLoader &) = delete;

    void release(Step step);

private:
    struct Gates;
    std::shared_ptr<Gates> _gates; // shared with the loaders, which may outlive this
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
    // Waits until the window shows the loader's report that this much is parsed.
    static void waitForReport(TestBIFFDocument *doc, double progress);
    // Presses and releases the space bar in the document's window.
    static void pressSpace(TestBIFFDocument *doc);
    // Sends a key press with that text to the table.
    static void pressKey(TestBIFFDocument *doc, Qt::Key key, const QString &text,
                         bool autoRepeat = false);

    TestGame game;
};

} // namespace bifftest
