// One QApplication for the whole test program, with private settings, the notification timer and
// audio outputs that the tests pull by hand.
#include "event_loop/notification_timer.h"
#include "tests/support/qt/qt_environment.h"
#include "tests/ui/gui_fixture.h"

namespace {

[[maybe_unused]] const bool environment = support::addQtEnvironment({
    .program = "ui_tests",
    .englishOnly = true,
    .trackedOutputs = true,
    .started = event_loop::installNotificationTimer,
    .stopping = uitest::closeEverything,
});

} // namespace
