/*
 * Reduces texts to a search key that ignores case and combining marks, so that "É" and "e" compare
 * equal. A query folds its own text once, when it is made, and is then matched against an entry's
 * name and text.
 */
#include "localization/text_search.h"

#include <QChar>

namespace browse {
namespace {

bool isCombiningMark(char32_t point) {
    switch (QChar::category(point)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

bool isASCII(const QString &text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

} // namespace

QString searchKey(const QString &text) {
    // Most resource names and many texts are plain ASCII, where the whole fold is lower-casing.
    if (isASCII(text)) return text.toLower();

    // Decomposition comes first because it splits "é" into "e" and a separate accent, which the
    // loop can then drop.
    const QString folded = text.normalized(QString::NormalizationForm_D).toCaseFolded();
    QString key;
    key.reserve(folded.size());
    const QChar *chars = folded.constData();
    for (qsizetype i = 0; i < folded.size();) {
        char32_t point = chars[i].unicode();
        qsizetype width = 1;
        // Marks beyond the basic plane take two code units and are recognized only when joined; an
        // unpaired half is kept as it is.
        if (chars[i].isHighSurrogate() && i + 1 < folded.size() && chars[i + 1].isLowSurrogate()) {
            point = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
            width = 2;
        }
        if (!isCombiningMark(point)) key.append(chars + i, width);
        i += width;
    }
    return key;
}

QString searchKey(std::string_view utf8) {
    return searchKey(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

SearchQuery::SearchQuery(const QString &text) : _key(searchKey(text)) {}

bool SearchQuery::matchesEntry(const std::optional<std::string> &name,
                               const std::optional<std::string> &text) const {
    // An entry without a name never matches, even if its text would.
    if (!name) return false;
    return contains(*name) || (text && contains(*text));
}

} // namespace browse
