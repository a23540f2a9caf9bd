#pragma once

// The playback layer's main queue on Qt: posted work runs on the application's thread from its
// event loop, in posting order.

namespace event_loop {

// Installs the queue for the process (idempotent); the windows and the command-line tool both
// use it. Call once a QCoreApplication exists.
void installMainQueue();

} // namespace event_loop
