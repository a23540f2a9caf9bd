/*
 * Presents the data source's rows as a Qt item model and tells the view what a reload changed. The
 * row count is the one answer it keeps: reloadData() fetches it, while data() and flags() ask the
 * source at each call. A source whose rows shrink may therefore still be asked for the old ones
 * until the next reloadData(). Header titles and tool tips live in the model itself.
 */
#include "ui/biff_table_model.h"

#include <QTableView>

#include <algorithm>
#include <climits>

// The size of _toolTips comes from the member _columns, declared before it and so already filled;
// the parameter has been moved from by then.
BIFFTableModel::BIFFTableModel(QTableView *table, std::vector<Column> columns)
    : QAbstractTableModel(table), _table(table), _columns(std::move(columns)),
      _toolTips(_columns.size()) {}

void BIFFTableModel::reloadData() {
    const int64_t count = _dataSource ? _dataSource->numberOfRowsInTableView(_table) : 0;
    // Clamped before the cast, so a count of 3,000,000,000 becomes INT_MAX and a negative one 0.
    const int rows = static_cast<int>(std::clamp<int64_t>(count, 0, INT_MAX));
    // Going from 10 rows to 13 announces rows 10 to 12 as new, going back removes the same three.
    // _rows must change between the begin and end calls, as Qt requires of rowCount().
    if (rows > _rows) {
        beginInsertRows({}, _rows, rows - 1);
        _rows = rows;
        endInsertRows();
    } else if (rows < _rows) {
        beginRemoveRows({}, rows, _rows - 1);
        _rows = rows;
        endRemoveRows();
    }
    // Cells can change while the count stays the same. Without rows there is no valid index to
    // report.
    if (_rows > 0)
        emit dataChanged(index(0, 0), index(_rows - 1, columnCount() - 1),
                         {Qt::DisplayRole, Qt::ToolTipRole});
}

int BIFFTableModel::rowCount(const QModelIndex &parent) const {
    // A valid parent is a cell, and cells in a table have no children.
    return parent.isValid() ? 0 : _rows;
}

int BIFFTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_columns.size());
}

QVariant BIFFTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !_dataSource) return {};
    const Column &column = _columns.at(index.column());
    switch (role) {
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case Qt::ToolTipRole:
        if (!column.toolTip) return {};
        [[fallthrough]];
    case Qt::DisplayRole:
        if (auto value = _dataSource->tableViewObjectValueForTableColumn(_table, column.identifier,
                                                                         index.row()))
            return *value;
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags BIFFTableModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (_dataSource && _dataSource->tableViewShouldEditTableColumn(
                           _table, _columns.at(index.column()).identifier, index.row()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant BIFFTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(_columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return _columns[section].title;
    case Qt::ToolTipRole:
        // A tool tip that was never set is a null string and gives no value.
        return _toolTips[section].isNull() ? QVariant() : QVariant(_toolTips[section]);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(_columns[section].alignment);
    default:
        return {};
    }
}

bool BIFFTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                   int role) {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(_columns.size()))
        return false;
    // EditRole is the default role of this call, so both roles write the title that headerData()
    // returns for DisplayRole.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        _columns[section].title = value.toString();
    else if (role == Qt::ToolTipRole)
        _toolTips[section] = value.toString();
    else
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}
