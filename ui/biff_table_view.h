#pragma once

// The archive browser's entry table: whole rows selected, nothing edited, rows of one height.
// Return and Enter, when not auto-repeated, are told (returnPressed) instead of moving the
// selection; every other key works as in any table.

#include <QTableView>

#include <cstdint>

class BIFFTableView : public QTableView {
    Q_OBJECT

public:
    explicit BIFFTableView(QWidget *parent = nullptr);

    // Column widths for the model's columns; call once the model is set.
    void setColumnWidths();

    // The row selected last (the current row when it is selected), -1 when none is.
    int64_t selectedRow() const;
    int64_t selectedRowCount() const;
    // Selects the row alone, replacing any other selection, and makes it the current row.
    void selectOnly(int64_t row);

    // Room for a useful number of rows and all columns.
    QSize sizeHint() const override;

signals:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
