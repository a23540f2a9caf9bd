#pragma once

// The file panels the application runs: the Open panel and the save sheet. The document
// controller holds the panels in use, Qt's file dialogs unless others were put in (a test's,
// which answers with chosen paths and a return code). Main thread only.

#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QWidget;

namespace ui {

// How a panel ended: returnCode 1 for the OK button, 0 for Cancel; the chosen files (absolute
// paths) with 1, none with 0.
struct PanelAnswer {
    int returnCode = 0;
    QStringList paths;
};

// The Open panel: modal to parent (to the whole application when null), several existing files
// chosen through nameFilters, the first of which is shown.
struct OpenPanelRequest {
    QWidget *parent = nullptr;
    QString title;
    QStringList nameFilters;
};

// The save sheet: modal to window alone, suggesting file in directory (null: the panel's own
// choice); it lists files of fileType and of otherFileTypes, and a chosen name without an
// extension gets fileType.
struct SaveSheetRequest {
    QWidget *window = nullptr;
    QString title;
    QString directory;
    QString file;
    QString fileType;
    QStringList otherFileTypes;
};

// Runs exactly once per sheet. With returnCode 1 it runs while the sheet still shows, so what it
// does is complete before the sheet goes away.
using SavePanelDidEnd = std::function<void(const PanelAnswer &answer)>;

class FilePanels {
public:
    virtual ~FilePanels() = default;

    // Returns once the panel has ended.
    virtual PanelAnswer runModalOpenPanel(const OpenPanelRequest &request) = 0;
    // Shows the sheet and returns; didEnd follows. The result is the sheet while it shows
    // (deleting it ends it as cancelled), null when it has ended already.
    virtual QWidget *beginSaveSheet(const SaveSheetRequest &request, SavePanelDidEnd didEnd) = 0;
};

// The application's panels: Qt's file dialogs; the save sheet is always Qt's own (a native one may
// not stay modal to the window alone).
class QtFilePanels : public FilePanels {
public:
    // The Open panel as it shows, not yet run. Closing it is not closing the application's last
    // window (at launch the caller decides); folders are always browsed into.
    static void configureOpenPanel(QFileDialog &panel, const OpenPanelRequest &request);
    // The save sheet as it shows, not yet begun.
    static QFileDialog *makeSaveSheet(const SaveSheetRequest &request);

    PanelAnswer runModalOpenPanel(const OpenPanelRequest &request) override;
    QWidget *beginSaveSheet(const SaveSheetRequest &request, SavePanelDidEnd didEnd) override;
};

} // namespace ui
