#pragma once

// SIGTERM (the desktop session ending), SIGINT and SIGHUP end the application the way its Quit
// command does: every window closes, then the event loop ends. Installed once for the process;
// call it once the application object exists and before any audio device opens.

namespace ui {

void installTerminationSignals();

} // namespace ui
