/*
 * Turns the layers' texts and failures into display strings. A text is translated and filled in as
 * bytes and becomes a QString only at the end; reasonText then makes each failure in a cause chain
 * one sentence on its own line.
 */
#include "localization/localized_text.h"

#include "file_names/file_names.h"
#include "localization/parlandi.h"

#include <QFileInfo>
#include <QStringList>

namespace localization {
namespace {

// As bytes, so that file names among the arguments reach the display as the system holds them.
std::string localizedBytes(const base::Text &text) {
    const base::Phrase *phrase = text.phrase();
    if (!phrase) return text.words();
    const QString key = QString::fromUtf8(phrase->key.data(), phrase->key.size());
    // The lookup gives the key back unchanged when nothing replaces it, which is what selects the
    // English below.
    const QString translated = Parlandi::sharedParlandi().copyLocalizedTitle(key);
    const std::string format =
        translated == key ? std::string(phrase->english) : translated.toStdString();
    std::vector<std::string> arguments;
    arguments.reserve(text.arguments().size());
    // Arguments may be phrases themselves, so each is translated before the outer format takes it.
    for (const base::Text &argument : text.arguments())
        arguments.push_back(localizedBytes(argument));
    return base::fillFormat(format, arguments);
}

} // namespace

QString localizedText(const base::Text &text) {
    return file_names::fromBytes(localizedBytes(text));
}

QString sentence(QString clause) {
    clause = clause.trimmed();
    if (clause.isEmpty()) return clause;
    clause[0] = clause[0].toUpper();
    if (!clause.endsWith(u'.')) clause += u'.';
    return clause;
}

QString reasonText(const base::Failure &failure, const QString &path) {
    const std::string about = file_names::toBytes(path);
    QStringList lines;
    for (const base::Failure *f = &failure; f; f = f->cause.get()) {
        QString line = sentence(localizedText(f->text));
        // Whole paths are compared, though only the file name is shown; with no path given, every
        // named file gets its prefix.
        if (!f->file.empty() && f->file != about)
            line =
                QFileInfo(file_names::fromBytes(f->file)).fileName() + QStringLiteral(": ") + line;
        lines.append(line);
    }
    return lines.join(u'\n');
}

} // namespace localization
