#pragma once

// The model behind a table of a catalog's entries (the archive browser's, the game window's): the
// entries its document shows, a row each, ascending. It keeps which entry each row showed when the
// view was last told, so that a change tells the view only the rows that changed: the ones whose
// entry is another, and rows added or removed at the end. Rows that keep their entry keep their
// selection and are not drawn again. A subclass gives the cells and their alignment.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class EntryDocument;

class EntryTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The columns' titles, as keys the window's localization rewrites.
    EntryTableModel(const EntryDocument &document, const QStringList &titles, QObject *parent);

    // The entry a row shows; the row of an entry, -1 when it is not shown.
    uint32_t entryAt(int row) const { return _rows[static_cast<size_t>(row)]; }
    int rowOf(uint32_t entry) const;

    // Takes the entries the document shows now.
    void showEntries();
    // The cells of the columns first to last may read differently in every row.
    void columnsChanged(int first, int last);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Column titles and tool tips, so that the localizer can rewrite them.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

protected:
    // The entry's cell in a column for a role other than the alignment: its text, tool tip,
    // colour or font.
    virtual QVariant cell(uint32_t entry, int column, int role) const = 0;
    virtual Qt::Alignment alignment(int column) const = 0;

private:
    const EntryDocument &_document;
    std::vector<uint32_t> _rows; // what the view was last told
    QStringList _titles;
    QStringList _toolTips;
};
