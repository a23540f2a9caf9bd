// One QApplication for the whole program, with private settings, English texts and audio outputs
// the tests pull by hand.
#include "tests/support/qt/events.h"
#include "tests/support/qt/qt_environment.h"

[[maybe_unused]] static const bool environment =
    support::addQtEnvironment({.program = "game_tests",
                               .englishOnly = true,
                               .trackedOutputs = true,
                               .stopping = support::flushDeletions});
