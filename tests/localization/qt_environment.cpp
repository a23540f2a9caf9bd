// One QApplication for the whole test program, made before the first test.
#include "tests/support/qt/qt_environment.h"

namespace {

[[maybe_unused]] const bool environment =
    support::addQtEnvironment({.program = "loc_tests", .version = "2.5"});

} // namespace
