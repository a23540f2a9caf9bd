/*
 * Checks which rows a search finds when the entries' texts are spans of one shared run of bytes.
 * Every search is asked of the whole index, among all rows and among a few, and the three answers
 * must agree. The merging of spans into the fewest that cover the same bytes is checked by itself.
 */
#include "inputs/search_index.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using inputs::SearchIndex;
using Rows = std::vector<uint32_t>;

// Texts that share bytes as a string table's entries may: the same span twice, spans that overlap,
// spans that meet, one that covers two others.
TEST(SearchIndex, ATextIsFoundWithinItsOwnBytesOnlyHoweverTheTextsShareThem) {
    const std::string_view texts = "The Dragon sleeps\xc3\x89lan vital";
    // Offset and length count bytes: "Dragon sleeps" becomes {4, 13}. The text must occur in
    // texts, since a failed find would be cast to a meaningless offset.
    const auto span = [&](std::string_view text) {
        return SearchIndex::Span{static_cast<uint32_t>(texts.find(text)),
                                 static_cast<uint32_t>(text.size())};
    };
    // Entry 3 has a text but no name and is never found, not even by the empty search. Entry 4 has
    // only a name, and "elan" finds it with case and accent ignored. Entries 6 and 5 meet at byte
    // 17, yet a search across that point finds only entry 7, which spans it.
    const std::vector<SearchIndex::Entry> entries = {
        {"SND0", span("The Dragon")},  {"SND1", span("Dragon sleeps")},
        {"SND2", span("The Dragon")},  {std::nullopt, span("The Dragon")},
        {"\xc3\x89LAN", std::nullopt}, {"SND5", span("\xc3\x89lan vital")},
        {"SND6", span("sleeps")},      {"SND7", span("sleeps\xc3\x89lan vital")},
    };
    const SearchIndex index(texts, entries);
    ASSERT_EQ(index.size(), entries.size());
    Rows all(entries.size());
    std::iota(all.begin(), all.end(), 0u);

    const struct {
        std::string_view search;
        Rows found;
    } cases[] = {
        {"", {0, 1, 2, 4, 5, 6, 7}}, {"dragon", {0, 1, 2}},
        {"DRAGON S", {1}},           {"the dragon sleeps", {}},
        {"elan", {4, 5, 7}},         {"s\xc3\xa9lan", {7}},
        {"vital", {5, 7}},           {"snd", {0, 1, 2, 5, 6, 7}},
        {"sleeps", {1, 6, 7}},       {"x", {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(index.matching(c.search), c.found) << c.search;
        // Among given rows each row's forms are compared: the same rule.
        EXPECT_EQ(index.matching(c.search, &all), c.found) << c.search;
        // Kept ascending, as set_intersection needs of both its ranges: for "elan", {4, 5, 7} and
        // {1, 5, 6} leave {5}.
        const Rows some = {1, 5, 6};
        Rows expected;
        std::set_intersection(c.found.begin(), c.found.end(), some.begin(), some.end(),
                              std::back_inserter(expected));
        EXPECT_EQ(index.matching(c.search, &some), expected) << c.search;
    }
}

TEST(SearchIndex, CoveringMergesSpansThatOverlapRepeatOrMeet) {
    using Span = SearchIndex::Span;
    // The input is unsorted, the result ascending by offset. {0, 4} and {4, 2} meet at 4 and give
    // {0, 6}; {10, 5} and {12, 8} overlap and give {10, 10}. The empty span at 22 touches nothing
    // and stays.
    EXPECT_EQ(SearchIndex::covering({{10, 5}, {0, 4}, {12, 8}, {0, 4}, {4, 2}, {30, 1}, {22, 0}}),
              (std::vector<Span>{{0, 6}, {10, 10}, {22, 0}, {30, 1}}));
    EXPECT_TRUE(SearchIndex::covering({}).empty());
}

} // namespace
