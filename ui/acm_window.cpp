#include "ui/acm_window.h"

#include "file_names/file_names.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace {

// Hands the key events of every widget inside a document window to that window first, as if
// they went through the window's own event dispatch.
class WindowKeyFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
            type != QEvent::ShortcutOverride)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget) return false;
        auto *window = qobject_cast<ACMWindow *>(widget->window());
        return window && window->filterKeyEvent(event);
    }
};

void installKeyFilter() {
    static QPointer<WindowKeyFilter> filter;
    if (filter || !qApp) return;
    filter = new WindowKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

// The local files among what is dragged, in their order.
QStringList localFiles(const QMimeData *data) {
    QStringList files;
    if (!data) return files;
    for (const QUrl &url : data->urls())
        if (QString file = file_names::fromFileUrl(url); !file.isNull()) files.append(file);
    return files;
}

} // namespace

ACMWindow::ACMWindow(QWidget *parent) : QMainWindow(parent) {
    installKeyFilter();
    setAcceptDrops(true);
}

ACMWindow::~ACMWindow() = default;

bool ACMWindow::filterKeyEvent(QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Space) return false;
    // Qt repeats releases along with presses while a key is held; only the real release counts.
    if (type == QEvent::KeyRelease && !key->isAutoRepeat()) emit spaceBarReleased();
    // An accepted override keeps shortcuts from firing; the press then arrives and ends here.
    event->accept();
    return true;
}

bool ACMWindow::event(QEvent *event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate) emit activated();
    if (event->type() == QEvent::Paint && !_painted) {
        _painted = true;
        // Once this paint has reached the screen.
        QMetaObject::invokeMethod(this, &ACMWindow::firstPainted, Qt::QueuedConnection);
    }
    return handled;
}

void ACMWindow::closeEvent(QCloseEvent *event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted() || _closed) return;
    _closed = true;
    emit closing();
    emit closed();
}

void ACMWindow::dragEnterEvent(QDragEnterEvent *event) {
    if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ACMWindow::dragMoveEvent(QDragMoveEvent *event) {
    if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ACMWindow::dropEvent(QDropEvent *event) {
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    // Opened once the drop is over: a playlist's script may take a moment.
    QMetaObject::invokeMethod(
        this, [this, files] { emit filesDropped(files); }, Qt::QueuedConnection);
}
