#pragma once

#include <QString>

#include <string>
#include <vector>

namespace localization {

// The application's resource directory: $SKALD_RESOURCE_DIR when set, else
// <executable's dir>/../share/skaldwick when it exists, else the source tree's resources/.
QString resourceDir();

// The resource file <name>.<type> (just <name> for an empty type) below the resource directory,
// optionally in a subfolder; a null string when there is no such file.
QString resourcePath(const QString &name, const QString &type = {}, const QString &subdir = {});

// The lproj folder name that serves a language: the folder named exactly like it ("de-AT"), else
// the one named by its language code ("de"), else the first (by name) whose code matches
// ("de-DE"). '_' and '-' are the same separator; letter case is ignored. Null when none fits.
QString localizationFolder(const QString &language);

// The application's current localization: the folder of the first preferred language that has
// one, else the development localization "en".
QString currentLocalization(const std::vector<std::string> &preferredLanguages);

// lproj/<folder for language>/<name>.<type>; a null string when no such file exists.
QString localizedResourcePath(const QString &name, const QString &type, const QString &language);

} // namespace localization
