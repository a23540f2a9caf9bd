#include "browse/text_search.h"

#include <QChar>
#include <QHash>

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

// The search form of one code point: decomposed, case-folded, without combining marks. Both
// steps work character by character (the reordering of marks aside, and marks are dropped), so
// a text's form is the concatenation of its characters' forms. Kept per thread as they are met:
// texts use few distinct characters, and this saves normalizing every text whole.
const QString &foldedCodePoint(char32_t point) {
    thread_local QHash<char32_t, QString> folded;
    auto found = folded.constFind(point);
    if (found != folded.constEnd()) return *found;
    const QString decomposed =
        QString::fromUcs4(&point, 1).normalized(QString::NormalizationForm_D).toCaseFolded();
    QString form;
    const QList<uint> points = decomposed.toUcs4();
    for (uint p : points)
        if (!isCombiningMark(p))
            form += QString::fromUcs4(reinterpret_cast<const char32_t *>(&p), 1);
    return *folded.insert(point, form);
}

} // namespace

QString searchKey(const QString &text) {
    QString key(text.size(), Qt::Uninitialized);
    QChar *out = key.data();
    qsizetype length = 0;
    const QChar *in = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i].unicode();
        if (c < 0x80) {
            out[length++] = QChar(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            continue;
        }
        char32_t point = c;
        if (QChar::isHighSurrogate(c) && i + 1 < size && in[i + 1].isLowSurrogate())
            point = QChar::surrogateToUcs4(c, in[++i].unicode());
        const QString &form = foldedCodePoint(point);
        // Room for this form and one character for each that follows.
        const qsizetype needed = length + form.size() + (size - i - 1);
        if (needed > key.size()) {
            key.resize(needed);
            out = key.data();
        }
        for (QChar f : form) out[length++] = f;
    }
    key.truncate(length);
    return key;
}

QString searchKey(std::string_view utf8) {
    return searchKey(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                        Qt::CaseInsensitive) == 0;
}

} // namespace browse
