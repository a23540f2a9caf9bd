/*
 * Turns an archive entry into the texts of one table row, asking the document afresh for each cell
 * and keeping no copy. Names and texts that arrive late therefore show as soon as the view is told
 * to read those columns again.
 */
#include "ui/biff_table_model.h"

#include "browse/size_text.h"
#include "ui/biff_document.h"

BIFFTableModel::BIFFTableModel(const BIFFDocument &document, QObject *parent)
    : EntryTableModel(document,
                      {QStringLiteral("__COLUMN_NUMBER__"), QStringLiteral("__COLUMN_INDEX__"),
                       QStringLiteral("__COLUMN_SIZE__"), QStringLiteral("__COLUMN_BYTES__"),
                       QStringLiteral("__COLUMN_NAME__"), QStringLiteral("__COLUMN_TEXT__")},
                      parent),
      _document(document) {}

QVariant BIFFTableModel::cell(uint32_t entry, int column, int role) const {
    // Long texts are cut short in the cell.
    if (role == Qt::ToolTipRole)
        return column == Text ? cell(entry, column, Qt::DisplayRole) : QVariant();
    if (role != Qt::DisplayRole) return {};
    switch (column) {
    case Number:
        // The entry is a position in the archive, not a row: if a search leaves only entry 41, its
        // single row still reads 42.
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

Qt::Alignment BIFFTableModel::alignment(int column) const {
    // Relies on the order of the enum: the numeric columns stand before Name and align right, Name
    // and Text align left.
    return column < Name ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
}
