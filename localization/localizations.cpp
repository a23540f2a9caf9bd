/*
 * Lists the folders under lproj once, at construction, and answers from that list which one serves
 * a language. Languages and folder names are compared in one normalized spelling, while the
 * folder's own spelling is what is returned and built into paths.
 */
#include "localization/localizations.h"

#include "bundle/resources.h"

#include <QDir>

namespace localization {
namespace {

QString normalized(QString language) {
    return language.replace(u'_', u'-').toLower();
}

QString languageCode(const QString &normalizedLanguage) {
    return normalizedLanguage.section(u'-', 0, 0);
}

} // namespace

Localizations::Localizations()
    : folders_(QDir(bundle::resourceDir() + "/lproj")
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {}

QString Localizations::folderFor(const QString &language) const {
    const QString wanted = normalized(language);
    if (wanted.isEmpty()) return {};
    const QString code = languageCode(wanted);
    QString best;
    int bestRank = 3;
    for (const QString &folder : folders_) {
        const QString have = normalized(folder);
        // Lower is better and 3 means no match: for "de_AT", a folder "de-AT" ranks 0, "de" 1 and
        // "de-DE" 2.
        const int rank = have == wanted ? 0 : have == code ? 1 : languageCode(have) == code ? 2 : 3;
        // The strict comparison keeps the first folder by name among those of equal rank.
        if (rank < bestRank) {
            best = folder;
            bestRank = rank;
        }
    }
    return best;
}

QString Localizations::current(const std::vector<std::string> &preferredLanguages) const {
    for (const std::string &language : preferredLanguages)
        if (QString folder = folderFor(QString::fromStdString(language)); !folder.isNull())
            return folder;
    // Returned without checking that such a folder exists.
    return QStringLiteral("en");
}

QString Localizations::resourcePath(const QString &name, const QString &type,
                                    const QString &language) const {
    const QString folder = folderFor(language);
    if (folder.isNull()) return {};
    return bundle::resourcePath(name, type, "lproj/" + folder);
}

} // namespace localization
