#pragma once

// The playback layer's main queue on Qt: posted work runs on the application's thread from its
// event loop, in posting order.

namespace ui {

// Installs the queue for the process (idempotent). Call once a QApplication exists.
void installMainQueue();

} // namespace ui
