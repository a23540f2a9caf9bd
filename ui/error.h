#pragma once

#include "base/result.h"

#include <QString>

#include <string>

namespace ui {

// A failure reported to the user, such as a document that cannot be read. The message names the
// file in its text (localizedDescription) and says why in its informative text
// (localizedFailureReason).
struct Error {
    QString domain;
    int code = 0;
    QString localizedDescription;
    QString filePath;
    QString localizedFailureReason;
};

// "The file “name” could not be opened." in the domain "Skaldwick", with the reason.
Error couldNotOpen(const QString &path, const QString &reason = {});

// A reason as a sentence of its own: "not a BIFF archive" becomes "Not a BIFF archive.".
QString sentence(QString reason);
// The same for a reason the layers below hand back, its file names kept as bytes.
QString sentenceFrom(const std::string &reason);

// A failure a layer below handed back, as the informative text of a message about the file at
// path: its sentence, then its cause's on a line of its own, each after the name of the file it
// is about when that is another ("TOWNA.acm: The file is empty.").
QString reasonText(const base::Failure &failure, const QString &path);

} // namespace ui
