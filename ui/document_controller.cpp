#include "ui/document_controller.h"

#include "base/files.h"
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

// The same file, reached by whatever name.
bool sameFile(const QString &a, const QString &b) {
    if (a == b) return true;
    std::error_code error;
    return std::filesystem::equivalent(file_names::toBytes(a), file_names::toBytes(b), error);
}

QString localized(const char *key) {
    return Parlandi::sharedParlandi().copyLocalizedTitle(QString::fromLatin1(key));
}

QMessageBox *messageBox(const QString &text, const QString &informativeText, QWidget *window) {
    auto *box = new QMessageBox(QMessageBox::Warning, Parlandi::sharedParlandi().appName(), text,
                                QMessageBox::Ok, window);
    box->setInformativeText(informativeText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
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
    std::optional<Error> failure;
    Document *opened = open(path, failure);
    if (failure) showError(*failure);
    return opened;
}

void DocumentController::openFiles(const QStringList &paths) {
    std::vector<Error> failures;
    for (const QString &path : paths) {
        std::optional<Error> failure;
        open(path, failure);
        if (failure) failures.push_back(std::move(*failure));
    }
    showErrors(failures);
}

Document *DocumentController::open(const QString &path, std::optional<Error> &failure) {
    const QString fullPath = file_names::absolutePath(path);
    for (Document *open : _documents) {
        if (!open->window() || !sameFile(open->filePath(), fullPath)) continue;
        open->window()->raise();
        open->window()->activateWindow();
        return open;
    }

    // Before anything opens it: a named pipe would hold the application until someone writes.
    if (const base::Status readable = base::checkReadableFile(file_names::toBytes(fullPath));
        !readable) {
        failure = couldNotOpen(fullPath, sentenceFrom(readable.failure().reason));
        return nullptr;
    }
    const QString type = typeOfFile(fullPath);
    auto found = _classes.find(type);
    if (type.isNull() || found == _classes.end()) {
        failure = couldNotOpen(fullPath, localized("__NOT_A_KNOWN_KIND__"));
        return nullptr;
    }
    std::unique_ptr<Document> document = found->second();
    document->setFilePath(fullPath);
    document->setFileType(type);
    std::optional<Error> error;
    if (!document->read(fullPath, type, &error)) {
        failure = error ? *error : couldNotOpen(fullPath);
        return nullptr;
    }

    Document *opened = document.get();
    _documents.push_back(opened);
    if (!opened->makeWindow()) {
        _documents.pop_back();
        failure = couldNotOpen(fullPath, QStringLiteral("No window layout named ") +
                                             opened->windowNibName() + u'.');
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

void DocumentController::showError(const Error &error, QWidget *window) {
    messageBox(error.localizedDescription, error.localizedFailureReason, window)->open();
}

void DocumentController::showErrors(const std::vector<Error> &errors) {
    if (errors.size() <= 1) {
        if (!errors.empty()) showError(errors.front());
        return;
    }
    QStringList lines;
    for (const Error &error : errors) {
        const QString why = error.localizedFailureReason.isEmpty() ? error.localizedDescription
                                                                   : error.localizedFailureReason;
        lines.append(QFileInfo(error.filePath).fileName() + QStringLiteral(": ") +
                     QString(why).replace(u'\n', u' '));
    }
    const QString text = stringWithFormat(localized("__FILES_COULD_NOT_BE_OPENED__"),
                                          {QString::number(errors.size())});
    messageBox(text, lines.join(u'\n'), nullptr)->open();
}

void DocumentController::removeDocument(Document *document) {
    std::erase(_documents, document);
    // The window is still in its close handling; both go once control is back in the loop.
    document->deleteLater();
}

} // namespace ui
