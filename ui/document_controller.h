#pragma once

// The application's document controller: opens files as documents of the class registered for
// their type (document_types.h), lists the open documents in opening order and forgets each one
// when its window closes. Main thread only.

#include "base/result.h"
#include "ui/error.h"
#include "ui/file_dialogs.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace ui {

class Document;

class DocumentController : public QObject {
    Q_OBJECT

public:
    static DocumentController &shared();

    using DocumentFactory = std::function<std::unique_ptr<Document>()>;
    // The class that opens files of a type; a later registration replaces an earlier one.
    void registerDocumentClass(const QString &typeName, DocumentFactory factory);

    // The type name of a file; a null string when none fits (document_types.h).
    QString typeOfFile(const QString &path) const;

    // Opens the file as a new document and shows its window; a file already open brings its
    // window to the front instead. On failure the user is told why and no window opens; the
    // result is then null.
    Document *openFile(const QString &path);
    // The same for files opened together (named at launch, chosen in the Open dialog, dropped):
    // those that fail are told in one message, a line each.
    void openFiles(const QStringList &paths);

    // The open documents, in the order they were opened.
    const std::vector<Document *> &documents() const { return _documents; }

    // The Open… command: the application's Open dialog, modal to the active window, which opens
    // the files chosen in it. False when it was cancelled (or there is none).
    bool runOpenDialog();
    using OpenDialog = std::function<bool(QWidget *parent)>;
    void setOpenDialog(OpenDialog dialog) { _openDialog = std::move(dialog); }
    // The Open dialog and the save dialog that the application and the documents run: Qt's unless
    // others were put in (not owned; null gives Qt's back).
    FileDialogs &fileDialogs() { return _fileDialogs ? *_fileDialogs : _qtFileDialogs; }
    void setFileDialogs(FileDialogs *dialogs) { _fileDialogs = dialogs; }
    // The Quit command: closes every window, then ends the event loop.
    void quit();
    // Closes every document's window (each document then goes as usual).
    void closeAllDocuments();

    // Shows the error with its informative text (non-blocking, modal to window when one is
    // given).
    void showError(const Error &error, QWidget *window = nullptr);
    // One error as showError does; several in one message, a line each.
    void showErrors(const std::vector<Error> &errors);

signals:
    // A document's window has shown for the first time.
    void documentOpened(ui::Document *document);

private:
    DocumentController() = default;

    // Opens as openFile does; a failure is returned instead of told.
    base::Result<Document *> open(const QString &path);

    void removeDocument(Document *document);
    // Each window's title: its file's name, with folders where two open files share it.
    void showTitles() const;

    std::map<QString, DocumentFactory> _classes;
    std::vector<Document *> _documents;
    OpenDialog _openDialog;
    QtFileDialogs _qtFileDialogs;
    FileDialogs *_fileDialogs = nullptr;
};

} // namespace ui
