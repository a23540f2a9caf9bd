// One QApplication for the whole program, named like the real one, with private settings, English
// texts and audio outputs that the tests pull by hand (the SDL tests: SDL's dummy driver); for the
// MPRIS tests, on a session bus of the program's own.
#include "tests/support/qt/qt_environment.h"

#include <cstdlib>

namespace {

[[maybe_unused]] const bool environment = support::addQtEnvironment({
    .program = SKALD_TEST_PROGRAM,
    .version = "9.8.7",
    .organization = "Skaldwick",
    .trackedOutputs = SKALD_TRACKED_OUTPUTS,
    .privateSessionBus = SKALD_PRIVATE_SESSION_BUS,
    .beforeStart =
        [] {
            setenv("LANGUAGE", "en", 1);
            if (!std::getenv("SKALD_RESOURCE_DIR"))
                setenv("SKALD_RESOURCE_DIR", SKALD_SOURCE_RESOURCE_DIR, 1);
        },
});

} // namespace
