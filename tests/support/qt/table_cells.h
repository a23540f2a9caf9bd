#pragma once

// What a table's model shows, as text: a cell, and a column's cells of every row.

#include <QAbstractItemModel>
#include <QStringList>

namespace support {

inline QString cellText(const QAbstractItemModel &model, int row, int column) {
    return model.data(model.index(row, column)).toString();
}

inline QStringList columnTexts(const QAbstractItemModel &model, int column) {
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row) cells << cellText(model, row, column);
    return cells;
}

} // namespace support
