#pragma once

// The model behind the archive browser's table: the entries its document shows, a row each, with
// the entry's position (counted from 1 in the whole archive), file index, size (in decimal units
// and in bytes), name and text.
// It keeps which entry each row showed when the view was last told, so that a change tells the
// view only the rows that changed: the ones whose entry is another, and rows added or removed at
// the end. Rows that keep their entry keep their selection and are not drawn again.

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

class BIFFDocument;

class BIFFTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Number, Index, Size, Bytes, Name, Text, ColumnCount };

    explicit BIFFTableModel(const BIFFDocument &document, QObject *parent = nullptr);

    // The entry a row shows; the row of an entry, -1 when it is not shown.
    uint32_t entryAt(int row) const { return _rows[static_cast<size_t>(row)]; }
    int rowOf(uint32_t entry) const;

    // Takes the entries the document shows now.
    void showEntries();
    // Every row's name and text may read differently.
    void entryTextsChanged();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Column titles and tool tips, so that the localizer can rewrite them.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

private:
    QVariant cell(uint32_t entry, int column) const;

    const BIFFDocument &_document;
    std::vector<uint32_t> _rows; // what the view was last told
    QString _titles[ColumnCount];
    QString _toolTips[ColumnCount];
};
