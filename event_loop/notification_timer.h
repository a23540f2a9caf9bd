#pragma once

// The playback layer's notifications on Qt: while a renderer plays, a timer of the application's
// event loop collects what the audio thread noted, at display rate, and hands it to the
// delegates on the application's thread.

class QTimer;

namespace event_loop {

// Installs the timer on the application (idempotent); the windows and the command-line tool both
// use it. Call once a QCoreApplication exists, on its thread; the timer goes with it.
void installNotificationTimer();
// The installed timer; null when there is none.
QTimer *notificationTimer();

} // namespace event_loop
