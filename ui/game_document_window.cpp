/*
 * Connects a game's document to its window: the form's widgets show what the document reports, and
 * menu choices become calls on it. The document's signals refresh the table, the export bar and
 * the actions. Whether an action is possible is asked of the document each time, not remembered
 * here. Exporting and replacing first ask for a path in a dialog; failures of exporting, replacing
 * and restoring end in a message box on this window.
 */
#include "ui/game_document_window.h"

#include "localization/parlandi.h"
#include "ui/biff_table_view.h"
#include "ui/document_controller.h"
#include "ui/error.h"
#include "ui/game_document.h"
#include "ui/game_export.h"
#include "ui/game_table_model.h"

#include "ui_GameDocument.h"

#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace {

struct FormatItem {
    ExportFormat format;
    const char *name; // the format's, as the item is named and titled
};
// The order is the menu's, and a row's position is also its index in _exportActions, so that array
// must have a place for each row. The second row gives the item "WAV…", named "exportSelectedWAV".
constexpr FormatItem kFormatItems[] = {{ExportFormat::AIFF, "AIFF"},
                                       {ExportFormat::WAV, "WAV"},
                                       {ExportFormat::FLAC, "FLAC"},
                                       {ExportFormat::ACM, "ACM"}};

QString localized(const char *key) {
    return Parlandi::sharedParlandi().copyLocalizedTitle(key);
}

} // namespace

GameDocumentWindow::GameDocumentWindow(GameDocument &document)
    : EntryWindow(document), _document(document), _form(std::make_unique<Ui::GameDocument>()),
      _model(new GameTableModel(document, this)) {
    auto *content = new QWidget;
    _form->setupUi(content);
    // Stays hidden until the first exportProgressed shows it; finishExport hides it again.
    _form->exportBar->hide();
    // Names, texts, sizes and sources may all have come or changed.
    connect(&document, &EntryDocument::entryTextsChanged, _model,
            [this] { _model->columnsChanged(0, GameTableModel::ColumnCount - 1); });
    connect(&document, &GameDocument::exportProgressed, this,
            &GameDocumentWindow::showExportProgress);
    connect(&document, &GameDocument::exportFinished, this, &GameDocumentWindow::finishExport);
    connect(_form->cancelExport, &QPushButton::clicked, &document, &GameDocument::cancelExport);
    connect(&document, &GameDocument::selectionActionsChanged, this,
            &GameDocumentWindow::updateActions);
    // Must come before anything that could emit selectionActionsChanged: updateActions
    // dereferences the menu and actions made here, which are null until then.
    addMenuItems();
    setEntryContent(content, {_form->search, _form->table, _model, _form->text, _form->loadProgress,
                              _form->stateText, _form->transport});
    // Names are short, archives' paths long.
    const int digit = _form->table->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Counted in digits of the table's font, for Name, Source and Size: with a digit 8 pixels
    // wide, 96, 176 and 72 pixels. The loop stops before Text, so a column added ahead of Text
    // needs a width here too.
    const int widths[] = {12 * digit, 22 * digit, 9 * digit};
    for (int column = 0; column < GameTableModel::Text; ++column)
        _form->table->horizontalHeader()->resizeSection(column, widths[column]);
    // The export's indicator reads a format of its own, as the loading one does.
    _form->exportProgress->setFormat(
        Parlandi::sharedParlandi().copyLocalizedTitle(_form->exportProgress->format()));
    // The signal tells only of changes, so the first state is set here.
    updateActions();
}

// Defined here because the unique_ptr must see the whole of Ui::GameDocument to delete it, and the
// header only declares that class.
GameDocumentWindow::~GameDocumentWindow() = default;

