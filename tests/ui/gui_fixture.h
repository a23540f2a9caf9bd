#pragma once

// Shared pieces of the interface tests: audio outputs pulled by hand, ACM files, test document
// classes on the layout tests/ui/TestDocument.ui, and a fixture that registers them.

#include "tests/support/qt/events.h"
#include "tests/support/qt/message_boxes.h"
#include "tests/support/qt/tracked_outputs.h"
#include "tests/support/temp_dir.h"
#include "ui/acm_document_common.h"
#include "ui/document_controller.h"

#include <gtest/gtest.h>

#include <QList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QMessageBox;

namespace uitest {

using support::flushDeletions;
using support::flushEvents;
using support::latestOutput;

// Closes every document and dialog and deletes them.
void closeEverything();
// Makes the window the active one and delivers the activation.
void activate(QWidget *window);
using support::messageBoxes;

// A lossless ACM file of `frames` frames of a ramp; returns its path.
std::string writeACM(const support::TempDir &dir, const std::string &name, uint32_t frames,
                     uint32_t rate = 22050, uint32_t channels = 2);

// A player document with its fields open to the tests.
class TestPlayer : public ACMDocumentCommon {
public:
    QString windowNibName() const override { return QStringLiteral("TestDocument"); }
    bool validateMenuItem(QAction *item) override;

    // Pulls one buffer of the process's output when this document plays, then delivers the
    // reports.
    void pump(uint32_t frames = 1024);
    QLineEdit *noteField() const;

    using ACMDocumentCommon::_ampSlider;
    using ACMDocumentCommon::_closing;
    using ACMDocumentCommon::_docWindow;
    using ACMDocumentCommon::_loopButton;
    using ACMDocumentCommon::_progress;
    using ACMDocumentCommon::_renderer;
    using ACMDocumentCommon::_showTimeLeft;
    using ACMDocumentCommon::_startStopButton;
    using ACMDocumentCommon::_timeButton;
    using ACMDocumentCommon::_updateTimeDisplay;

    bool allowExport = true; // what validateMenuItem says of Export AIFF…

protected:
    bool adopt(std::unique_ptr<ACMRenderer> renderer);
};

// Reads by path: a one-entry playlist.
class TestDocument : public TestPlayer {
public:
    bool read(const QString &path, const QString &type, std::optional<ui::Error> *error) override;
};

// Another class, reading from bytes like the archive browser does.
class ArchiveLikeDocument : public TestPlayer {
public:
    bool readData(const base::Bytes &data, const QString &type,
                  std::optional<ui::Error> *error) override;
};

// A document without transport and without windowDidReceiveSpace.
class PlainDocument : public ui::Document {
public:
    bool read(const QString &, const QString &, std::optional<ui::Error> *) override {
        return true;
    }
    QString windowNibName() const override { return QStringLiteral("TestDocument"); }
    void windowDidBecomeMain(ACMWindow *) override { ++becameMain; }
    void windowWillClose(ACMWindow *) override { ++willClose; }
    QLineEdit *noteField() const;

    int becameMain = 0;
    int willClose = 0;
};

// Refuses every file: with an error when the file begins with "E", else without one.
class RefusingDocument : public ui::Document {
public:
    bool read(const QString &path, const QString &type, std::optional<ui::Error> *error) override;
    QString windowNibName() const override { return QStringLiteral("TestDocument"); }
};

// Registers TestDocument for "__ACM__", ArchiveLikeDocument for "__BIFF__", PlainDocument for
// "__MUS__" and RefusingDocument for "__WAV__"; closes everything after each test.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    template <class D> D *open(const std::string &path) {
        ui::Document *document =
            ui::DocumentController::shared().openFile(QString::fromStdString(path));
        flushEvents();
        auto *typed = dynamic_cast<D *>(document);
        EXPECT_TRUE(typed) << "no document of the expected class for " << path;
        return typed;
    }

    support::TempDir dir;
};

} // namespace uitest
