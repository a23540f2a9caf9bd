/*
 * Builds the errors and texts shown to the user from the failures of lower layers. Reasons arrive
 * as bytes, become sentences in sentenceFrom, and are either put into an Error by couldNotOpen or
 * joined line by line by reasonText.
 */
#include "ui/error.h"

#include "file_names/file_names.h"
#include "localization/parlandi.h"
#include "ui/string_format.h"

#include <QFileInfo>
#include <QStringList>

namespace ui {

Error couldNotOpen(const QString &path, const QString &reason) {
    Error error;
    error.domain = QStringLiteral("Skaldwick");
    error.localizedDescription =
        stringWithFormat(Parlandi::sharedParlandi().copyLocalizedTitle("__COULD_NOT_OPEN__"),
                         {QFileInfo(path).fileName()});
    error.filePath = path;
    error.localizedFailureReason = reason;
    return error;
}

QString sentence(QString reason) {
    reason = reason.trimmed();
    // Empty stays empty, with no lone full stop, so callers can still test for a missing reason;
    // it also keeps reason[0] within bounds.
    if (reason.isEmpty()) return reason;
    reason[0] = reason[0].toUpper();
    if (!reason.endsWith(u'.')) reason += u'.';
    return reason;
}

QString sentenceFrom(const std::string &reason) {
    return sentence(file_names::fromBytes(reason));
}

QString reasonText(const base::Failure &failure, const QString &path) {
    const std::string about = file_names::toBytes(path);
    QStringList lines;
    // Walks from the outermost failure down to its root cause, which has no cause of its own.
    for (const base::Failure *f = &failure; f; f = f->cause.get()) {
        QString line = sentenceFrom(f->reason);
        // Paths are compared as bytes, so another spelling of the same path gets the name prefix.
        if (!f->file.empty() && f->file != about)
            line =
                QFileInfo(file_names::fromBytes(f->file)).fileName() + QStringLiteral(": ") + line;
        lines.append(line);
    }
    return lines.join(u'\n');
}

} // namespace ui
