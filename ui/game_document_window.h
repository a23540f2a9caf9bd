#pragma once

// The window of a game (layout resources/layouts/GameDocument.ui): an entry window
// (ui/entry_window.h) with the search field, the table of the game's sounds over a
// GameTableModel, the selected sound's text, the loading progress, the export's progress with
// its Cancel button, the state line and the transport panel. It shows at once and empty; the
// document's loader starts once the window has been painted, and the table fills as it reports,
// its first row selected when rows first come.
//
// Beside the player window's menus, the File menu, and the table's context menu, carry Export
// Selected (a format each: the selected sounds into a chosen folder), Replace With… (a sound file
// chosen in the Open dialog) and Restore Original. A failure is told in a message box on the
// window. The items are named ("exportSelectedAIFF", ...WAV, ...FLAC, ...ACM, "replaceWith",
// "restoreOriginal"), as the controls are in the layout.

#include "playback/export.h"
#include "ui/entry_window.h"

#include <memory>

class GameDocument;
class GameTableModel;
class QAction;
class QMenu;

namespace Ui {
class GameDocument;
}

class GameDocumentWindow : public EntryWindow {
    Q_OBJECT

public:
    explicit GameDocumentWindow(GameDocument &document);
    ~GameDocumentWindow() override;

public slots:
    // The folder dialog, then the selected sounds are exported into the chosen folder.
    void exportSelection(ExportFormat format);
    // The Open dialog for a sound file, then the selected sound is replaced by it.
    void replaceSelected();
    void restoreSelected();

private:
    void addMenuItems();
    void updateActions();
    void showExportProgress(size_t done, size_t count);
    void finishExport();

    GameDocument &_document;
    std::unique_ptr<Ui::GameDocument> _form;
    GameTableModel *_model;
    QMenu *_exportMenu = nullptr;
    QAction *_exportActions[4] = {};
    QAction *_replace = nullptr;
    QAction *_restore = nullptr;
};
