#include "ui/biff_document_window.h"

#include "localization/parlandi.h"
#include "ui/biff_document.h"
#include "ui/biff_table_model.h"
#include "ui/biff_table_view.h"

#include "ui_BIFFDocument.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <cmath>

namespace {

constexpr int kProgressSteps = 1000; // the indicator's range for 0.0 to 1.0

} // namespace

BIFFDocumentWindow::BIFFDocumentWindow(BIFFDocument &document)
    : PlayerWindow(document), _document(document), _form(std::make_unique<Ui::BIFFDocument>()),
      _model(new BIFFTableModel(document, this)) {
    auto *content = new QWidget;
    _form->setupUi(content);
    BIFFTableView *table = _form->table;
    table->setModel(_model);
    table->setColumnWidths();
    _form->stateText->hide();
    _form->loadProgress->setRange(0, kProgressSteps);
    _form->loadProgress->setValue(0);

    connect(_form->search, &QLineEdit::textChanged, &document, &BIFFDocument::doSearch);
    connect(table, &BIFFTableView::returnPressed, &document, &BIFFDocument::_tableReturn);
    connect(table, &QAbstractItemView::doubleClicked, &document, &BIFFDocument::_tableReturn);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BIFFDocumentWindow::tellSelection);
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &BIFFDocumentWindow::tellSelection);
    connect(&document, &BIFFDocument::shownEntriesChanged, this, &BIFFDocumentWindow::showEntries);
    connect(&document, &BIFFDocument::entryTextsChanged, _model,
            &BIFFTableModel::entryTextsChanged);
    connect(&document, &BIFFDocument::entryTextChanged, _form->text, &QPlainTextEdit::setPlainText);
    connect(&document, &BIFFDocument::loadProgressed, this, &BIFFDocumentWindow::showLoadProgress);
    connect(&document, &ACMDocumentCommon::stateTextChanged, this, [this](const QString &text) {
        _form->stateText->setText(text);
        _form->stateText->setVisible(!text.isEmpty());
    });
    // The names and texts are parsed once the window is on the screen.
    connect(this, &ACMWindow::firstPainted, &document, &BIFFDocument::startLoading);
    setContent(content, _form->transport);

    // The indicator's text is a format of its own, which the window's localization leaves.
    _form->loadProgress->setFormat(
        Parlandi::sharedParlandi().copyLocalizedTitle(_form->loadProgress->format()));
    // The archive is complete: its first entry is selected at once (once), and the table, not the
    // search field, has the focus, so that arrows and Return work at once.
    table->selectOnly(0);
    table->setFocus();
}

BIFFDocumentWindow::~BIFFDocumentWindow() = default;

void BIFFDocumentWindow::showEntries() {
    // The entries selected before, as far as they are still shown.
    const std::vector<uint32_t> selected = _document.selectedEntries();
    const int64_t current = _document._selectedEntry();
    _restoringSelection = true;
    _model->showEntries();
    QItemSelection rows;
    for (uint32_t entry : selected)
        if (const int row = _model->rowOf(entry); row >= 0)
            rows.select(_model->index(row, 0), _model->index(row, BIFFTableModel::ColumnCount - 1));
    QItemSelectionModel *selection = _form->table->selectionModel();
    const int currentRow = current >= 0 ? _model->rowOf(static_cast<uint32_t>(current)) : -1;
    selection->setCurrentIndex(currentRow >= 0 ? _model->index(currentRow, 0) : QModelIndex(),
                               QItemSelectionModel::NoUpdate);
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
    _restoringSelection = false;
    tellSelection();
}

void BIFFDocumentWindow::tellSelection() {
    if (_restoringSelection) return;
    std::vector<uint32_t> entries;
    for (const QModelIndex &row : _form->table->selectionModel()->selectedRows())
        entries.push_back(_model->entryAt(row.row()));
    std::sort(entries.begin(), entries.end());
    const int64_t row = _form->table->selectedRow();
    _document.setSelection(
        std::move(entries),
        row >= 0 ? std::optional<uint32_t>(_model->entryAt(static_cast<int>(row))) : std::nullopt);
}

void BIFFDocumentWindow::showLoadProgress(double fraction) {
    _form->loadProgress->setValue(static_cast<int>(std::lround(fraction * kProgressSteps)));
    if (fraction >= 1.0) _form->loadProgress->hide();
}
