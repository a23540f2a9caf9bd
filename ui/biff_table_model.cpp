#include "ui/biff_table_model.h"

#include "browse/size_text.h"
#include "ui/biff_document.h"

#include <algorithm>
#include <climits>

BIFFTableModel::BIFFTableModel(const BIFFDocument &document, QObject *parent)
    : QAbstractTableModel(parent), _document(document), _titles{QStringLiteral("__COLUMN_NUMBER__"),
                                                                QStringLiteral("__COLUMN_INDEX__"),
                                                                QStringLiteral("__COLUMN_SIZE__"),
                                                                QStringLiteral("__COLUMN_BYTES__"),
                                                                QStringLiteral("__COLUMN_NAME__"),
                                                                QStringLiteral("__COLUMN_TEXT__")} {
    _rows.resize(std::min<size_t>(document.shownCount(), INT_MAX));
    for (size_t row = 0; row < _rows.size(); ++row) _rows[row] = document.shownEntry(row);
}

int BIFFTableModel::rowOf(uint32_t entry) const {
    // Rows show entries in ascending order.
    const auto found = std::lower_bound(_rows.begin(), _rows.end(), entry);
    return found != _rows.end() && *found == entry ? static_cast<int>(found - _rows.begin()) : -1;
}

void BIFFTableModel::showEntries() {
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
        beginRemoveRows({}, static_cast<int>(count), static_cast<int>(_rows.size() - 1));
        _rows.resize(count);
        endRemoveRows();
    } else if (count > _rows.size()) {
        beginInsertRows({}, static_cast<int>(_rows.size()), static_cast<int>(count - 1));
        for (size_t row = _rows.size(); row < count; ++row)
            _rows.push_back(_document.shownEntry(row));
        endInsertRows();
    }
    if (first < kept)
        emit dataChanged(index(static_cast<int>(first), 0),
                         index(static_cast<int>(last), ColumnCount - 1),
                         {Qt::DisplayRole, Qt::ToolTipRole});
}

void BIFFTableModel::entryTextsChanged() {
    if (!_rows.empty())
        emit dataChanged(index(0, Name), index(static_cast<int>(_rows.size() - 1), Text),
                         {Qt::DisplayRole, Qt::ToolTipRole});
}

int BIFFTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

int BIFFTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BIFFTableModel::cell(uint32_t entry, int column) const {
    switch (column) {
    case Number:
        return QString::number(entry + 1);
    case Index:
        return QString::number(_document.fileIndex(entry));
    case Size:
        return QString::fromStdString(browse::sizeText(_document.entrySize(entry)));
    case Bytes:
        return QString::number(_document.entrySize(entry));
    case Name:
        if (const std::optional<std::string> name = _document.entryName(entry))
            return QString::fromStdString(*name);
        return {};
    case Text:
        if (const std::optional<std::string> text = _document.entryText(entry))
            return QString::fromStdString(*text);
        return {};
    default:
        return {};
    }
}

QVariant BIFFTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int column = index.column();
    switch (role) {
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column < Name ? Qt::AlignRight | Qt::AlignVCenter
                                                 : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        // Long texts are cut short in the cell.
        return column == Text ? cell(entryAt(index.row()), column) : QVariant();
    case Qt::DisplayRole:
        return cell(entryAt(index.row()), column);
    default:
        return {};
    }
}

Qt::ItemFlags BIFFTableModel::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant BIFFTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return _titles[section];
    case Qt::ToolTipRole:
        return _toolTips[section].isNull() ? QVariant() : QVariant(_toolTips[section]);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(section < Name ? Qt::AlignRight | Qt::AlignVCenter
                                                  : Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool BIFFTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                   int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return false;
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        _titles[section] = value.toString();
    else if (role == Qt::ToolTipRole)
        _toolTips[section] = value.toString();
    else
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}
