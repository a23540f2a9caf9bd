#pragma once

// SIGTERM (the desktop session ending), SIGINT and SIGHUP end the application the way its Quit
// command does: every window closes, then the event loop ends. Keep the handlers while the
// application object lives; make them once it exists and before any audio device opens.

#include "event_loop/termination_signals.h"

#include <memory>

namespace ui {

std::unique_ptr<event_loop::TerminationSignals> quitOnTerminationSignals();

} // namespace ui
