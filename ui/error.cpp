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
    return sentence(file_names::fromBytes(reason));
}

} // namespace ui
