#include "ui/error.h"

#include "file_names/file_names.h"
#include "localization/parlandi.h"
#include "ui/string_format.h"

#include <QFileInfo>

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

QString sentenceFrom(const std::string &reason) {
    QString text = file_names::fromBytes(reason).trimmed();
    if (text.isEmpty()) return text;
    text[0] = text[0].toUpper();
    if (!text.endsWith(u'.')) text += u'.';
    return text;
}

} // namespace ui
