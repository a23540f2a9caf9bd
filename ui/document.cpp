/*
 * Gives the base document its default reading path, which loads the whole file and hands the bytes
 * to readData, and keeps its window through a pointer that clears itself.
 */
#include "ui/document.h"

#include "base/files.h"
#include "file_names/file_names.h"
#include "ui/acm_window.h"
#include "ui/error.h"

#include <QFileInfo>

namespace ui {

Document::Document() = default;

Document::~Document() {
    // Null when the window has already gone; deleting null does nothing.
    delete _window.data();
}

QString Document::displayName() const {
    return QFileInfo(_filePath).fileName();
}

base::Status Document::read(const QString &path, const QString &type) {
    base::Result<std::vector<uint8_t>> bytes = base::readFile(file_names::toBytes(path));
    if (!bytes) return bytes.failure();
    return readData(base::makeBytes(std::move(*bytes)), type);
}

base::Status Document::readData(const base::Bytes &, const QString &) {
    return base::Failure(message("__NOT_A_KNOWN_KIND__"));
}

void Document::close() {
    if (_window) _window->close();
}

ACMWindow *Document::makeWindow() {
    _window = createWindow();
    return _window;
}

} // namespace ui
