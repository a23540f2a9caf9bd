#pragma once

// The application's resources as the command-line tool finds them. The localizer has the same
// lookup, but it lives in a layer that needs Qt Widgets.

#include <QString>

namespace cli {

// $SKALD_RESOURCE_DIR when set, else <executable's dir>/../share/skaldwick when it exists, else
// the source tree's resources/.
QString resourceDir();

// The resource file name below the resource directory; a null string when it is not a file.
QString resourcePath(const QString &name);

} // namespace cli
