/*
 * Checks the size texts and the search as the command line uses them, without a window or an
 * archive. Sizes go straight through browse::sizeText; a search is folded once into a SearchQuery,
 * which is then asked about UTF-8 texts or about an entry's name and text.
 */
#include "cli/browse_table.h"

#include <gtest/gtest.h>

namespace {

TEST(BrowseSizeText, RoundsToThreeDigitsHalfToEven) {
    const std::pair<uint32_t, const char *> cases[] = {
        {0, "0 B"},         {999, "999 B"},        {1000, "1.0 kB"},
        {1250, "1.2 kB"},   {1350, "1.4 kB"},      {1950, "2.0 kB"},
        {9950, "10 kB"},    {12500, "12 kB"},      {13500, "14 kB"},
        {999500, "1.0 MB"}, {1250001, "1.3 MB"},   {1049, "1.0 kB"},
        {1051, "1.1 kB"},   {12501, "13 kB"},      {999499, "999 kB"},
        {9949, "9.9 kB"},   {999999999, "1.0 GB"}, {4294967295u, "4.3 GB"},
    };
    for (const auto &[bytes, text] : cases) {
        EXPECT_EQ(browse::sizeText(bytes), text) << bytes;
        // Three digits, a space and a two-letter unit, as in "999 kB", are the widest text
        // allowed.
        EXPECT_LE(browse::sizeText(bytes).size(), 6u) << bytes;
    }
}

TEST(BrowseSearch, IgnoresCaseAndDiacritics) {
    struct Case {
        const char *text, *query;
        bool found;
    };
    const Case cases[] = {
        {"ABC01", "abc", true},
        {"Élan at the café", "elan", true},
        {"Élan at the café", "CAFE", true},
        {"cafe", "café", true}, // the query is folded too
        {"Über alles", "uber", true},
        {"Ça va", "ca v", true},
        {"Hello", "help", false},
        {"Hello", "", true},
    };
    // An empty query is found in every text, which is how a list without a search keeps all its
    // rows.
    for (const Case &c : cases)
        EXPECT_EQ(browse::SearchQuery(QString::fromUtf8(c.query)).contains(std::string(c.text)),
                  c.found)
            << c.text << " / " << c.query;
}

// The name decides first: without one, even a text that holds the query does not count.
TEST(BrowseSearch, EntryWithoutNameNeverMatches) {
    const browse::SearchQuery query(QStringLiteral("abc"));
    EXPECT_TRUE(query.matchesEntry("ABC01", std::nullopt));
    EXPECT_TRUE(query.matchesEntry("X", "Abc is said"));
    EXPECT_FALSE(query.matchesEntry("X", "nothing"));
    EXPECT_FALSE(query.matchesEntry(std::nullopt, "Abc is said"));
}

} // namespace
