/*
 * Sets up a table of whole, uneditable rows and answers which row counts as the selected one when
 * several are. The current row and the selection are separate things in Qt, so selectedRow()
 * reconciles them and selectOnly() moves both together.
 */
#include "ui/biff_table_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

BIFFTableView::BIFFTableView(QWidget *parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setAlternatingRowColors(true);
    setShowGrid(false);
    // Rows of one height and fixed column widths: nothing is measured across all rows, which
    // an archive of tens of thousands of entries could not afford.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
}

void BIFFTableView::setColumnWidths() {
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Widths in digits for the five columns before the text, which stretches over what is left.
    // With a digit 8 pixels wide the first column gets 56.
    const int widths[] = {7 * digit, 7 * digit, 9 * digit, 12 * digit, 12 * digit};
    for (int column = 0; column < 5; ++column)
        horizontalHeader()->resizeSection(column, widths[column]);
}

int64_t BIFFTableView::selectedRow() const {
    const QItemSelectionModel *selection = selectionModel();
    if (!selection) return -1;
    const QModelIndex current = selection->currentIndex();
    // The current row can be unselected, for instance after a Ctrl-click that takes it out of the
    // selection, so both are checked.
    if (current.isValid() && selection->isRowSelected(current.row())) return current.row();
    int64_t first = -1;
    // The ranges come in no particular order, so the topmost row is searched for: ranges 7 to 9
    // and 2 to 3 give 2.
    for (const QItemSelectionRange &range : selection->selection())
        if (first < 0 || range.top() < first) first = range.top();
    return first;
}

int64_t BIFFTableView::selectedRowCount() const {
    return selectionModel() ? selectionModel()->selectedRows().size() : 0;
}

void BIFFTableView::selectOnly(int64_t row) {
    if (!model() || row < 0 || row >= model()->rowCount()) return;
    const QModelIndex index = model()->index(static_cast<int>(row), 0);
    // Moves the current row without touching the selection, so whoever hears of the selection
    // change below already finds the new row current.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(index,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QSize BIFFTableView::sizeHint() const {
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The fixed columns take 47 of the 100 digits, which leaves about half the width for the text.
    return {100 * digit, 16 * verticalHeader()->defaultSectionSize()};
}

void BIFFTableView::keyPressEvent(QKeyEvent *event) {
    const QString characters = event->text();
    // Keys that give no text, such as the arrows, and the repeats of a held key go on to the base
    // class.
    if (characters.size() == 1 && !event->isAutoRepeat()) {
        const char16_t c = characters.at(0).unicode();
        if (c == 3 || c == 10 || c == 13) {
            emit returnPressed();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}
