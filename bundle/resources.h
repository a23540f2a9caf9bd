#pragma once

// The application's resources: the files it ships (defaults, string tables, images, the MUS
// script), found by name in its resource directory.

#include <QString>

namespace bundle {

// The application's resource directory: $SKALD_RESOURCE_DIR when set, else
// <executable's dir>/../share/skaldwick when it exists, else (in a build that may use it) the
// source tree's resources/.
QString resourceDir();

// The resource file <name>.<type> (just <name> for an empty type) below the resource directory,
// optionally in a subfolder; a null string when there is no such file.
QString resourcePath(const QString &name, const QString &type = {}, const QString &subdir = {});

} // namespace bundle
