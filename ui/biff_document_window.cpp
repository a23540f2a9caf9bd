/*
 * Joins the generated form of the archive browser to a table model over the document and hands
 * both to the entry window, which takes them as its content.
 */
#include "ui/biff_document_window.h"

#include "ui/biff_document.h"
#include "ui/biff_table_model.h"
#include "ui/biff_table_view.h"

#include "ui_BIFFDocument.h"

BIFFDocumentWindow::BIFFDocumentWindow(BIFFDocument &document)
    : EntryWindow(document), _form(std::make_unique<Ui::BIFFDocument>()),
      _model(new BIFFTableModel(document, this)) {
    auto *content = new QWidget;
    _form->setupUi(content);
    connect(&document, &BIFFDocument::entryTextsChanged, _model,
            &BIFFTableModel::entryTextsChanged);
    setEntryContent(content, {_form->search, _form->table, _model, _form->text, _form->loadProgress,
                              _form->stateText, _form->transport});
    // Comes last because a header has no sections to resize until the table has its model.
    _form->table->setColumnWidths();
}

BIFFDocumentWindow::~BIFFDocumentWindow() = default;
