#include "cli/qt_main_queue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace cli {

void QtMainQueue::post(std::function<void()> closure) {
    // Posting an event is safe from any thread and never waits for the main thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [closure = std::move(closure)] { closure(); },
        Qt::QueuedConnection);
}

} // namespace cli
