// The layers' words in the user's language: phrases through the string tables, words as they are.
#include "tests/localization/fixture.h"

#include "base/result.h"
#include "file_names/file_names.h"
#include "localization/localized_text.h"

namespace loctest {
namespace {

// The tests pick these phrases by index, so their order matters. Entry 3 must stay out of both
// tables that SetUp writes, or its fallback to English is no longer exercised.
constexpr base::Phrase kCatalog[] = {
    {"__T_BLOCK__", "block %@ at byte %@ cannot be inflated: %@"},
    {"__T_DATA__", "data error"},
    {"__T_EMPTY__", "the file is empty"},
    {"__T_UNTRANSLATED__", "only in English"},
    {"__T_NAMED__", "%@ is gone"},
};

class LocalizedTextTest : public LocalizationTest {
protected:
    void SetUp() override {
        LocalizationTest::SetUp();
        writeTable("en", "Localizable",
                   {{"__T_BLOCK__", "block %@ at byte %@ cannot be inflated: %@"},
                    {"__T_DATA__", "data error"},
                    {"__T_EMPTY__", "the file is empty"},
                    {"__T_NAMED__", "%@ is gone"}});
        // The German __T_NAMED__ holds a placeholder and an argument at once, so a single lookup
        // shows that __APPNAME__ is resolved while what fills %@ is left alone.
        writeTable("de", "Localizable",
                   {{"__T_BLOCK__", "Block %@ bei Byte %@ lässt sich nicht entpacken: %@"},
                    {"__T_DATA__", "Datenfehler"},
                    {"__T_EMPTY__", "die Datei ist leer"},
                    {"__T_NAMED__", "__APPNAME__ vermisst %@"}});
        setLanguages({"de"});
        // Cleared once both tables are on disk, so that nothing looked up earlier can stand in for
        // them.
        parlandi.clearCache();
    }
};

TEST_F(LocalizedTextTest, PhrasesAndTheirArgumentsAreTranslated) {
    // The third argument is itself a phrase and is looked up under its own key, giving
    // "Datenfehler"; "2" and "1031" are plain words and go in unchanged.
    const base::Text text(kCatalog[0], {"2", "1031", kCatalog[1]});
    EXPECT_EQ(localization::localizedText(text),
              u"Block 2 bei Byte 1031 lässt sich nicht entpacken: Datenfehler"_qs);
    // The same Text is worded again after the switch, so the language is chosen when localizedText
    // runs and not when the Text is built.
    setLanguages({"en"});
    EXPECT_EQ(localization::localizedText(text).toStdString(), text.english());
}

TEST_F(LocalizedTextTest, WordsStayAsTheyAreAndAPhraseNoTableHoldsReadsInEnglish) {
    EXPECT_EQ(localization::localizedText(kCatalog[3]), u"only in English"_qs);
    // Words are bytes (a file name); a placeholder among them is no key, and %@ no argument.
    const std::string name = "__T_DATA__ %@ \xff.acm";
    // The German table does hold __T_DATA__, so resolving placeholders after the name is filled in
    // would wrongly show "Datenfehler" here.
    const QString shown = localization::localizedText(base::Text(kCatalog[4], {name}));
    EXPECT_TRUE(shown.startsWith(parlandi.appName() + u" vermisst __T_DATA__ %@ "_qs))
        << shown.toStdString();
    // The byte \xff is not valid UTF-8; how it is shown is left to file_names::fromBytes, and the
    // check above stops just before it.
    EXPECT_EQ(shown, parlandi.appName() + u" vermisst "_qs + file_names::fromBytes(name));
}

TEST_F(LocalizedTextTest, AFailureReadsAsSentencesNamingOtherFiles) {
    const auto cause =
        std::make_shared<const base::Failure>(base::Text(kCatalog[2]), "/x/TOWNA.acm");
    const base::Failure failure(base::Text(kCatalog[0], {"2", "1031", kCatalog[1]}), "/x/a.bif",
                                cause);
    // The failure's own file equals the path passed in and is not named again. The cause lies in
    // another file, so its line opens with that file's last path component.
    EXPECT_EQ(localization::reasonText(failure, u"/x/a.bif"_qs),
              u"Block 2 bei Byte 1031 lässt sich nicht entpacken: Datenfehler.\n"
              u"TOWNA.acm: Die Datei ist leer."_qs);
    EXPECT_EQ(localization::reasonText(base::Failure("not a BIFF archive"), u"/x/a.bif"_qs),
              u"Not a BIFF archive."_qs);
}

TEST(Sentence, CapitalizesAndEndsAClause) {
    // Besides the capital and the full stop, the cases cover trimmed blanks, a full stop that must
    // not be doubled, first letters beyond ASCII, and an empty clause that must not become a lone
    // ".".
    const struct {
        QString clause, sentence;
    } cases[] = {
        {u"the file is empty"_qs, u"The file is empty."_qs},
        {u"  ist ein Verzeichnis. "_qs, u"Ist ein Verzeichnis."_qs},
        {u"файл пуст"_qs, u"Файл пуст."_qs},
        {u"élan"_qs, u"Élan."_qs},
        {QString(), QString()},
    };
    for (const auto &c : cases) EXPECT_EQ(localization::sentence(c.clause), c.sentence);
}

} // namespace
} // namespace loctest
