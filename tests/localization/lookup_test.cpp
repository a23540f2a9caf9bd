/*
 * Checks how a key finds its text through the preferred languages and the Localizable and Parlandi
 * tables, and what the cache keeps between lookups. It also covers the layers below: reading one
 * table, matching a language to a folder and finding resource files. The tests start from the
 * fixture's tables and replace single files, and they clear the cache where a table already read
 * has changed.
 */
#include "tests/localization/fixture.h"

#include "bundle/resources.h"
#include "localization/localizations.h"
#include "localization/strings_table.h"

#include <filesystem>

namespace loctest {
namespace {

using LookupTest = LocalizationTest;

TEST_F(LookupTest, WalksEveryPreferredLanguageAndBothTables) {
    // Each key lies further along the walk: the main English table, the second English table, the
    // second German table, and then nowhere, which gives nullopt.
    EXPECT_EQ(parlandi.bestLocalizedString(u"__A__"_qs), u"alpha"_qs);
    EXPECT_EQ(parlandi.bestLocalizedString(u"__DESCRIPTION__"_qs), u"A player"_qs);
    EXPECT_EQ(parlandi.bestLocalizedString(u"__ONLY_GERMAN__"_qs), u"nur deutsch"_qs);
    EXPECT_EQ(parlandi.bestLocalizedString(u"__NOWHERE__"_qs), std::nullopt);
    // In a title, a key without a translation stays as it was written.
    EXPECT_EQ(parlandi.copyLocalizedTitle(u"[__ONLY_GERMAN__] [__NOWHERE__]"_qs),
              u"[nur deutsch] [__NOWHERE__]"_qs);
}

TEST_F(LookupTest, TheFirstPreferredLanguageWithTablesIsTheCurrentLocalization) {
    // No folder matches fr, and de-AT falls back to the folder de, so German answers first.
    setLanguages({"fr", "de-AT", "en"});
    EXPECT_EQ(parlandi.bestLocalizedString(u"__A__"_qs), u"Alpha"_qs);
    // Missing in German, so the walk goes on through the list.
    EXPECT_EQ(parlandi.bestLocalizedString(u"__B__"_qs), u"beta"_qs);
    // English is not in this list, so __B__, which German lacks, has no other table to come from.
    setLanguages({"de_DE"});
    EXPECT_EQ(parlandi.copyLocalizedTitle(u"__PLAY__ __B__"_qs), u"Spielen __B__"_qs);
}

TEST_F(LookupTest, WithoutPreferredLanguagesTheDevelopmentLocalizationAnswers) {
    // An empty list still yields a current localization, English.
    setLanguages({});
    EXPECT_EQ(parlandi.bestLocalizedString(u"__A__"_qs), u"alpha"_qs);
    // Only the current localization's main table is asked; the key itself comes back.
    EXPECT_EQ(parlandi.bestLocalizedString(u"__DESCRIPTION__"_qs), u"__DESCRIPTION__"_qs);
}

// A table once read, and the list of localizations once made, stay until the cache is cleared.
TEST_F(LookupTest, ChangedTablesAndNewLocalizationsAreSeenOnceTheCacheIsCleared) {
    // Each case looks the key up three times: before the change, after it with the old answer
    // still cached, and after clearing. In the second case English answers until the new fr folder
    // is noticed.
    const struct {
        const char *name;
        std::vector<std::string> languages;
        const char *folder; // where the new text is written
        QString text;
    } cases[] = {
        {"a table changes", {"en", "de"}, "en", u"changed"_qs},
        {"a localization appears", {"fr", "en"}, "fr", u"alpha (fr)"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setLanguages(c.languages);
        parlandi.clearCache();
        writeTable("en", "Localizable", {{"__A__", "alpha"}});
        // No lookup lies between the clearing above and this removal, so the next one finds the
        // folder already gone.
        std::filesystem::remove_all(resources.path() / "lproj/fr");
        EXPECT_EQ(parlandi.bestLocalizedString(u"__A__"_qs), u"alpha"_qs);
        writeTable(c.folder, "Localizable", {{"__A__", c.text.toStdString()}});
        EXPECT_EQ(parlandi.bestLocalizedString(u"__A__"_qs), u"alpha"_qs);
        parlandi.clearCache();
        EXPECT_EQ(parlandi.bestLocalizedString(u"__A__"_qs), c.text);
    }
}

TEST_F(LookupTest, AMissingOrBrokenTableIsTriedAgainOnTheNextLookup) {
    // The XML is cut short and cannot be read. The failed read is not remembered, so the repaired
    // table is found below without clearing the cache.
    resources.write("lproj/de/Parlandi.strings", std::string("<plist><dict><key>broken"));
    EXPECT_EQ(parlandi.bestLocalizedString(u"__ONLY_GERMAN__"_qs), std::nullopt);
    writeTable("de", "Parlandi", {{"__ONLY_GERMAN__", "wieder da"}});
    EXPECT_EQ(parlandi.bestLocalizedString(u"__ONLY_GERMAN__"_qs), u"wieder da"_qs);

    // The en folder still holds Parlandi.strings, but the key is not there, so the walk goes on to
    // German.
    std::filesystem::remove(resources.path() / "lproj/en/Localizable.strings");
    // The English table was read by the lookups above and would otherwise still answer.
    parlandi.clearCache();
    EXPECT_EQ(parlandi.bestLocalizedString(u"__A__"_qs), u"Alpha"_qs);
}

TEST(StringsTable, KeepsStringEntriesOfADictionaryOnly) {
    support::TempDir dir;
    const std::string mixed = dir.write(
        "mixed.strings",
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                    "<key>__K__</key><string>Käse &amp; Brot</string>"
                    "<key>__N__</key><integer>3</integer></dict></plist>"));
    auto table = localization::readStringsTable(QString::fromStdString(mixed));
    ASSERT_TRUE(table.has_value());
    // The integer entry is dropped without making the whole table fail.
    EXPECT_EQ(table->size(), 1);
    EXPECT_EQ(table->value(u"__K__"_qs), u"Käse & Brot"_qs);

    const std::string array =
        dir.write("array.strings",
                  std::string("<plist version=\"1.0\"><array><string>x</string></array></plist>"));
    // A root that is not a dictionary gives no table, just as a missing file does.
    EXPECT_FALSE(localization::readStringsTable(QString::fromStdString(array)).has_value());
    EXPECT_FALSE(
        localization::readStringsTable(QString::fromStdString((dir.path() / "none").string()))
            .has_value());
}

TEST_F(LookupTest, LanguagesFindTheirFolderExactlyThenByCode) {
    // The tables are empty because only the folder names matter here; one is spelled with a
    // hyphen, the other with an underscore.
    resources.write("lproj/pt-BR/Localizable.strings", stringsPlist({}));
    resources.write("lproj/pt_PT/Localizable.strings", stringsPlist({}));
    const localization::Localizations here;
    EXPECT_EQ(here.folderFor("de"), u"de"_qs);
    // Case is ignored, and with no Swiss folder the language code alone decides.
    EXPECT_EQ(here.folderFor("DE-ch"), u"de"_qs);
    // Hyphen and underscore count as equal, and the folder's own spelling is returned because it
    // goes into paths.
    EXPECT_EQ(here.folderFor("pt_BR"), u"pt-BR"_qs);
    EXPECT_EQ(here.folderFor("pt-PT"), u"pt_PT"_qs);
    EXPECT_EQ(here.folderFor("pt"), u"pt-BR"_qs);
    EXPECT_TRUE(here.folderFor("fr").isNull());
    // fr has no folder, and pt-AO matches by its code before de is reached.
    EXPECT_EQ(here.current({"fr", "pt-AO", "de"}), u"pt-BR"_qs);
    EXPECT_EQ(here.current({"fr"}), u"en"_qs);
    EXPECT_EQ(here.resourcePath("Parlandi", "strings", "de-AT"),
              QString::fromStdString((resources.path() / "lproj/de/Parlandi.strings").string()));
    // pt leads to pt-BR, which has no such file, and no other folder is tried.
    EXPECT_TRUE(here.resourcePath("Parlandi", "strings", "pt").isNull());
}

TEST_F(LookupTest, ResourcesComeFromTheConfiguredDirectory) {
    resources.write("mus.py", std::string("#!/usr/bin/env python3\n"));
    resources.write("images/play.svg", std::string("<svg/>"));
    EXPECT_EQ(bundle::resourceDir(), QString::fromStdString(resources.path().string()));
    EXPECT_EQ(bundle::resourcePath("mus.py"),
              QString::fromStdString((resources.path() / "mus.py").string()));
    EXPECT_EQ(bundle::resourcePath("play", "svg", "images"),
              QString::fromStdString((resources.path() / "images/play.svg").string()));
    EXPECT_TRUE(bundle::resourcePath("play", "png", "images").isNull());
    // The name exists but is a directory, and that does not count as a resource.
    EXPECT_TRUE(bundle::resourcePath("images").isNull());
}

} // namespace
} // namespace loctest
