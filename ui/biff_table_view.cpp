/*
 * Builds the entry table on its own BIFFTableModel and passes selection changes and the Return key
 * to the delegate. Cells travel from the data source through the model, while the delegate learns
 * only that something happened and can ask selectedRow() which entry is meant. A new data source
 * shows its rows after the next reloadData().
 */
#include "ui/biff_table_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace {

std::vector<BIFFTableModel::Column> entryColumns() {
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {
        {QStringLiteral("1"), QStringLiteral("__COLUMN_NUMBER__"), right},
        {QStringLiteral("2"), QStringLiteral("__COLUMN_INDEX__"), right},
        {QStringLiteral("3"), QStringLiteral("__COLUMN_SIZE__"), right},
        {QStringLiteral("4"), QStringLiteral("__COLUMN_NAME__")},
        {QStringLiteral("5"), QStringLiteral("__COLUMN_TEXT__"), Qt::AlignLeft | Qt::AlignVCenter,
         true},
    };
}

} // namespace

BIFFTableView::BIFFTableView(QWidget *parent)
    : QTableView(parent), _model(new BIFFTableModel(this, entryColumns())) {
    setModel(_model);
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
    QHeaderView *header = horizontalHeader();
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {7 * digit, 7 * digit, 9 * digit, 12 * digit};
    // The fifth column gets no width here because the last section stretches over what remains.
    for (int column = 0; column < 4; ++column) header->resizeSection(column, widths[column]);

    // Connected after setModel(), which gives the view a new selection model; an earlier
    // connection would listen to the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (_delegate) _delegate->tableViewSelectionDidChange(this);
    });
}

void BIFFTableView::setDataSource(BIFFTableDataSource *dataSource) {
    _model->setDataSource(dataSource);
}

// The current row can be unselected, for instance after a Ctrl+click that takes row 5 out of a
// selection of 2, 5 and 8. The topmost selected row, here 2, is the answer then. Ranges come in no
// fixed order, so all are compared.
int64_t BIFFTableView::selectedRow() const {
    const QItemSelectionModel *selection = selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row())) return current.row();
    int64_t first = -1;
    for (const QItemSelectionRange &range : selection->selection())
        if (first < 0 || range.top() < first) first = range.top();
    return first;
}

int64_t BIFFTableView::numberOfSelectedRows() const {
    return selectionModel()->selectedRows().size();
}

void BIFFTableView::selectRowExclusively(int64_t row) {
    if (row < 0 || row >= _model->rowCount()) return;
    const QModelIndex index = _model->index(static_cast<int>(row), 0);
    // Moves the current row without touching the selection, so the delegate hears of at most one
    // change, when current and selected row already agree.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(index,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QSize BIFFTableView::sizeHint() const {
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The fixed columns take 7 + 7 + 9 + 12 = 35 of the 100 digit widths, which leaves at most 65
    // for the texts.
    return {100 * digit, 16 * verticalHeader()->defaultSectionSize()};
}

void BIFFTableView::keyPressEvent(QKeyEvent *event) {
    const QString characters = event->text();
    // A held key repeats, and its repeats go to the base class, so they do not ask to play again.
    if (characters.size() == 1 && !event->isAutoRepeat()) {
        const char16_t c = characters.at(0).unicode();
        if (c == 3 || c == 10 || c == 13) {
            if (_delegate) _delegate->_tableReturn(this);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}
