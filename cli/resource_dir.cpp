/*
 * Finds resource files in the first directory that qualifies. A file absent from that directory is
 * not looked for in the others.
 */
#include "cli/resource_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace cli {

QString resourceDir() {
    if (QString dir = qEnvironmentVariable("SKALD_RESOURCE_DIR"); !dir.isEmpty()) return dir;
    // applicationDirPath() needs the application object; before it exists, the installed directory
    // is passed over.
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath() + "/../share/skaldwick";
        if (QFileInfo(installed).isDir()) return QDir::cleanPath(installed);
    }
    return QStringLiteral(SKALD_SOURCE_RESOURCE_DIR);
}

QString resourcePath(const QString &name) {
    const QString path = resourceDir() + u'/' + name;
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace cli
