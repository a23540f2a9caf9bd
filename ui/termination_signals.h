#pragma once

// SIGTERM (the desktop session ending), SIGINT and SIGHUP end the application the way its Quit
// command does: every window closes, then the event loop ends. A signal that was ignored when
// the program started stays ignored. Install it once the application object exists and before
// any audio device opens: the sound library puts handlers of its own only where it finds none,
// and those would swallow the signal.

namespace ui {

void installTerminationSignals();

} // namespace ui
