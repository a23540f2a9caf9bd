#include "ui/distinct_names.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace ui {
namespace {

// The folders a path lies in, the nearest first.
QStringList foldersOf(const QString &path) {
    QStringList folders = QFileInfo(path).path().split(u'/', Qt::SkipEmptyParts);
    std::reverse(folders.begin(), folders.end());
    return folders;
}

// How many of their nearest folders two paths share.
qsizetype sharedFolders(const QStringList &a, const QStringList &b) {
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

} // namespace

QStringList distinctNames(const QStringList &paths) {
    std::vector<QStringList> folders;
    QStringList names;
    for (const QString &path : paths) {
        folders.push_back(foldersOf(path));
        names.append(QFileInfo(path).fileName());
    }
    QStringList distinct;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // One folder more than it shares with any other file of its name.
        qsizetype shown = 0;
        for (qsizetype j = 0; j < paths.size(); ++j)
            if (j != i && names[j] == names[i] && paths[j] != paths[i])
                shown = std::max(shown, sharedFolders(folders[i], folders[j]) + 1);
        if (shown == 0) {
            distinct.append(names[i]);
            continue;
        }
        QStringList nearest = folders[i].mid(0, shown);
        std::reverse(nearest.begin(), nearest.end());
        const QString where = nearest.isEmpty() ? QStringLiteral("/") : nearest.join(u'/');
        distinct.append(names[i] + QStringLiteral(" — ") + where);
    }
    return distinct;
}

} // namespace ui
