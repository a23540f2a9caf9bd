/*
 * Finds the resource directory from the environment, the installed location or the source tree, in
 * that order, and builds file paths below it.
 */
#include "bundle/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace bundle {

QString resourceDir() {
    if (QString dir = qEnvironmentVariable("SKALD_RESOURCE_DIR"); !dir.isEmpty()) return dir;
    // Without an application object there is no executable directory to start from, so the path
    // stays null.
    const QString installed =
        QCoreApplication::instance()
            ? QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/skaldwick")
            : QString();
#ifdef SKALD_SOURCE_RESOURCE_DIR
    if (installed.isNull() || !QFileInfo(installed).isDir())
        return QStringLiteral(SKALD_SOURCE_RESOURCE_DIR);
#endif
    return installed;
}

QString resourcePath(const QString &name, const QString &type, const QString &subdir) {
    QString path = resourceDir();
    if (path.isEmpty()) return {};
    if (!subdir.isEmpty()) path += u'/' + subdir;
    path += u'/' + name;
    if (!type.isEmpty()) path += u'.' + type;
    // A directory of that name also gives the null string.
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace bundle
