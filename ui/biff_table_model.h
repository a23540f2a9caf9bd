#pragma once

// The model behind the archive browser's table (an EntryTableModel): the entries its document
// shows, a row each, with the entry's position (counted from 1 in the whole archive), file index,
// size (in decimal units and in bytes), name and text.

#include "ui/entry_table_model.h"

class BIFFDocument;

class BIFFTableModel : public EntryTableModel {
    Q_OBJECT

public:
    enum Column { Number, Index, Size, Bytes, Name, Text, ColumnCount };

    explicit BIFFTableModel(const BIFFDocument &document, QObject *parent = nullptr);

    // Every row's name and text may read differently.
    void entryTextsChanged() { columnsChanged(Name, Text); }

protected:
    QVariant cell(uint32_t entry, int column, int role) const override;
    Qt::Alignment alignment(int column) const override;

private:
    const BIFFDocument &_document;
};
