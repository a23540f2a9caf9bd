/*
 * Writes the string tables that the localization tests read and brings the shared Parlandi object
 * into a known state around each test. SetUp points the resource directory variable at the test's
 * own directory, writes the tables, sets the languages and clears the cache last. TearDown drops
 * the languages and the cache, because the object outlives the test.
 */
#include "tests/localization/fixture.h"

#include "base/languages.h"

#include <QtGlobal>

#include <plist/plist.h>

#include <cstdlib>

namespace loctest {

std::string stringsPlist(const Table &table) {
    plist_t dict = plist_new_dict();
    // The dictionary takes over each new string node, so freeing it frees them too.
    for (const auto &[key, text] : table)
        plist_dict_set_item(dict, key.c_str(), plist_new_string(text.c_str()));
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(dict, &xml, &length);
    // The buffer belongs to libplist, so the text is copied out before it is freed.
    std::string out(xml, length);
    plist_to_xml_free(xml);
    plist_free(dict);
    return out;
}

void LocalizationTest::SetUp() {
    qputenv("SKALD_RESOURCE_DIR", QByteArray::fromStdString(resources.path().string()));
    // __DEEP1__ starts a chain that would need three passes to resolve fully; __EMPTY__ has a
    // translation that is empty, not missing.
    writeTable("en", "Localizable",
               {{"__A__", "alpha"},
                {"__B__", "beta"},
                {"__EMPTY__", ""},
                {"___A__", "three"},
                {"__ILLEGAL_FILE_TYPE__", "Cannot open files of type %@."},
                {"__APPNAME__", "never used"},
                {"__NAMED__", "__APPNAME__ rocks"},
                {"__DEEP1__", "1>__DEEP2__"},
                {"__DEEP2__", "2>__DEEP3__"},
                {"__DEEP3__", "3"},
                {"__PLAY__", "Play"},
                {"__PLAY_TIP__", "Start playing"},
                {"__FILE__", "File"},
                {"__OPEN__", "Open…"},
                {"__RECENT__", "Open Recent"},
                {"__CLEAR__", "Clear Menu"},
                {"__SIZE__", "Size"},
                {"__SEARCH__", "Search"},
                {"__WINDOW__", "Player"},
                {"__TAB__", "Files"},
                {"__LABEL__", "Volume:"},
                {"__EXPORT__", "Export"}});
    writeTable("en", "Parlandi", {{"__DESCRIPTION__", "A player"}});
    writeTable("de", "Localizable", {{"__A__", "Alpha"}, {"__PLAY__", "Spielen"}});
    writeTable("de", "Parlandi", {{"__ONLY_GERMAN__", "nur deutsch"}});
    setLanguages({"en", "de"});
    parlandi.clearCache();
}

void LocalizationTest::TearDown() {
    base::setPreferredLanguagesProvider({});
    parlandi.clearCache();
}

std::string LocalizationTest::writeTable(const std::string &language, const std::string &table,
                                         const Table &entries) const {
    // This leaves the cache alone: a test that rewrites a table already read must clear it.
    return resources.write("lproj/" + language + "/" + table + ".strings", stringsPlist(entries));
}

void LocalizationTest::setLanguages(std::vector<std::string> languages) {
    // The lambda holds its own copy of the list, so it can outlive this call.
    base::setPreferredLanguagesProvider([languages] { return languages; });
}

} // namespace loctest