void GameDocumentWindow::addMenuItems() {
    QMenu *file = menus().fileMenu();
    const QList<QAction *> items = file->actions();
    const qsizetype exportAt = items.indexOf(menus().exportAction());
    // The new items go right after the Export item. If Export is the last one, before is null and
    // Qt appends them; if it is not in the menu, indexOf gives -1 and they go to the front.
    QAction *before = exportAt + 1 < items.size() ? items[exportAt + 1] : nullptr;

    _exportMenu = new QMenu(localized("__MENU_EXPORT_SELECTED__"), this);
    for (size_t i = 0; i < std::size(kFormatItems); ++i) {
        const ExportFormat format = kFormatItems[i].format;
        const QString name = QString::fromLatin1(kFormatItems[i].name);
        _exportActions[i] = _exportMenu->addAction(name + u'…');
        _exportActions[i]->setObjectName(QStringLiteral("exportSelected") + name);
        // The format is captured by value, since the action is triggered after this loop's locals
        // are gone.
        connect(_exportActions[i], &QAction::triggered, this,
                [this, format] { exportSelection(format); });
    }
    _replace = new QAction(localized("__MENU_REPLACE_WITH__"), this);
    _restore = new QAction(localized("__MENU_RESTORE_ORIGINAL__"), this);
    _exportMenu->setObjectName(QStringLiteral("exportSelected"));
    _replace->setObjectName(QStringLiteral("replaceWith"));
    _restore->setObjectName(QStringLiteral("restoreOriginal"));
    connect(_replace, &QAction::triggered, this, &GameDocumentWindow::replaceSelected);
    connect(_restore, &QAction::triggered, this, &GameDocumentWindow::restoreSelected);
    // Each insertion lands directly in front of the same action, so the items stand in the order
    // of these calls: export menu, separator, replace, restore.
    file->insertMenu(before, _exportMenu);
    file->insertSeparator(before);
    file->insertActions(before, {_replace, _restore});

    _form->table->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The same action objects as in the File menu, so enabling them once in updateActions covers
    // both places.
    _form->table->addActions({_exportMenu->menuAction(), _replace, _restore});
}

void GameDocumentWindow::updateActions() {
    const bool exportable = _document.canExportSelection();
    for (QAction *action : _exportActions) action->setEnabled(exportable);
    _exportMenu->setEnabled(exportable);
    _replace->setEnabled(_document.canReplace());
    _restore->setEnabled(_document.canRestore());
}

void GameDocumentWindow::exportSelection(ExportFormat format) {
    // Asked before the dialog so that none opens in vain. The document asks again in its own
    // exportSelection, as the answer may change while the dialog is open.
    if (!_document.canExportSelection()) return;
    const ui::DialogAnswer answer = ui::DocumentController::shared().fileDialogs().runOpenDialog(
        {this, localized("__EXPORT_FOLDER_TITLE__"), {}, true});
    if (answer.accepted && !answer.paths.isEmpty())
        _document.exportSelection(answer.paths.first(), format);
}

void GameDocumentWindow::showExportProgress(size_t done, size_t count) {
    // The range is set before the value because QProgressBar ignores a value outside its range:
    // after an export of 3 sounds, 5 of 10 would be dropped.
    _form->exportProgress->setRange(0, static_cast<int>(count));
    _form->exportProgress->setValue(static_cast<int>(done));
    _form->exportBar->show();
}

// A cancel alone brings no message, but sounds that failed before it took effect are still listed.
void GameDocumentWindow::finishExport() {
    _form->exportBar->hide();
    const GameExport *finished = _document.folderExport();
    if (!finished) return;
    const std::vector<ui::NamedFailure> failures = finished->failures();
    if (!failures.empty())
        ui::messageBox(ui::folderExportError(failures, finished->count()), this)->open();
}

void GameDocumentWindow::replaceSelected() {
    if (!_document.canReplace()) return;
    // Read before the attempt, for the message that names the sound if it fails.
    const QString sound = _document.selectedTitle();
    const ui::DialogAnswer answer = ui::DocumentController::shared().fileDialogs().runOpenDialog(
        {this,
         localized("__REPLACE_TITLE__"),
         // What the encoder reads: the player's own kinds, and libsndfile's.
         {localized("__FILTER_SOUND_FILES__") +
              QStringLiteral(" (*.wav *.acm *.ogg *.oga *.aif *.aiff *.aifc *.flac *.mp3)"),
          localized("__FILTER_ALL_FILES__") + QStringLiteral(" (*)")}});
    if (!answer.accepted || answer.paths.isEmpty()) return;
    if (const base::Status replaced = _document.replaceSelected(answer.paths.first()); !replaced)
        ui::messageBox(ui::soundError(ui::message("__REPLACE_FAILED__"), sound, replaced.failure()),
                       this)
            ->open();
}

// Needs no path, so it acts at once. The title is read first, so that a failure names the sound
// whatever restoring did to the rows.
void GameDocumentWindow::restoreSelected() {
    const QString sound = _document.selectedTitle();
    if (const base::Status restored = _document.restoreSelected(); !restored)
        ui::messageBox(ui::soundError(ui::message("__RESTORE_FAILED__"), sound, restored.failure()),
                       this)
            ->open();
}
