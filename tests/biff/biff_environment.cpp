// One QApplication for the whole program, with private settings, English texts, notifications
// the tests deliver by hand and audio outputs the tests pull by hand.
#include "tests/biff/biff_fixture.h"
#include "tests/support/qt/qt_environment.h"

namespace {

[[maybe_unused]] const bool environment = support::addQtEnvironment({
    .program = "biff_tests",
    .englishOnly = true,
    .trackedOutputs = true,
    .stopping = bifftest::flushDeletions,
});

} // namespace
