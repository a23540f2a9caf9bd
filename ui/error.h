#pragma once

#include "base/result.h"
#include "localization/localized_text.h"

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

// The localizer's: a clause as a sentence, and a failure in the user's language.
using localization::reasonText;
using localization::sentence;
// A reason the layers below hand back as words, its file names kept as bytes, as a sentence.
QString sentenceFrom(const std::string &reason);

} // namespace ui
