// The string tables the application ships: every language has the same keys, and a text that is
// a format keeps its arguments in every language.
#include "localization/localizations.h"
#include "localization/strings_table.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The macro must expand to a string literal, because it is joined to the next one at compile time.
const QString kTables = QStringLiteral(SKALD_SOURCE_RESOURCE_DIR "/lproj");

// A table that cannot be read records a failure and comes back empty, so callers need no check of
// their own.
localization::StringsTable table(const QString &language, const QString &name) {
    auto t = localization::readStringsTable(kTables + u'/' + language + u'/' + name +
                                            QStringLiteral(".strings"));
    EXPECT_TRUE(t.has_value()) << language.toStdString() << "/" << name.toStdString();
    return t.value_or(localization::StringsTable{});
}

// What a translation must keep: the arguments ("%@", a progress bar's "%p"), percent signs and
// the placeholders that a second pass resolves, sorted (arguments are filled in order).
QStringList placeholders(const QString &text) {
    static const QRegularExpression kPlaceholder(u"%[@p%]|__[A-Z0-9]+(_[A-Z0-9]+)*__"_qs);
    QStringList found;
    for (const QRegularExpressionMatch &m : kPlaceholder.globalMatch(text))
        found.append(m.captured());
    found.sort();
    return found;
}

TEST(ShippedTables, EveryLanguageHasTheKeysOfEnglish) {
    const QStringList languages = QDir(kTables).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_TRUE(languages.contains(u"en"_qs));
    EXPECT_EQ(languages, (QStringList{u"de"_qs, u"en"_qs, u"es"_qs, u"fr"_qs, u"pl"_qs, u"ru"_qs}));
    const QRegularExpression keyForm(u"^__[A-Z0-9]+(_[A-Z0-9]+)*__$"_qs);
    for (const QString &name : {u"Localizable"_qs, u"Parlandi"_qs}) {
        const auto english = table(u"en"_qs, name);
        EXPECT_FALSE(english.isEmpty());
        for (const QString &language : languages) {
            const auto other = table(language, name);
            for (auto it = english.begin(); it != english.end(); ++it) {
                const std::string where = (language + u'/' + name + u' ' + it.key()).toStdString();
                EXPECT_TRUE(keyForm.match(it.key()).hasMatch()) << where;
                ASSERT_TRUE(other.contains(it.key())) << where;
                EXPECT_FALSE(other.value(it.key()).isEmpty()) << where;
                EXPECT_EQ(placeholders(other.value(it.key())), placeholders(it.value())) << where;
            }
            EXPECT_EQ(other.size(), english.size()) << language.toStdString();
        }
    }
}

TEST(ShippedTables, HoldTheKeysTheDocumentsUse) {
    const auto english = table(u"en"_qs, u"Localizable"_qs);
    for (const char *key : {"__ILLEGAL_FILE_TYPE__", "__NO_SOUNDS__", "__EPILOGUE_WILL_PLAY__",
                            "__EPILOGUE_PLAYING__"})
        EXPECT_TRUE(english.contains(QString::fromUtf8(key))) << key;
    // The text takes exactly one argument.
    EXPECT_EQ(english.value(u"__ILLEGAL_FILE_TYPE__"_qs).count(u"%@"_qs), 1);
}

} // namespace

namespace {

// The language rule picks each table for its language and its regions, and the tables are
// translations, not copies of the English.
TEST(ShippedTables, EachLanguageAndItsRegionsGetTheirOwnTable) {
    const bool wasSet = qEnvironmentVariableIsSet("SKALD_RESOURCE_DIR");
    const QByteArray before = qgetenv("SKALD_RESOURCE_DIR");
    qputenv("SKALD_RESOURCE_DIR", SKALD_SOURCE_RESOURCE_DIR);
    const localization::Localizations shipped;
    if (wasSet)
        qputenv("SKALD_RESOURCE_DIR", before);
    else
        qunsetenv("SKALD_RESOURCE_DIR");
    const auto english = table(u"en"_qs, u"Localizable"_qs);
    const struct {
        const char *preferred;
        QString folder, file; // the "File" menu's title
    } cases[] = {
        {"de-CH", u"de"_qs, u"Datei"_qs},   {"fr_CA", u"fr"_qs, u"Fichier"_qs},
        {"es-MX", u"es"_qs, u"Archivo"_qs}, {"pl-PL", u"pl"_qs, u"Plik"_qs},
        {"ru", u"ru"_qs, u"Файл"_qs},       {"en-GB", u"en"_qs, u"File"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preferred);
        EXPECT_EQ(shipped.current({c.preferred, "en"}), c.folder);
        const auto translated = table(c.folder, u"Localizable"_qs);
        EXPECT_EQ(translated.value(u"__MENU_FILE__"_qs), c.file);
        if (c.folder == u"en") continue;
        int same = 0;
        for (auto it = english.begin(); it != english.end(); ++it)
            same += translated.value(it.key()) == it.value();
        // Names that read alike in every language: "#", "Index", "Ogg Vorbis", "Name", "Text"...
        EXPECT_LT(same, 6);
    }
}

} // namespace
