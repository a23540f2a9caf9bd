/*
 * Keeps its own list of the entries in the rows and answers the view from that, so the view does
 * not meet a row it has not been told of, even after the document's shown entries have changed.
 * showEntries compares the list with the document's, row by row, and announces the differences.
 * Cell contents are asked of the subclass on each request and not stored, so columnsChanged only
 * has to announce that they may differ.
 */
#include "ui/entry_table_model.h"

#include "ui/entry_document.h"

#include <algorithm>
#include <climits>

EntryTableModel::EntryTableModel(const EntryDocument &document, const QStringList &titles,
                                 QObject *parent)
    : QAbstractTableModel(parent), _document(document), _titles(titles) {
    for (qsizetype i = 0; i < _titles.size(); ++i) _toolTips.append(QString());
    // Qt counts rows in int, so entries past INT_MAX are left out.
    _rows.resize(std::min<size_t>(document.shownCount(), INT_MAX));
    for (size_t row = 0; row < _rows.size(); ++row) _rows[row] = document.shownEntry(row);
}

int EntryTableModel::rowOf(uint32_t entry) const {
    // Rows show entries in ascending order.
    const auto found = std::lower_bound(_rows.begin(), _rows.end(), entry);
    // In rows 2, 5, 9, entry 5 gives 1; entry 6 lands on 9, which is not equal, and gives -1.
    return found != _rows.end() && *found == entry ? static_cast<int>(found - _rows.begin()) : -1;
}

// Going from entries 1, 2, 3, 4 to 1, 3, 4, three rows are kept; counted from 0, rows 1 and 2 show
// another entry, so first is 1 and last is 2, row 3 is removed, and dataChanged covers rows 1 to
// 2.
void EntryTableModel::showEntries() {
    const size_t count = std::min<size_t>(_document.shownCount(), INT_MAX);
    const size_t kept = std::min(count, _rows.size());
    // The span of rows that stay but show another entry.
    size_t first = kept, last = 0;
    for (size_t row = 0; row < kept; ++row) {
        const uint32_t entry = _document.shownEntry(row);
        if (entry == _rows[row]) continue;
        _rows[row] = entry;
        first = std::min(first, row);
        last = row;
    }
    if (count < _rows.size()) {
        // Qt needs the begin call before the row count changes and the end call after; the last
        // row is inclusive.
        beginRemoveRows({}, static_cast<int>(count), static_cast<int>(_rows.size() - 1));
        _rows.resize(count);
        endRemoveRows();
    } else if (count > _rows.size()) {
        beginInsertRows({}, static_cast<int>(_rows.size()), static_cast<int>(count - 1));
        for (size_t row = _rows.size(); row < count; ++row)
            _rows.push_back(_document.shownEntry(row));
        endInsertRows();
    }
    // When no kept row changed, first still equals kept and nothing is sent.
    if (first < kept)
        emit dataChanged(index(static_cast<int>(first), 0),
                         index(static_cast<int>(last), columnCount() - 1));
}

void EntryTableModel::columnsChanged(int first, int last) {
    if (!_rows.empty())
        emit dataChanged(index(0, first), index(static_cast<int>(_rows.size() - 1), last));
}

int EntryTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

int EntryTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_titles.size());
}

QVariant EntryTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignment(index.column()));
    return cell(entryAt(index.row()), index.column(), role);
}

Qt::ItemFlags EntryTableModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant EntryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return _titles[section];
    case Qt::ToolTipRole:
        // A tool tip that was not set gives an empty variant, so none is shown.
        return _toolTips[section].isNull() ? QVariant() : QVariant(_toolTips[section]);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(section));
    default:
        return {};
    }
}

bool EntryTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                    int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return false;
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        _titles[section] = value.toString();
    else if (role == Qt::ToolTipRole)
        _toolTips[section] = value.toString();
    else
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}
