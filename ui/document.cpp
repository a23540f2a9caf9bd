#include "ui/document.h"

#include "base/files.h"
#include "base/log.h"
#include "file_names/file_names.h"
#include "ui/acm_window.h"
#include "ui/layout_registry.h"

#include <QFileInfo>

namespace ui {

Document::Document() = default;

Document::~Document() {
    delete _window.data();
}

QString Document::displayName() const {
    return QFileInfo(_filePath).fileName();
}

bool Document::read(const QString &path, const QString &type, std::optional<Error> *error) {
    base::Result<std::vector<uint8_t>> bytes = base::readFile(file_names::toBytes(path));
    if (!bytes) {
        if (error) *error = couldNotOpen(path, sentenceFrom(bytes.failure().reason));
        return false;
    }
    return readData(base::makeBytes(std::move(*bytes)), type, error);
}

bool Document::readData(const base::Bytes &, const QString &, std::optional<Error> *) {
    return false;
}

void Document::windowControllerDidLoadNib(ACMWindow *) {}

bool Document::respondsToCommand(MenuCommand command) const {
    return command == MenuCommand::Close;
}

bool Document::validateMenuItem(QAction *) {
    return true;
}

void Document::performCommand(MenuCommand command, QObject *) {
    if (command == MenuCommand::Close) close();
}

void Document::close() {
    if (_window) _window->close();
}

void Document::noteStateChanged() {
    if (_window) validateDocumentMenus(*this, *_window);
}

void Document::connectLayout(QWidget *) {}

bool Document::makeWindow() {
    auto *window = new ACMWindow;
    _window = window;
    installDocumentMenus(*this, *window);
    auto *content = new QWidget;
    if (!loadLayout(windowNibName(), content)) {
        base::log("No window layout named %s", qPrintable(windowNibName()));
        delete content;
        return false;
    }
    window->setCentralWidget(content);
    connectLayout(content);
    window->setDelegate(this);
    windowControllerDidLoadNib(window);
    window->setWindowTitle(displayName());
    window->resize(window->sizeHint());
    connect(window, &ACMWindow::didBecomeMain, this, &Document::noteStateChanged);
    noteStateChanged();
    return true;
}

} // namespace ui
