#pragma once

// The window of an archive document (layout resources/layouts/BIFFDocument.ui): an entry window
// (ui/entry_window.h) with the search field, the entry table over a BIFFTableModel, the selected
// entry's text, the loading progress, the state line and the transport panel. It shows at once,
// its first entry selected; the document's loader starts once the window has been painted, and
// the window fills in as it reports.

#include "ui/entry_window.h"

#include <memory>

class BIFFDocument;
class BIFFTableModel;

namespace Ui {
class BIFFDocument;
}

class BIFFDocumentWindow : public EntryWindow {
    Q_OBJECT

public:
    explicit BIFFDocumentWindow(BIFFDocument &document);
    ~BIFFDocumentWindow() override;

private:
    std::unique_ptr<Ui::BIFFDocument> _form;
    BIFFTableModel *_model;
};
