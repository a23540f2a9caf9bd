/*
 * Hands SIGTERM, SIGINT and SIGHUP to one handler, which quits through the shared
 * DocumentController whichever of them came.
 */
#include "ui/termination_signals.h"

#include "ui/document_controller.h"

namespace ui {

std::unique_ptr<event_loop::TerminationSignals> quitOnTerminationSignals() {
    return std::make_unique<event_loop::TerminationSignals>(
        std::initializer_list<int>{SIGTERM, SIGINT, SIGHUP},
        [](int) { DocumentController::shared().quit(); });
}

} // namespace ui
