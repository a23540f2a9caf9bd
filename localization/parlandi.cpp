/*
 * Finds placeholders with a small state machine and swaps each for the application name, the
 * version or a string-table entry. The scanner works through a thin adapter per kind of text, so
 * one loop serves strings, markup and documents. Lookups go from replacementFor to
 * bestLocalizedString, which picks table files by language and reads them through a cache shared
 * by all calls. A key without a replacement stays in the text as it is. The full variants run the
 * scan twice, the second time over the first one's result.
 */
#include "localization/parlandi.h"

#include "base/languages.h"

#include <QCoreApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cwctype>
#include <errno.h>

namespace {

// ASCII letters and digits; beyond ASCII whatever the current C locale calls alphabetic.
bool isNameCharacter(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
    return std::iswalpha(static_cast<wint_t>(u)) != 0;
}

// The kinds of text the scanner edits: plain strings, markup and rich-text documents.
struct PlainText {
    // A reference, as in the other adapters: scanOnce takes the adapter by value, yet its edits
    // must reach the caller's text.
    QString &text;
    QString characters() const { return text; }
    void replace(qsizetype start, qsizetype length, const QString &with) {
        text.replace(start, length, with);
    }
};

// Rich text as markup: what is put in is text, so it is escaped.
struct Markup {
    QString &markup;
    QString characters() const { return markup; }
    void replace(qsizetype start, qsizetype length, const QString &with) {
        markup.replace(start, length, with.toHtmlEscaped());
    }
};

struct RichText {
    QTextDocument &document;
    QString characters() const { return document.toRawText(); }
    void replace(qsizetype start, qsizetype length, const QString &with) {
        QTextCursor first(&document);
        // QTextCursor::charFormat() describes the character before the cursor, so the position
        // just after the first replaced character yields that character's format. It must be read
        // before the insertion below removes that character.
        first.setPosition(static_cast<int>(start + 1));
        const QTextCharFormat format = first.charFormat();
        QTextCursor cursor(&document);
        cursor.setPosition(static_cast<int>(start));
        cursor.setPosition(static_cast<int>(start + length), QTextCursor::KeepAnchor);
        cursor.insertText(with, format);
    }
};

// One pass over the text. The states count what has been seen of "__", name, "__"; a placeholder
// is replaced as soon as its closing pair is complete, and the scan resumes after the inserted
// text, so a replacement is never scanned again in the same pass.
template <typename Text, typename Lookup> void scanOnce(Text text, Lookup &&lookup) {
    QString s = text.characters();
    qsizetype n = s.size();
    int state = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        const bool underscore = c == u'_';
        const bool name = !underscore && isNameCharacter(c);
        switch (state) {
        case 0:
            if (underscore) {
                start = i;
                state = 1;
            }
            break;
        case 1:
            state = underscore ? 2 : 0;
            break;
        case 2:
            if (underscore) {
                start = i - 1;
                state = 1;
            } else {
                state = name ? 3 : 0;
            }
            break;
        case 3:
            state = underscore ? 4 : name ? 3 : 0;
            break;
        case 4:
            if (underscore) {
                const qsizetype m = i - start + 1;
                // The key passed on includes both pairs of underscores, as the tables and
                // replacementFor expect.
                if (std::optional<QString> replacement = lookup(s.mid(start, m))) {
                    text.replace(start, m, *replacement);
                    s = text.characters();
                    // The inserted length as the text counts it (a document may store a line
                    // break differently from the string it was given).
                    const qsizetype q = s.size() - (n - m);
                    // The loop's ++i then lands just behind the insertion. In "a__X__b" (n 7,
                    // start 1, m 5) the replacement "hey" leaves 5 characters, so q is 3, i
                    // becomes 3 and the scan goes on at 4, the "b". An empty replacement at the
                    // very start makes i -1, which the signed type allows.
                    i = start + q - 1;
                    n = s.size();
                }
                // Also reached when the lookup found nothing; the closing pair is used up and
                // cannot open another placeholder.
                state = 0;
                start = 0;
            } else {
                // A single underscore inside a name, as in "__NO_SOUNDS__", leads back to state 3.
                state = name ? 3 : 0;
            }
            break;
        }
    }
}

std::unique_ptr<QTextDocument> cloneDocument(const QTextDocument &text) {
    return std::unique_ptr<QTextDocument>(text.clone());
}

QString processName() {
    return QString::fromLocal8Bit(program_invocation_short_name);
}

} // namespace

Parlandi &Parlandi::sharedParlandi() {
    // Made on the first call and never destroyed, so it stays usable while other static objects
    // are torn down.
    static Parlandi *shared = new Parlandi;
    return *shared;
}

