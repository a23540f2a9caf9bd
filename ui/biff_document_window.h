#pragma once

// The window of an archive document (layout resources/layouts/BIFFDocument.ui): the search
// field, the entry table over a BIFFTableModel, the selected entry's text, the loading progress,
// the state line and the transport panel. It shows at once, its first entry selected; the
// document's loader starts once the window has been painted, and the window fills in as it
// reports.
//
// The selection belongs to the entries, not to the rows: when the shown entries change, the
// entries that are still shown stay selected (the current one stays current), the others are
// no longer selected.

#include "ui/player_window.h"

#include <memory>

class BIFFDocument;
class BIFFTableModel;

namespace Ui {
class BIFFDocument;
}

class BIFFDocumentWindow : public PlayerWindow {
    Q_OBJECT

public:
    explicit BIFFDocumentWindow(BIFFDocument &document);
    ~BIFFDocumentWindow() override;

private:
    void showEntries();
    void showLoadProgress(double fraction);
    void tellSelection();

    BIFFDocument &_document;
    std::unique_ptr<Ui::BIFFDocument> _form;
    BIFFTableModel *_model;
    bool _didSelect = false; // row 0 was selected at the first report
    bool _restoringSelection = false;
};
