/*
 * Checks how __KEY__ placeholders in a text are found and replaced from the string tables, for
 * plain strings, optional strings and rich-text documents. copyLocalizedTitle1Pass replaces once,
 * while copyLocalizedTitle also resolves placeholders that the first replacements brought in. The
 * fixture supplies the scanner object and the starting tables, and some tests write a table of
 * their own before they scan. What counts as a letter in a key depends on the process's locale,
 * which one test changes and puts back.
 */
#include "tests/localization/fixture.h"

#include <QTextCursor>
#include <QTextDocument>

#include <clocale>
#include <string>

namespace loctest {
namespace {

using ScannerTest = LocalizationTest;

struct Case {
    const char *input;
    const char *output;
};

// Keys are matched from left to right and closing underscores are used up. In "__A___B__" the
// first five characters become "alpha", which leaves "_B__" with a single underscore in front, too
// few to open another placeholder.
TEST_F(ScannerTest, ReplacesExactlyTheRunsTheStateTableAccepts) {
    const Case cases[] = {
        {"", ""},
        {"No underscores here", "No underscores here"},
        {"__A__", "alpha"},
        {"x__A__y", "xalphay"},
        {"__APPNAME__ __VERSION__", "Skaldwick 2.5"}, // built in, the table's entry unused
        {"__ILLEGAL_FILE_TYPE__", "Cannot open files of type %@."},
        {"___A__", "___A__"},     // three underscores never open a placeholder
        {"____A__", "_three"},    // four do, and the key starts with three
        {"__A__B__", "alphaB__"}, // closing underscores do not reopen
        {"__A____B__", "alphabeta"},
        {"__A___B__", "alpha_B__"},
        {"__A_B__", "__A_B__"}, // one placeholder, not in the table
        {"_A_", "_A_"},
        {"_A__", "_A__"},
        {"__ A__", "__ A__"},
        {"__A __", "__A __"},
        {"____", "____"},
        {"__MISSING__ and __A__", "__MISSING__ and alpha"},
        {"[__EMPTY__]", "[]"},
        {"__EMPTY____A__", "alpha"},
        {"__A__.__B__", "alpha.beta"},
    };
    // Both functions must agree on these inputs, because no output here holds a placeholder that a
    // second pass could still resolve.
    for (const Case &c : cases) {
        EXPECT_EQ(parlandi.copyLocalizedTitle(QString::fromUtf8(c.input)),
                  QString::fromUtf8(c.output))
            << "input: " << c.input;
        EXPECT_EQ(parlandi.copyLocalizedTitle1Pass(QString::fromUtf8(c.input)),
                  QString::fromUtf8(c.output))
            << "input: " << c.input;
    }
}

TEST_F(ScannerTest, NoTextGivesNoText) {
    // A null string stays null, whereas the empty string at the end of this test must stay empty
    // without becoming null; callers can tell the two apart.
    EXPECT_TRUE(parlandi.copyLocalizedTitle(QString()).isNull());
    EXPECT_FALSE(parlandi.copyLocalizedTitle(std::optional<QString>()).has_value());
    EXPECT_FALSE(parlandi.copyLocalizedTitle1Pass(std::optional<QString>()).has_value());
    // The cast settles which overload is meant, as a bare nullptr has no document type.
    EXPECT_EQ(parlandi.copyLocalizedTitle(static_cast<const QTextDocument *>(nullptr)), nullptr);
    EXPECT_EQ(parlandi.copyLocalizedTitle(std::optional<QString>(u"__A__"_qs)), u"alpha"_qs);
    EXPECT_EQ(parlandi.copyLocalizedTitle("__A__ ä"), u"alpha ä"_qs);
    QTextDocument rich(u"__B__"_qs);
    EXPECT_EQ(parlandi.copyLocalizedTitle(rich)->toPlainText(), u"beta"_qs);
    EXPECT_EQ(parlandi.copyLocalizedTitle(&rich)->toPlainText(), u"beta"_qs);
    const QString empty = parlandi.copyLocalizedTitle(u""_qs);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
}

TEST_F(ScannerTest, SecondPassResolvesOneLevelOfPlaceholdersFromTranslations) {
    EXPECT_EQ(parlandi.copyLocalizedTitle1Pass(u"__NAMED__"_qs), u"__APPNAME__ rocks"_qs);
    EXPECT_EQ(parlandi.copyLocalizedTitle(u"__NAMED__"_qs), u"Skaldwick rocks"_qs);
    // Each pass goes one level down: "1>__DEEP2__" after the first, "1>2>__DEEP3__" after the
    // second. There is no third pass, so __DEEP3__ remains and a table entry that refers to itself
    // cannot loop.
    EXPECT_EQ(parlandi.copyLocalizedTitle1Pass(u"__DEEP1__"_qs), u"1>__DEEP2__"_qs);
    EXPECT_EQ(parlandi.copyLocalizedTitle(u"__DEEP1__"_qs), u"1>2>__DEEP3__"_qs);
}

TEST_F(ScannerTest, LettersBeyondAsciiCountOnlyWhereTheLocaleCallsThemAlphabetic) {
    writeTable("en", "Localizable", {{"__ÄRGER__", "trouble"}});
    // Called with nullptr, setlocale only reports the current locale. The name is copied because
    // later setlocale calls may overwrite the buffer it points to.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    // The table holds this key, so it stays unreplaced only because the "C" locale does not count
    // Ä as a letter.
    EXPECT_EQ(parlandi.copyLocalizedTitle(u"__ÄRGER__"_qs), u"__ÄRGER__"_qs);
    // Which UTF-8 locales exist depends on the system; the second name is tried only if the first
    // cannot be set.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") || std::setlocale(LC_CTYPE, "en_US.UTF-8")) {
        EXPECT_EQ(parlandi.copyLocalizedTitle(u"__ÄRGER__"_qs), u"trouble"_qs);
        EXPECT_EQ(parlandi.copyLocalizedTitle(u"__Ä·__"_qs), u"__Ä·__"_qs);
    } else {
        ADD_FAILURE() << "no UTF-8 locale to check alphabetic letters beyond ASCII";
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST_F(ScannerTest, RichTextReplacementsTakeTheFormatOfTheFirstReplacedCharacter) {
    QTextDocument original;
    original.setHtml("<p>say <b>__A__</b> and <i>__NAMED__</i> now</p>");
    auto copy = parlandi.copyLocalizedTitle(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->toPlainText(), u"say alpha and Skaldwick rocks now"_qs);
    EXPECT_EQ(original.toPlainText(), u"say __A__ and __NAMED__ now"_qs);

    auto formatAt = [&](int position) {
        QTextCursor cursor(copy.get());
        // charFormat() describes the character before the cursor, so the cursor goes one past the
        // character asked about.
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    };
    const QString plain = copy->toPlainText();
    const int alpha = int(plain.indexOf(u"alpha"));
    const int rocks = int(plain.indexOf(u"Skaldwick rocks"));
    // Five is the length of "alpha", and 15 below that of "Skaldwick rocks". The second text takes
    // two passes, so the italics must survive both.
    for (int i = alpha; i < alpha + 5; ++i) EXPECT_EQ(formatAt(i).fontWeight(), QFont::Bold) << i;
    for (int i = rocks; i < rocks + 15; ++i) EXPECT_TRUE(formatAt(i).fontItalic()) << i;
    // The text around the placeholders must keep its own format, without bold or italics spreading
    // into it.
    EXPECT_NE(formatAt(0).fontWeight(), QFont::Bold);
    EXPECT_FALSE(formatAt(int(plain.indexOf(u"now"))).fontItalic());
}

TEST_F(ScannerTest, RichTextKeepsLaterParagraphsInPlace) {
    writeTable("en", "Localizable", {{"__TWO__", "first\nsecond"}, {"__A__", "alpha"}});
    QTextDocument original;
    // The replacement brings a line break, so two paragraphs become three and everything after it
    // moves. The __A__ behind it and the one in the next paragraph must still be found at their
    // new positions.
    original.setPlainText(u"__TWO__ __A__\n__A__"_qs);
    auto copy = parlandi.copyLocalizedTitle1Pass(original);
    EXPECT_EQ(copy->toPlainText(), u"first\nsecond alpha\nalpha"_qs);
}

} // namespace
} // namespace loctest
