#include "tests/ui/gui_fixture.h"

#include "bundle/resources.h"
#include "settings/user_settings.h"
#include "tests/support/acm_writer.h"
#include "tests/support/patience.h"
#include "ui/layout_registry.h"

#include "ui_TestDocument.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <algorithm>

namespace uitest {
namespace {

const ui::LayoutRegistration kTestLayout("TestDocument", ui::uicLayout<Ui::TestDocument>());

} // namespace

void closeEverything() {
    QList<QPointer<QDialog>> dialogs;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(widget)) dialogs.append(dialog);
    for (const QPointer<QDialog> &dialog : dialogs) delete dialog.data();
    ui::DocumentController::shared().closeAllDocuments();
    flushDeletions();
}

void activate(QWidget *window) {
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, support::kPatienceMs))
        ADD_FAILURE() << "window did not become active";
    flushEvents();
}

std::string writeACM(const support::TempDir &dir, const std::string &name, uint32_t frames,
                     uint32_t rate, uint32_t channels) {
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<int>(i % 2000) * 16 - 16000);
    // A mono stream keeps one channel only behind a WAVC header.
    return dir.write(name, support::encodeLosslessACM(samples, channels, rate, channels == 1));
}

bool TestPlayer::validateMenuItem(QAction *item) {
    if (ui::commandOf(item) == ui::MenuCommand::ExportAIFF) return allowExport;
    return true;
}

void TestPlayer::pump(uint32_t frames) {
    if (_renderer && _renderer->playing()) latestOutput()->pull(frames);
    flushEvents();
}

QLineEdit *TestPlayer::noteField() const {
    return window()->findChild<QLineEdit *>("noteField");
}

QLineEdit *PlainDocument::noteField() const {
    return window()->findChild<QLineEdit *>("noteField");
}

bool TestPlayer::adopt(std::unique_ptr<ACMRenderer> renderer) {
    if (!renderer) return false;
    _renderer = std::move(renderer);
    _renderer->setDelegate(this);
    return true;
}

bool TestDocument::read(const QString &path, const QString &, std::optional<ui::Error> *) {
    return adopt(ACMRenderer::initWithPlaylist({path.toStdString()}));
}

bool ArchiveLikeDocument::readData(const base::Bytes &data, const QString &,
                                   std::optional<ui::Error> *) {
    return adopt(ACMRenderer::initWithData(data));
}

bool RefusingDocument::read(const QString &path, const QString &, std::optional<ui::Error> *error) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.read(1) == "E" && error)
        *error = ui::Error{"Skaldwick", -1, "Refused on purpose", path, "As asked."};
    return false;
}

void UiTest::SetUp() {
    settings::UserSettings::shared().setStore(std::make_shared<settings::MemorySettingsStore>());
    ASSERT_TRUE(settings::UserSettings::shared().registerDefaultsFromFile(
        bundle::resourcePath("defaults", "plist")));
    ui::DocumentController &controller = ui::DocumentController::shared();
    controller.registerDocumentClass("__ACM__", [] { return std::make_unique<TestDocument>(); });
    controller.registerDocumentClass("__BIFF__",
                                     [] { return std::make_unique<ArchiveLikeDocument>(); });
    controller.registerDocumentClass("__MUS__", [] { return std::make_unique<PlainDocument>(); });
    controller.registerDocumentClass("__WAV__",
                                     [] { return std::make_unique<RefusingDocument>(); });
}

void UiTest::TearDown() {
    closeEverything();
}

} // namespace uitest
