#include "ui/termination_signals.h"

#include "event_loop/termination_signals.h"
#include "ui/document_controller.h"

#include <QCoreApplication>

namespace ui {

void installTerminationSignals() {
    if (!QCoreApplication::instance()) return;
    // Lives for the process: the application may be asked to end until the very end.
    [[maybe_unused]] static const auto *handlers =
        new event_loop::TerminationSignals({SIGTERM, SIGINT, SIGHUP}, [](int) {
            DocumentController::sharedDocumentController().terminate(nullptr);
        });
}

} // namespace ui
