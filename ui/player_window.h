#pragma once

// The window of a player document: the document menus, a transport panel bound to the document,
// and the export's save dialog. Its subclass builds its layout's form into the content and hands it
// over with the form's transport panel (setContent); the window's notices (activated, closing,
// the space bar) reach the document. A view above the transport panel, or another kind of
// document's controls, fit in the subclass's form without the base knowing them.

#include "ui/acm_window.h"
#include "ui/document_menus.h"
#include "ui/file_dialogs.h"

#include <QPointer>

class ACMDocumentCommon;
class TransportPanel;

class PlayerWindow : public ACMWindow {
    Q_OBJECT

public:
    explicit PlayerWindow(ACMDocumentCommon &document);
    ~PlayerWindow() override;

    ui::DocumentMenus &menus() { return _menus; }
    TransportPanel *transport() const { return _transport; }

public slots:
    // The Export AIFF… command: the save dialog on this window, suggesting the document's name and
    // offering every format the export writes (AIFF, WAV, FLAC and the games' ACM).
    void exportAIFF();
    // The dialog ended: with OK, exports to the chosen file before the dialog goes away; a failure
    // is shown in a message box on the window.
    void finishExport(const ui::DialogAnswer &answer);

protected:
    // The window's content, with the transport panel in it; then the window is localized.
    void setContent(QWidget *content, TransportPanel *transport);

private:
    ACMDocumentCommon &_document;
    ui::DocumentMenus _menus;
    TransportPanel *_transport = nullptr;
    QPointer<QWidget> _saveDialog;
};
