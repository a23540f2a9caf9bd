#pragma once

// The file dialogs the application runs: the Open dialog and the export's save dialog. The
// document controller holds the dialogs in use, Qt's unless others were put in (a test's, which
// answers with chosen paths at once). Main thread only.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QFileDialog;
class QWidget;

namespace ui {

// How a dialog ended: accepted with the chosen files (absolute paths), or cancelled with none.
struct DialogAnswer {
    bool accepted = false;
    QStringList paths;
};

// The Open dialog: modal to parent (to the whole application when null), several existing files
// chosen through nameFilters, the first of which is shown; or, with folder, one existing folder.
struct OpenDialogRequest {
    QWidget *parent = nullptr;
    QString title;
    QStringList nameFilters;
    bool folder = false;
};

// A kind of file a save dialog offers: its name and its extensions, the first of which a chosen
// name without an extension gets while the kind is selected.
struct FileType {
    QString name;
    QStringList suffixes;
};

// The save dialog: modal to window alone, suggesting file in directory (null: the dialog's own
// choice). It offers the file types, the one of file's extension selected (else the first).
struct SaveDialogRequest {
    QWidget *window = nullptr;
    QString title;
    QString directory;
    QString file;
    std::vector<FileType> fileTypes;
};

// Runs exactly once per dialog. Accepted, it runs while the dialog still shows, so what it does
// is complete before the dialog goes away.
using SaveDialogDone = std::function<void(const DialogAnswer &answer)>;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // Returns once the dialog has ended.
    virtual DialogAnswer runOpenDialog(const OpenDialogRequest &request) = 0;
    // Shows the dialog and returns; done follows. The result is the dialog while it shows
    // (deleting it ends it as cancelled), null when it has ended already.
    virtual QWidget *openSaveDialog(const SaveDialogRequest &request, SaveDialogDone done) = 0;
};

// The application's dialogs: Qt's; the save dialog is always Qt's own widget (a native one may
// not stay modal to the window alone).
class QtFileDialogs : public FileDialogs {
public:
    // The Open dialog as it shows, not yet run. Closing it is not closing the application's last
    // window (at launch the caller decides); folders are always browsed into.
    static void configureOpenDialog(QFileDialog &dialog, const OpenDialogRequest &request);
    // The save dialog as it shows, not yet opened.
    static QFileDialog *makeSaveDialog(const SaveDialogRequest &request);

    DialogAnswer runOpenDialog(const OpenDialogRequest &request) override;
    QWidget *openSaveDialog(const SaveDialogRequest &request, SaveDialogDone done) override;
};

} // namespace ui