// Name and version are copied once, so the application must have set them before the first
// sharedParlandi() call; later changes are not seen.
Parlandi::Parlandi()
    : _appName(QCoreApplication::applicationName()),
      _appVersion(QCoreApplication::applicationVersion()) {
    if (_appName.isEmpty()) _appName = processName();
    if (_appVersion.isEmpty()) _appVersion = QStringLiteral("1.0");
}

void Parlandi::clearCache() {
    // This destroys the tables that pointers from tableForPath refer to, so none may be kept
    // across this call.
    _cache.clear();
    _localizations.reset();
}

std::optional<QString> Parlandi::replacementFor(const QString &key) {
    if (key == u"__APPNAME__") return _appName;
    if (key == u"__VERSION__") return _appVersion;
    return bestLocalizedString(key);
}

QString Parlandi::copyLocalizedTitle1Pass(const QString &text) {
    if (text.isNull()) return {};
    QString result = text;
    scanOnce(PlainText{result}, [this](const QString &key) { return replacementFor(key); });
    return result;
}

std::optional<QString> Parlandi::copyLocalizedTitle1Pass(const std::optional<QString> &text) {
    if (!text || text->isNull()) return std::nullopt;
    return copyLocalizedTitle1Pass(*text);
}

std::unique_ptr<QTextDocument> Parlandi::copyLocalizedTitle1Pass(const QTextDocument &text) {
    auto result = cloneDocument(text);
    scanOnce(RichText{*result}, [this](const QString &key) { return replacementFor(key); });
    return result;
}

std::unique_ptr<QTextDocument> Parlandi::copyLocalizedTitle1Pass(const QTextDocument *text) {
    return text ? copyLocalizedTitle1Pass(*text) : nullptr;
}

QString Parlandi::copyLocalizedTitle(const QString &text) {
    return copyLocalizedTitle1Pass(copyLocalizedTitle1Pass(text));
}

std::optional<QString> Parlandi::copyLocalizedTitle(const std::optional<QString> &text) {
    return copyLocalizedTitle1Pass(copyLocalizedTitle1Pass(text));
}

std::unique_ptr<QTextDocument> Parlandi::copyLocalizedTitle(const QTextDocument &text) {
    // The first pass's document is a temporary that lives until the end of this statement, long
    // enough for the second pass to clone it.
    return copyLocalizedTitle1Pass(*copyLocalizedTitle1Pass(text));
}

std::unique_ptr<QTextDocument> Parlandi::copyLocalizedTitle(const QTextDocument *text) {
    return text ? copyLocalizedTitle(*text) : nullptr;
}

QString Parlandi::copyLocalizedMarkup(const QString &markup) {
    QString result = markup;
    auto lookup = [this](const QString &key) { return replacementFor(key); };
    scanOnce(Markup{result}, lookup);
    // Text inserted by the first pass is already escaped and is not escaped again; only what this
    // pass inserts is.
    scanOnce(Markup{result}, lookup);
    return result;
}

void Parlandi::localizeDocumentInPlace(QTextDocument &document) {
    QTextCursor block(&document);
    // One edit block around both passes makes them a single undo step.
    block.beginEditBlock();
    auto lookup = [this](const QString &key) { return replacementFor(key); };
    scanOnce(RichText{document}, lookup);
    scanOnce(RichText{document}, lookup);
    block.endEditBlock();
}

const localization::StringsTable *Parlandi::tableForPath(const QString &path) {
    if (path.isNull()) return nullptr;
    if (auto cached = _cache.find(path); cached != _cache.end()) return &cached->second;
    std::optional<localization::StringsTable> table = localization::readStringsTable(path);
    // A failed read is not cached, so the file is tried again at the next lookup.
    if (!table) return nullptr;
    // Map nodes do not move, so the returned pointer survives later insertions.
    return &_cache.emplace(path, std::move(*table)).first->second;
}

std::optional<QString> Parlandi::bestLocalizedString(const QString &key) {
    if (!_localizations) _localizations.emplace();
    const localization::Localizations &here = *_localizations;
    const std::vector<std::string> languages = base::preferredLanguages();

    QString r = key;
    const QString current = here.current(languages);
    if (const auto *table = tableForPath(here.resourcePath("Localizable", "strings", current)))
        r = table->value(key, key);
    // A missing key and an entry equal to its own key look the same here; both go on to the search
    // by language.
    if (r != key) return r;

    for (const std::string &language : languages) {
        const QString l = QString::fromStdString(language);
        for (const char *name : {"Localizable", "Parlandi"}) {
            if (const auto *table = tableForPath(here.resourcePath(name, "strings", l))) {
                // Here an entry equal to its key does count as found.
                if (auto found = table->constFind(key); found != table->constEnd()) return *found;
            }
        }
    }
    if (!languages.empty()) return std::nullopt;
    // Without preferred languages the key itself is the answer, so the placeholder is replaced by
    // the same text.
    return r;
}
