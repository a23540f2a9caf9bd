// The string tables the application ships: every language has the same keys, and a text that is
// a format keeps its arguments in every language.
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

TEST(ShippedTables, EveryLanguageHasTheKeysOfEnglish) {
    const QStringList languages = QDir(kTables).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_TRUE(languages.contains(u"en"_qs));
    // With English alone the comparison below would prove nothing.
    ASSERT_GE(languages.size(), 2);
    // Groups of capitals and digits are joined by single underscores: __NO_SOUNDS__ fits, __A__B__
    // does not.
    const QRegularExpression keyForm(u"^__[A-Z0-9]+(_[A-Z0-9]+)*__$"_qs);
    for (const QString &name : {u"Localizable"_qs, u"Parlandi"_qs}) {
        const auto english = table(u"en"_qs, name);
        EXPECT_FALSE(english.isEmpty());
        // English is compared with itself too, which checks its own texts for being empty.
        for (const QString &language : languages) {
            const auto other = table(language, name);
            for (auto it = english.begin(); it != english.end(); ++it) {
                const std::string where = (language + u'/' + name + u' ' + it.key()).toStdString();
                EXPECT_TRUE(keyForm.match(it.key()).hasMatch()) << where;
                // Stops here, since the checks below would read an empty default for a missing
                // key.
                ASSERT_TRUE(other.contains(it.key())) << where;
                EXPECT_FALSE(other.value(it.key()).isEmpty()) << where;
                EXPECT_EQ(other.value(it.key()).count(u"%@"_qs), it.value().count(u"%@"_qs))
                    << where;
            }
            // All English keys were found above, so equal sizes rule out extra ones.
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
