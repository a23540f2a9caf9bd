/*
 * Runs pending Qt work by hand, with deferred deletions as a separate, later step.
 */
#include "tests/support/qt/events.h"

#include "playback/notifications.h"

#include <QCoreApplication>
#include <QEvent>

namespace support {

void flushEvents() {
    playback::deliverNotifications();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void flushDeletions() {
    flushEvents();
    // Deferred deletes must be asked for by type; without a running event loop the plain calls
    // leave them queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace support
