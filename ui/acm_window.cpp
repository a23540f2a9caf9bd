#include "ui/acm_window.h"

#include "ui/window_delegate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>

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
        return window && window->sendEvent(event);
    }
};

void installKeyFilter() {
    static QPointer<WindowKeyFilter> filter;
    if (filter || !qApp) return;
    filter = new WindowKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace

ACMWindow::ACMWindow(QWidget *parent) : QMainWindow(parent) {
    installKeyFilter();
}

ACMWindow::~ACMWindow() = default;

bool ACMWindow::sendEvent(QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Space) return false;
    // Qt repeats releases along with presses while a key is held; only the real release counts.
    if (type == QEvent::KeyRelease && !key->isAutoRepeat() && _delegate &&
        _delegate->answersWindowDidReceiveSpace())
        _delegate->windowDidReceiveSpace(this);
    // An accepted override keeps shortcuts from firing; the press then arrives and ends here.
    event->accept();
    return true;
}

bool ACMWindow::event(QEvent *event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate) {
        if (_delegate) _delegate->windowDidBecomeMain(this);
        emit didBecomeMain();
    }
    return handled;
}

void ACMWindow::closeEvent(QCloseEvent *event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted() || _closed) return;
    _closed = true;
    if (_delegate) _delegate->windowWillClose(this);
    emit didClose();
}
