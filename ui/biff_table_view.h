#pragma once

// The archive browser's entry table: columns "1" (position), "2" (file index), "3" (size),
// "4" (name) and "5" (text), cells from its data source, whole rows selected, nothing edited.
// Return and Enter, when not auto-repeated, ask the delegate to play the selected entry
// (_tableReturn); every other key works as in any table.

#include "ui/biff_table_model.h"

#include <QTableView>

#include <cstdint>

class BIFFTableDelegate {
public:
    virtual ~BIFFTableDelegate() = default;
    // Return or Enter went down in the table; the table is the sender.
    virtual void _tableReturn(QObject *sender) = 0;
    // The selected rows changed: by the user, by code, or because a reload removed rows.
    virtual void tableViewSelectionDidChange(QObject *notification) = 0;
};

class BIFFTableView : public QTableView {
    Q_OBJECT

public:
    explicit BIFFTableView(QWidget *parent = nullptr);

    // Neither is owned; the document that is both clears them before it goes.
    void setDataSource(BIFFTableDataSource *dataSource);
    void setDelegate(BIFFTableDelegate *delegate) { _delegate = delegate; }
    BIFFTableDelegate *delegate() const { return _delegate; }

    // Asks the data source again; the selection and scroll position stay where rows stay.
    void reloadData() { _model->reloadData(); }
    BIFFTableModel *tableModel() const { return _model; }

    // The row selected last (the current row when it is selected), -1 when none is.
    int64_t selectedRow() const;
    int64_t numberOfSelectedRows() const;
    // Selects the row alone, replacing any other selection, and makes it the current row.
    void selectRowExclusively(int64_t row);

    // Room for a useful number of rows and all columns.
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    BIFFTableModel *_model;
    BIFFTableDelegate *_delegate = nullptr;
};
