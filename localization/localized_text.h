#pragma once

// The one way from the layers' words (base::Text, base::Failure) to what the windows show.

#include "base/result.h"
#include "base/text.h"

#include <QString>

namespace localization {

// The text in the user's language: each phrase's key through the string tables (its English when
// no table has the key), its arguments the same way, words as they are.
QString localizedText(const base::Text &text);

// A clause as a sentence of its own: "the file is empty" becomes "The file is empty.".
QString sentence(QString clause);

// A failure as the informative text of a message about the file at path: its sentence, then its
// cause's on a line of its own, each after the name of the file it is about when that is another
// ("TOWNA.acm: The file is empty.").
QString reasonText(const base::Failure &failure, const QString &path = {});

} // namespace localization
