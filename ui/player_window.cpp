/*
 * Joins a document to its window: window signals and menu actions go to the document, and its
 * readiness to export comes back to the menu. Export takes two steps, with exportAIFF opening the
 * dialog and finishExport called with its answer.
 */
#include "ui/player_window.h"

#include "localization/parlandi.h"
#include "ui/acm_document_common.h"
#include "ui/document_controller.h"
#include "ui/error.h"
#include "ui/transport_panel.h"

#include <QAction>
#include <QMessageBox>

// The document is held by reference and used again by setContent and the export, so it must
// outlive those uses.
PlayerWindow::PlayerWindow(ACMDocumentCommon &document) : _document(document), _menus(*this) {
    ACMDocumentCommon *doc = &document;
    connect(this, &ACMWindow::activated, doc, &ACMDocumentCommon::activated);
    connect(this, &ACMWindow::spaceBarReleased, doc, &ACMDocumentCommon::spaceBarReleased);
    connect(this, &ACMWindow::closing, doc, &ACMDocumentCommon::closing);

    connect(_menus.playPauseAction(), &QAction::triggered, doc, &ACMDocumentCommon::startStop);
    connect(_menus.rewindAction(), &QAction::triggered, doc, &ACMDocumentCommon::rewind);
    // Turns round the document's own loop state and ignores the action's checked flag, so the two
    // cannot drift apart here.
    connect(_menus.loopAction(), &QAction::triggered, doc, [doc] { doc->setLoop(!doc->loops()); });
    connect(_menus.exportAction(), &QAction::triggered, this, &PlayerWindow::exportAIFF);
    // The signal reports later changes only, so the first state is set by hand.
    _menus.exportAction()->setEnabled(document.canExport());
    connect(doc, &ACMDocumentCommon::canExportChanged, _menus.exportAction(), &QAction::setEnabled);
}

PlayerWindow::~PlayerWindow() {
    // A dialog still open ends (as cancelled) while this window is whole.
    delete _saveDialog.data();
}

void PlayerWindow::setContent(QWidget *content, TransportPanel *transport) {
    setCentralWidget(content);
    _transport = transport;
    transport->bind(_document);
    // Comes last, so that the new content is already in the window when it is localized.
    Parlandi::sharedParlandi().localizeWindow(this);
}

void PlayerWindow::exportAIFF() {
    _saveDialog = ui::DocumentController::shared().fileDialogs().openSaveDialog(
        {this,
         Parlandi::sharedParlandi().copyLocalizedTitle("__EXPORT_TITLE__"),
         {},
         _document.AIFFFilename(),
         {{QStringLiteral("AIFF"), {QStringLiteral("aiff"), QStringLiteral("aif")}},
          {QStringLiteral("WAV"), {QStringLiteral("wav")}},
          {QStringLiteral("FLAC"), {QStringLiteral("flac")}},
          {QStringLiteral("ACM"), {QStringLiteral("acm")}}}},
        [this](const ui::DialogAnswer &answer) { finishExport(answer); });
}

void PlayerWindow::finishExport(const ui::DialogAnswer &answer) {
    if (!answer.accepted || answer.paths.isEmpty()) return;
    const QString path = answer.paths.first();
    if (const base::Status exported = _document.exportToFile(path); !exported)
        ui::messageBox(ui::exportError(path, exported.failure()), this)->open();
}
