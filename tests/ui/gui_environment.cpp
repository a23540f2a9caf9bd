// One QApplication for the whole test program, with private settings, the Qt main queue and
// audio outputs that the tests pull by hand.
#include "event_loop/main_queue.h"
#include "tests/support/qt/qt_environment.h"
#include "tests/ui/gui_fixture.h"

namespace {

[[maybe_unused]] const bool environment = support::addQtEnvironment({
    .program = "ui_tests",
    .englishOnly = true,
    .trackedOutputs = true,
    .started = event_loop::installMainQueue,
    .stopping = uitest::closeEverything,
});

} // namespace
