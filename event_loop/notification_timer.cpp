#include "event_loop/notification_timer.h"

#include "playback/notifications.h"

#include <QCoreApplication>
#include <QTimer>

namespace event_loop {
namespace {
const QString kName = QStringLiteral("playbackNotifications");
}

QTimer *notificationTimer() {
    QCoreApplication *app = QCoreApplication::instance();
    return app ? app->findChild<QTimer *>(kName, Qt::FindDirectChildrenOnly) : nullptr;
}

void installNotificationTimer() {
    if (notificationTimer()) return;
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setObjectName(kName);
    // About 30 times a second: as often as a slider or a time text can show a change.
    timer->setInterval(33);
    // It runs only while something plays: the delivery that finds nothing playing has handed
    // over the last news, and the next start wakes it again.
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (!playback::deliverNotifications()) timer->stop();
    });
    QObject::connect(timer, &QObject::destroyed, [] { playback::setDeliveryWakeUp({}); });
    playback::setDeliveryWakeUp([timer] {
        if (!timer->isActive()) timer->start();
    });
}

} // namespace event_loop
