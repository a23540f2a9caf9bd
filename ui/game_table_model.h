#pragma once

// The model behind the game window's table (an EntryTableModel): the sounds its document shows,
// a row each, with the sound's name, where the game reads it from (its archive, "override" or
// "music"), its size and its text. A replaced sound says so beside its source; one that cannot
// be read is greyed, its source's tool tip saying why; an override that hides an archived sound
// names that archive in its tool tip.

#include "ui/entry_table_model.h"

class GameDocument;

class GameTableModel : public EntryTableModel {
    Q_OBJECT

public:
    enum Column { Name, Source, Size, Text, ColumnCount };

    explicit GameTableModel(const GameDocument &document, QObject *parent = nullptr);

private:
    QVariant cell(uint32_t entry, int column, int role) const override;
    QVariant sourceToolTip(uint32_t entry) const;
    // The size to the right, the rest to the left.
    Qt::Alignment alignment(int column) const override;

    const GameDocument &_document;
};
