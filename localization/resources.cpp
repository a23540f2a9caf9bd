/*
 * Locates the resource directory and builds paths to files below it, including those in
 * per-language lproj folders. Each lookup of a file works out the directory afresh, whereas the
 * list of language folders is taken once at construction. Null strings stand for "not found"
 * throughout.
 */
#include "localization/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace localization {
namespace {

QString normalized(QString language) {
    return language.replace(u'_', u'-').toLower();
}

QString languageCode(const QString &normalizedLanguage) {
    return normalizedLanguage.section(u'-', 0, 0);
}

} // namespace

QString resourceDir() {
    // A variable that is set but empty counts as unset.
    if (QString dir = qEnvironmentVariable("SKALD_RESOURCE_DIR"); !dir.isEmpty()) return dir;
    const QString installed =
        QCoreApplication::instance()
            ? QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/skaldwick")
            : QString();
#ifdef SKALD_SOURCE_RESOURCE_DIR
    if (installed.isNull() || !QFileInfo(installed).isDir())
        return QStringLiteral(SKALD_SOURCE_RESOURCE_DIR);
#endif
    // Without a source directory compiled in, this path is returned even if no such directory
    // exists.
    return installed;
}

QString resourcePath(const QString &name, const QString &type, const QString &subdir) {
    QString path = resourceDir();
    if (path.isEmpty()) return {};
    if (!subdir.isEmpty()) path += u'/' + subdir;
    path += u'/' + name;
    if (!type.isEmpty()) path += u'.' + type;
    // A directory of that name does not count. For "Localizable", "strings" and "lproj/de" the
    // path ends in /lproj/de/Localizable.strings.
    return QFileInfo(path).isFile() ? path : QString();
}

Localizations::Localizations()
    : folders_(
          QDir(resourceDir() + "/lproj").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
}

QString Localizations::folderFor(const QString &language) const {
    const QString wanted = normalized(language);
    if (wanted.isEmpty()) return {};
    const QString code = languageCode(wanted);
    QString best;
    // Starting at the "no match" rank means an unrelated folder is never taken and best stays
    // null.
    int bestRank = 3;
    for (const QString &folder : folders_) {
        const QString have = normalized(folder);
        const int rank = have == wanted ? 0 : have == code ? 1 : languageCode(have) == code ? 2 : 3;
        if (rank < bestRank) {
            best = folder;
            bestRank = rank;
        }
    }
    return best;
}

QString Localizations::current(const std::vector<std::string> &preferredLanguages) const {
    for (const std::string &language : preferredLanguages)
        if (QString folder = folderFor(QString::fromStdString(language)); !folder.isNull())
            return folder;
    return QStringLiteral("en");
}

QString Localizations::resourcePath(const QString &name, const QString &type,
                                    const QString &language) const {
    const QString folder = folderFor(language);
    if (folder.isNull()) return {};
    // The qualifier is needed: inside this member the plain name would find the member itself, not
    // the free function.
    return localization::resourcePath(name, type, "lproj/" + folder);
}

} // namespace localization
