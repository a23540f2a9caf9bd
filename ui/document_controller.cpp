#include "ui/document_controller.h"

#include "file_names/file_names.h"
#include "localization/parlandi.h"
#include "ui/acm_window.h"
#include "ui/document.h"
#include "ui/document_types.h"
#include "ui/string_format.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <filesystem>

namespace ui {
namespace {

Error couldNotOpen(const QString &path) {
    Error error;
    error.domain = QStringLiteral("Skaldwick");
    error.localizedDescription =
        stringWithFormat(Parlandi::sharedParlandi().copyLocalizedTitle("__COULD_NOT_OPEN__"),
                         {QFileInfo(path).fileName()});
    error.filePath = path;
    return error;
}

// The same file, reached by whatever name.
bool sameFile(const QString &a, const QString &b) {
    if (a == b) return true;
    std::error_code error;
    return std::filesystem::equivalent(file_names::toBytes(a), file_names::toBytes(b), error);
}

} // namespace

DocumentController &DocumentController::sharedDocumentController() {
    // Lives for the process, like the documents it still holds at the end.
    static DocumentController *shared = new DocumentController;
    return *shared;
}

void DocumentController::registerDocumentClass(const QString &typeName, DocumentFactory factory) {
    _classes[typeName] = std::move(factory);
}

QString DocumentController::typeForContentsOfURL(const QString &path) const {
    return documentTypeForFile(path);
}

Document *DocumentController::openDocumentWithContentsOfURL(const QString &path) {
    const QString fullPath = file_names::absolutePath(path);
    for (Document *open : _documents) {
        if (!open->window() || !sameFile(open->fileURL(), fullPath)) continue;
        open->window()->raise();
        open->window()->activateWindow();
        return open;
    }

    const QString type = typeForContentsOfURL(fullPath);
    auto found = _classes.find(type);
    if (type.isNull() || found == _classes.end()) {
        presentError(couldNotOpen(fullPath));
        return nullptr;
    }
    std::unique_ptr<Document> document = found->second();
    document->setFileURL(fullPath);
    document->setFileType(type);
    std::optional<Error> error;
    if (!document->readFromURL(fullPath, type, &error)) {
        presentError(error ? *error : couldNotOpen(fullPath));
        return nullptr;
    }

    Document *opened = document.get();
    _documents.push_back(opened);
    if (!opened->makeWindow()) {
        _documents.pop_back();
        presentError(couldNotOpen(fullPath));
        return nullptr;
    }
    document.release(); // from here on deleted when its window closes (removeDocument)
    ACMWindow *window = opened->window();
    QObject::connect(window, &ACMWindow::didClose, opened,
                     [this, opened] { removeDocument(opened); });
    window->show();
    window->raise();
    window->activateWindow();
    return opened;
}

Document *DocumentController::currentDocument() const {
    return documentForWindow(QApplication::activeWindow());
}

Document *DocumentController::documentForWindow(const QWidget *window) const {
    if (!window) return nullptr;
    for (Document *document : _documents)
        if (document->window() == window) return document;
    return nullptr;
}

void DocumentController::openDocument(QObject *) {
    if (_openCommand) _openCommand(QApplication::activeWindow());
}

void DocumentController::terminate(QObject *) {
    closeAllDocuments();
    QCoreApplication::quit();
}

void DocumentController::closeAllDocuments() {
    const std::vector<Document *> open = _documents;
    for (Document *document : open) document->close();
}

void DocumentController::presentError(const Error &error, QWidget *window) {
    auto *box = new QMessageBox(QMessageBox::Warning, Parlandi::sharedParlandi().appName(),
                                error.localizedDescription, QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

void DocumentController::removeDocument(Document *document) {
    std::erase(_documents, document);
    // The window is still in its close handling; both go once control is back in the loop.
    document->deleteLater();
}

} // namespace ui
