// One QApplication for the test program, on a screen of twice the pixel density (every window's
// device pixel ratio 2).
#include "tests/support/qt/qt_environment.h"

#include <QByteArray>

namespace {

[[maybe_unused]] const bool environment = support::addQtEnvironment({
    .program = "ui_hidpi_tests",
    .beforeStart = [] { qputenv("QT_SCALE_FACTOR", "2"); },
});

} // namespace
