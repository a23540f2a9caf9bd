#pragma once

// Shared pieces of the interface tests: audio outputs pulled by hand, ACM files, test document
// classes whose window is built on the layout tests/ui/TestDocument.ui, and a fixture that
// registers them.

#include "tests/support/qt/events.h"
#include "tests/support/qt/message_boxes.h"
#include "tests/support/qt/tracked_outputs.h"
#include "tests/support/temp_dir.h"
#include "ui/acm_document_common.h"
#include "ui/document_controller.h"
#include "ui/player_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

class ACMProgressSlider;
class DoubleSlider;
class ImageButton;
class QAbstractButton;
class QLineEdit;

namespace Ui {
class TestDocument;
}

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

// The window of the test documents: a text field above the transport panel.
class TestWindow : public PlayerWindow {
public:
    explicit TestWindow(ACMDocumentCommon &document);
    ~TestWindow() override;
    QLineEdit *noteField() const;

private:
    std::unique_ptr<Ui::TestDocument> _form;
};

// A player document with its state open to the tests, and its window's controls at hand.
class TestPlayer : public ACMDocumentCommon {
public:
    // Pulls one buffer of the process's output when this document plays, then delivers the
    // reports.
    void pump(uint32_t frames = 1024);

    TestWindow *testWindow() const { return static_cast<TestWindow *>(window()); }
    QLineEdit *noteField() const { return testWindow()->noteField(); }
    ImageButton *startStopButton() const;
    QAbstractButton *loopButton() const;
    QAbstractButton *timeButton() const;
    DoubleSlider *ampSlider() const;
    ACMProgressSlider *progress() const;

    using ACMDocumentCommon::_closing;
    using ACMDocumentCommon::_renderer;
    using ACMDocumentCommon::_showTimeLeft;
    using ACMDocumentCommon::_updateTimeDisplay;
    using ACMDocumentCommon::setRenderer;

    bool allowExport = true; // what canExport says when a renderer exists
    bool canExport() const override { return allowExport && ACMDocumentCommon::canExport(); }
    using ACMDocumentCommon::noteCanExportChanged;

protected:
    ACMWindow *createWindow() override { return new TestWindow(*this); }
    base::Status adopt(ACMRenderer::Made renderer);
};

// Reads by path: a one-entry playlist. Documents of another class (here by Qt's meta-object) do
// not pause each other.
class TestDocument : public TestPlayer {
    Q_OBJECT

public:
    base::Status read(const QString &path, const QString &type) override;
};

// Another class, reading from bytes like the archive browser does.
class ArchiveLikeDocument : public TestPlayer {
    Q_OBJECT

public:
    base::Status readData(const base::Bytes &data, const QString &type) override;
};

// Refuses every file: with a reason of its own when the file begins with "E", else with an empty
// one.
class RefusingDocument : public TestPlayer {
public:
    base::Status read(const QString &path, const QString &type) override;
};

// Registers TestDocument for "__ACM__" and "__MUS__", ArchiveLikeDocument for "__BIFF__" and
// RefusingDocument for "__WAV__"; closes everything after each test.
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
