/*
 * Joins a form's widgets to an EntryDocument in both directions: signals of the search field and
 * the table go to the document, and the document's signals come back into the text view, the
 * progress bar, the state label and the table. setEntryContent stores the Controls before it
 * connects, since the slots read them. showEntries rebuilds the rows and puts the selection back
 * by entry number, and tellSelection reports the outcome; _restoringSelection keeps the steps in
 * between from being reported.
 */
#include "ui/entry_window.h"

#include "localization/parlandi.h"
#include "ui/biff_table_view.h"
#include "ui/entry_document.h"
#include "ui/entry_table_model.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kProgressSteps = 1000; // the indicator's range for 0.0 to 1.0

} // namespace

EntryWindow::EntryWindow(EntryDocument &document) : PlayerWindow(document), _document(document) {}

EntryWindow::~EntryWindow() = default;

void EntryWindow::setEntryContent(QWidget *content, const Controls &controls) {
    _controls = controls;
    EntryDocument *doc = &_document;
    BIFFTableView *table = controls.table;
    // The model is set before selectionModel() is asked for below: setModel gives the view a new
    // selection model, and connections to an earlier one would hear nothing.
    table->setModel(controls.model);
    controls.stateText->hide();
    controls.loadProgress->setRange(0, kProgressSteps);
    controls.loadProgress->setValue(0);

    connect(controls.search, &QLineEdit::textChanged, doc, &EntryDocument::doSearch);
    connect(table, &BIFFTableView::returnPressed, doc, &EntryDocument::_tableReturn);
    connect(table, &QAbstractItemView::doubleClicked, doc, &EntryDocument::_tableReturn);
    // Both signals are needed, because the current row can move while the set of selected rows
    // stays the same, and tellSelection reports both.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &EntryWindow::tellSelection);
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &EntryWindow::tellSelection);
    connect(doc, &EntryDocument::shownEntriesChanged, this, &EntryWindow::showEntries);
    connect(doc, &EntryDocument::entryTextChanged, controls.text, &QPlainTextEdit::setPlainText);
    connect(doc, &EntryDocument::loadProgressed, this, &EntryWindow::showLoadProgress);
    connect(doc, &ACMDocumentCommon::stateTextChanged, this, [this](const QString &text) {
        _controls.stateText->setText(text);
        _controls.stateText->setVisible(!text.isEmpty());
    });
    // The catalog is read once the window is on the screen.
    connect(this, &ACMWindow::firstPainted, doc, &EntryDocument::startLoading);
    setContent(content, controls.transport);

    // The indicator's text is a format of its own, which the window's localization leaves.
    controls.loadProgress->setFormat(
        Parlandi::sharedParlandi().copyLocalizedTitle(controls.loadProgress->format()));
    showEntries();
    table->setFocus();
}

void EntryWindow::showEntries() {
    EntryTableModel &model = *_controls.model;
    // The entries selected before, as far as they are still shown.
    const std::vector<uint32_t> selected = _document.selectedEntries();
    const int64_t current = _document._selectedEntry();
    _restoringSelection = true;
    model.showEntries();
    QItemSelection rows;
    for (uint32_t entry : selected)
        if (const int row = model.rowOf(entry); row >= 0)
            rows.select(model.index(row, 0), model.index(row, model.columnCount() - 1));
    QItemSelectionModel *selection = _controls.table->selectionModel();
    const int currentRow = current >= 0 ? model.rowOf(static_cast<uint32_t>(current)) : -1;
    // NoUpdate moves the current index without touching the selection, which the next call then
    // replaces in one step. An invalid index leaves no row current.
    selection->setCurrentIndex(currentRow >= 0 ? model.index(currentRow, 0) : QModelIndex(),
                               QItemSelectionModel::NoUpdate);
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
    _restoringSelection = false;
    // The first row, once, as soon as there is one.
    if (!_didSelect && model.rowCount() > 0) {
        // The flag is set even if an earlier selection was kept, so a selection emptied later is
        // not overridden with row 0.
        _didSelect = true;
        if (selected.empty()) _controls.table->selectOnly(0);
    }
    // The signals raised while restoring were held back, so the result is told here once.
    tellSelection();
}

void EntryWindow::tellSelection() {
    if (_restoringSelection) return;
    std::vector<uint32_t> entries;
    for (const QModelIndex &row : _controls.table->selectionModel()->selectedRows())
        entries.push_back(_controls.model->entryAt(row.row()));
    // The document gets entry numbers in ascending order, whatever order the rows have: selected
    // rows showing entries 9 and 4 are told as {4, 9}.
    std::sort(entries.begin(), entries.end());
    const int64_t row = _controls.table->selectedRow();
    _document.setSelection(
        std::move(entries),
        row >= 0 ? std::optional<uint32_t>(_controls.model->entryAt(static_cast<int>(row)))
                 : std::nullopt);
}

void EntryWindow::showLoadProgress(double fraction) {
    // Rounds to the nearest step: 0.4567 becomes 456.7 and then 457.
    _controls.loadProgress->setValue(static_cast<int>(std::lround(fraction * kProgressSteps)));
    if (fraction >= 1.0) _controls.loadProgress->hide();
}
