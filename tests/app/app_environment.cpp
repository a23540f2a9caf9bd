// One QApplication for the whole program, named like the real one, with private settings, English
// texts and audio outputs that the tests pull by hand.
#include "tests/support/qt/qt_environment.h"

#include <cstdlib>

namespace {

[[maybe_unused]] const bool environment = support::addQtEnvironment({
    .program = "app_tests",
    .version = "9.8.7",
    .organization = "Skaldwick",
    .trackedOutputs = true,
    .beforeStart =
        [] {
            setenv("LANGUAGE", "en", 1);
            if (!std::getenv("SKALD_RESOURCE_DIR"))
                setenv("SKALD_RESOURCE_DIR", SKALD_SOURCE_RESOURCE_DIR, 1);
        },
});

} // namespace
