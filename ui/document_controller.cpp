/*
 * Opens files as documents and keeps the list of those that are open. Both public ways of opening
 * make the path absolute and go through open, which either raises the window of a document that
 * already stands for the file or makes, reads and shows a new one, returning a failure for the
 * caller to tell. The closed signal of a window leads to removeDocument, which takes the document
 * off the list and retitles the windows that remain.
 */
#include "ui/document_controller.h"

#include "base/files.h"
#include "file_names/file_names.h"
#include "localization/parlandi.h"
#include "ui/acm_window.h"
#include "ui/distinct_names.h"
#include "ui/document.h"
#include "ui/document_types.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <filesystem>

namespace ui {
namespace {

// The same file, reached by whatever name.
bool sameFile(const QString &a, const QString &b) {
    if (a == b) return true;
    // With an error code given, equivalent returns false instead of throwing, so a path that does
    // not exist counts as another file.
    std::error_code error;
    return std::filesystem::equivalent(file_names::toBytes(a), file_names::toBytes(b), error);
}

} // namespace

DocumentController &DocumentController::shared() {
    // Lives for the process, like the documents it still holds at the end.
    static DocumentController *shared = new DocumentController;
    return *shared;
}

void DocumentController::registerDocumentClass(const QString &typeName, DocumentFactory factory) {
    _classes[typeName] = std::move(factory);
}

QString DocumentController::typeOfFile(const QString &path) const {
    return documentTypeForFile(path);
}

Document *DocumentController::openFile(const QString &path) {
    const QString fullPath = file_names::absolutePath(path);
    base::Result<Document *> opened = open(fullPath);
    if (!opened) {
        showError(openError(fullPath, opened.failure()));
        return nullptr;
    }
    return *opened;
}

void DocumentController::openFiles(const QStringList &paths) {
    std::vector<Error> failures;
    for (const QString &path : paths) {
        const QString fullPath = file_names::absolutePath(path);
        // A failure is kept and the loop goes on, so one bad file does not stop the others from
        // opening.
        if (base::Result<Document *> opened = open(fullPath); !opened)
            failures.push_back(openError(fullPath, opened.failure()));
    }
    showErrors(failures);
}

base::Result<Document *> DocumentController::open(const QString &path) {
    for (Document *open : _documents) {
        const QStringList opened = open->openedPaths();
        // A document whose window is gone is passed over, so its file is opened anew.
        if (!open->window() || std::none_of(opened.begin(), opened.end(),
                                            [&](const QString &p) { return sameFile(p, path); }))
            continue;
        open->window()->raise();
        open->window()->activateWindow();
        return open;
    }

    // Before anything opens it: a named pipe would hold the application until someone writes. A
    // game is a folder, whose catalog looks at its KEY index alike.
    const QString type = typeOfFile(path);
    if (base::Status readable = base::checkReadableFile(file_names::toBytes(path));
        !readable && type != kGameType)
        return readable.failure();
    auto found = _classes.find(type);
    if (type.isNull() || found == _classes.end())
        return base::Failure(message("__NOT_A_KNOWN_KIND__"));
    // Until it is released below, the document is destroyed on a failed read, before it has a
    // window or a place in the list.
    std::unique_ptr<Document> document = found->second();
    document->setFilePath(path);
    document->setFileType(type);
    if (base::Status read = document->read(path, type); !read) return read.failure();

    Document *opened = document.release(); // from here on deleted when its window closes
    _documents.push_back(opened);
    ACMWindow *window = opened->makeWindow();
    connect(window, &ACMWindow::closed, opened, [this, opened] { removeDocument(opened); });
    window->resize(window->sizeHint());
    // All windows are retitled, as a second file named Sounds.bif also changes the title of the
    // first.
    showTitles();
    window->show();
    window->raise();
    window->activateWindow();
    emit documentOpened(opened);
    return opened;
}

bool DocumentController::runOpenDialog() {
    return _openDialog && _openDialog(QApplication::activeWindow());
}

void DocumentController::quit() {
    closeAllDocuments();
    QCoreApplication::quit();
}

void DocumentController::closeAllDocuments() {
    // A copy, because a window that closes can erase its document from _documents while this loop
    // runs.
    const std::vector<Document *> open = _documents;
    for (Document *document : open) document->close();
}

void DocumentController::showError(const Error &error, QWidget *window) {
    messageBox(error, window)->open();
}

void DocumentController::showErrors(const std::vector<Error> &errors) {
    if (errors.size() == 1) showError(errors.front());
    if (errors.size() > 1) showError(openErrors(errors));
}

void DocumentController::showTitles() const {
    QStringList paths;
    for (const Document *document : _documents) paths.append(document->filePath());
    const QStringList titles = distinctNames(paths);
    // distinctNames keeps the order of the paths, so title i belongs to document i.
    for (size_t i = 0; i < _documents.size(); ++i)
        if (ACMWindow *window = _documents[i]->window())
            window->setWindowTitle(titles[static_cast<qsizetype>(i)]);
}

void DocumentController::removeDocument(Document *document) {
    // Off the list first, so that the remaining titles are worked out without this file.
    std::erase(_documents, document);
    showTitles();
    // The window is still in its close handling; both go once control is back in the loop.
    document->deleteLater();
}

} // namespace ui
