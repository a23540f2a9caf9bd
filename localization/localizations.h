#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace localization {

// The localizations present in the resource directory (its lproj/<folder>s), as listed when the
// object was made.
class Localizations {
public:
    Localizations();

    // The folder that serves a language: the one named exactly like it ("de-AT"), else the one
    // named by its language code ("de"), else the first (by name) whose code matches ("de-DE").
    // '_' and '-' are the same separator; letter case is ignored. Null when none fits.
    QString folderFor(const QString &language) const;

    // The application's current localization: the folder of the first preferred language that
    // has one, else the development localization "en".
    QString current(const std::vector<std::string> &preferredLanguages) const;

    // lproj/<folder for language>/<name>.<type>; a null string when no such file exists.
    QString resourcePath(const QString &name, const QString &type, const QString &language) const;

private:
    QStringList folders_;
};

} // namespace localization
