#pragma once

// The model behind the archive browser's table. It keeps no cells: it asks its data source (the
// archive document) for the number of rows and for each cell by column identifier and row, when
// the view needs them.
//
// reloadData() asks for the row count again and tells the view what changed without a reset:
// rows added or removed at the end, every remaining cell changed. The view therefore keeps its
// selection and its scroll position for the rows that stay, as a refresh every second must.

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QTableView;

// What the table asks of its document. Row counts and rows are signed 64-bit as elsewhere in the
// document; the view shows at most INT_MAX rows.
class BIFFTableDataSource {
public:
    virtual ~BIFFTableDataSource() = default;
    virtual int64_t numberOfRowsInTableView(QTableView *tableView) = 0;
    // The text of the cell in the column with that identifier; none leaves it empty.
    virtual std::optional<QString> tableViewObjectValueForTableColumn(QTableView *tableView,
                                                                      const QString &identifier,
                                                                      int64_t row) = 0;
    virtual bool tableViewShouldEditTableColumn(QTableView *tableView, const QString &identifier,
                                                int64_t row) = 0;
};

class BIFFTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Column {
        QString identifier;
        QString title; // a placeholder key until the window is localized
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        bool toolTip = false; // the cell's text is also its tool tip (long texts)
    };

    BIFFTableModel(QTableView *table, std::vector<Column> columns);

    // Not owned; null shows no rows. Takes effect at the next reloadData().
    void setDataSource(BIFFTableDataSource *dataSource) { _dataSource = dataSource; }
    BIFFTableDataSource *dataSource() const { return _dataSource; }

    void reloadData();

    const QString &identifierOfColumn(int column) const { return _columns.at(column).identifier; }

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
    QTableView *_table;
    std::vector<Column> _columns;
    std::vector<QString> _toolTips;
    BIFFTableDataSource *_dataSource = nullptr;
    int _rows = 0; // what the view was last told
};
