/*
 * Builds the window and documents that the interface tests drive, and resets shared state around
 * each test. SetUp puts in a memory-backed settings store and ties type names to document classes.
 * The reading classes turn a path or bytes into an ACMRenderer and pass it through adopt to
 * setRenderer; the refusing one returns a failure instead. Tests then find controls by object name
 * in the window and advance playback with pump.
 */
#include "tests/ui/gui_fixture.h"

#include "bundle/resources.h"
#include "settings/user_settings.h"
#include "tests/support/acm_writer.h"
#include "tests/support/patience.h"
#include "ui/acm_progress_slider.h"
#include "ui/double_slider.h"
#include "ui/image_button.h"

#include "ui_TestDocument.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace uitest {

void closeEverything() {
    // Deleting one dialog can delete another that it owns; the QPointer then reads null, and
    // deleting null does nothing.
    QList<QPointer<QDialog>> dialogs;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(widget)) dialogs.append(dialog);
    for (const QPointer<QDialog> &dialog : dialogs) delete dialog.data();
    ui::DocumentController::shared().closeAllDocuments();
    flushDeletions();
}

void activate(QWidget *window) {
    window->activateWindow();
    // A timeout is recorded as a non-fatal failure, so the events are still flushed and the test
    // goes on.
    if (!QTest::qWaitForWindowActive(window, support::kPatienceMs))
        ADD_FAILURE() << "window did not become active";
    flushEvents();
}

std::string writeACM(const support::TempDir &dir, const std::string &name, uint32_t frames,
                     uint32_t rate, uint32_t channels) {
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    // The index counts samples, not frames: values climb by 16 from -16000 to 1999 * 16 - 16000 =
    // 15984, within int16_t, then start over. With two channels that is every 1000 frames.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<int>(i % 2000) * 16 - 16000);
    // A mono stream keeps one channel only behind a WAVC header.
    return dir.write(name, support::encodeLosslessACM(samples, channels, rate, channels == 1));
}

TestWindow::TestWindow(ACMDocumentCommon &document)
    : PlayerWindow(document), _form(std::make_unique<Ui::TestDocument>()) {
    // setupUi must come first, since it creates the transport widget handed to setContent.
    auto *content = new QWidget;
    _form->setupUi(content);
    setContent(content, _form->transport);
}

// Defined here because the unique_ptr can destroy Ui::TestDocument only where that type is
// complete.
TestWindow::~TestWindow() = default;

QLineEdit *TestWindow::noteField() const {
    return _form->noteField;
}

void TestPlayer::pump(uint32_t frames) {
    // The latest output is not looked up through this document, so nothing is pulled unless its
    // own renderer plays; events are flushed either way.
    if (_renderer && _renderer->playing()) latestOutput()->pull(frames);
    flushEvents();
}

ImageButton *TestPlayer::startStopButton() const {
    return window()->findChild<ImageButton *>("startStopButton");
}

QAbstractButton *TestPlayer::loopButton() const {
    return window()->findChild<QAbstractButton *>("loopButton");
}

QAbstractButton *TestPlayer::timeButton() const {
    return window()->findChild<QAbstractButton *>("timeButton");
}

DoubleSlider *TestPlayer::ampSlider() const {
    return window()->findChild<DoubleSlider *>("ampSlider");
}

ACMProgressSlider *TestPlayer::progress() const {
    return window()->findChild<ACMProgressSlider *>("progress");
}

base::Status TestPlayer::adopt(ACMRenderer::Made renderer) {
    // A failure goes back before setRenderer is reached, so the current renderer stays.
    if (!renderer) return renderer.failure();
    setRenderer(std::move(renderer).value());
    return {};
}

base::Status TestDocument::read(const QString &path, const QString &) {
    return adopt(ACMRenderer::initWithPlaylist({path.toStdString()}));
}

base::Status ArchiveLikeDocument::readData(const base::Bytes &data, const QString &) {
    return adopt(ACMRenderer::initWithData(data));
}

base::Status RefusingDocument::read(const QString &path, const QString &) {
    QFile file(path);
    // A file that is empty or cannot be opened also ends in the empty reason below.
    if (file.open(QIODevice::ReadOnly) && file.read(1) == "E")
        return base::Failure("refused on purpose, as asked");
    return base::Failure("");
}

void UiTest::SetUp() {
    // A new store for each test keeps settings written by one from reaching the next.
    settings::UserSettings::shared().setStore(std::make_shared<settings::MemorySettingsStore>());
    ASSERT_TRUE(settings::UserSettings::shared().registerDefaultsFromFile(
        bundle::resourcePath("defaults", "plist")));
    ui::DocumentController &controller = ui::DocumentController::shared();
    controller.registerDocumentClass("__ACM__", [] { return std::make_unique<TestDocument>(); });
    controller.registerDocumentClass("__MUS__", [] { return std::make_unique<TestDocument>(); });
    controller.registerDocumentClass("__BIFF__",
                                     [] { return std::make_unique<ArchiveLikeDocument>(); });
    controller.registerDocumentClass("__WAV__",
                                     [] { return std::make_unique<RefusingDocument>(); });
}

void UiTest::TearDown() {
    closeEverything();
}

} // namespace uitest
