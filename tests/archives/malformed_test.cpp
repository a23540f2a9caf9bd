// Damaged and hostile files: every truncation of valid files, offsets and counts pointing
// outside the data. Results may be partial, never wrong, and nothing is read outside the data
// (the sanitizer builds run these).

#include "archives/biff_data.h"
#include "archives/key_data.h"
#include "archives/tlk_data.h"
#include "tests/archives/test_util.h"
#include "tests/support/archive_builder.h"
#include "tests/support/game_dir.h"

#include <gtest/gtest.h>

#include <map>

using support::bytesOf;
using support::makeLocator;

namespace {

// Overwrites four bytes in little-endian order, so 0xfffffff8 becomes f8 ff ff ff. It works on its
// own copy, and at() throws if a case names an offset past the end.
std::vector<uint8_t> withU32(std::vector<uint8_t> bytes, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes.at(at + k) = static_cast<uint8_t>(v >> (8 * k));
    return bytes;
}

std::vector<uint8_t> prefix(const std::vector<uint8_t> &bytes, size_t length) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)};
}

// ---- KEY

using Names = std::map<std::pair<std::string, uint32_t>, std::string>;

// Where the two archives of validKey resolve below the game directory: data:one.bif to
// data/one.bif, and two.bif, entered with 2, to cache/data/two.bif.
const std::vector<std::string> kArchives = {"data/one.bif", "cache/data/two.bif"};

// FIRST and EIGHTCHR belong to archive 0, SECOND and LAST to archive 1, and OTHER has type 1 and
// gives no name. That makes four names, and a case that breaks only the first archive's entry
// keeps two.
std::vector<uint8_t> validKey() {
    return support::buildKey({{"data:one.bif", 1}, {"two.bif", 2}},
                             {{"FIRST", 4, makeLocator(0, 1)},
                              {"SECOND", 4, makeLocator(1, 2)},
                              {"EIGHTCHR", 4, makeLocator(0, 3)},
                              {"OTHER", 1, makeLocator(0, 4)},
                              {"LAST", 4, makeLocator(1, 5)}});
}

// Writes the bytes as the game's KEY file, replacing the one before, and has them parsed at once
// through the true argument. Indices 0 to 7 cover the valid 1 to 5 and some that no resource uses.
Names namesOf(const support::GameDir &game, const std::vector<uint8_t> &bytes) {
    auto key = KEYData::initWithPath(game.write("chitin.key", bytes), true);
    EXPECT_EQ(key->loaded(), 1.0);
    Names names;
    for (const auto &archive : kArchives)
        for (uint32_t i = 0; i < 8; ++i)
            if (auto name = key->resourceNameForPath(game.path(archive), i))
                names[{archive, i}] = *name;
    return names;
}

// A missing name is accepted; a name that is new, moved or changed is not. An empty part passes,
// so callers check the count as well.
bool isSubset(const Names &part, const Names &whole) {
    for (const auto &[where, name] : part) {
        auto it = whole.find(where);
        if (it == whole.end() || it->second != name) return false;
    }
    return true;
}

TEST(MalformedKey, EveryTruncationGivesASubsetOfTheNames) {
    support::GameDir game;
    const auto full = validKey();
    const Names all = namesOf(game, full);
    ASSERT_EQ(all.size(), 4u);
    for (size_t length = 0; length < full.size(); ++length) {
        const Names names = namesOf(game, prefix(full, length));
        EXPECT_TRUE(isSubset(names, all)) << "length " << length;
        // Losing just the last byte may leave all four names; a shorter prefix must lose at least
        // one.
        if (length < full.size() - 1) {
            EXPECT_LT(names.size(), all.size()) << "length " << length;
        }
    }
}

// build is called in the test body, so the bytes are made when the case runs and not when the
// suite is set up.
struct KeyCase {
    const char *label;
    std::function<std::vector<uint8_t>()> build;
    size_t names; // names still found
};

class MalformedKeyCase : public testing::TestWithParam<KeyCase> {};

// The subset check rules out invented names; the exact count also catches names lost without need.
TEST_P(MalformedKeyCase, StaysInsideTheData) {
    support::GameDir game;
    const Names names = namesOf(game, GetParam().build());
    EXPECT_TRUE(isSubset(names, namesOf(game, validKey())));
    EXPECT_EQ(names.size(), GetParam().names);
}

// Header: archive count at 8, resource count at 12, archive table at 16, resource table at 20;
// archive entries from 24 (name offset at +4), names from 48.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedKeyCase,
    testing::Values(
        KeyCase{"hugeCounts",
                [] { return withU32(withU32(validKey(), 8, 0xffffffffu), 12, 0xffffffffu); }, 4},
        KeyCase{"archiveTableOutside", [] { return withU32(validKey(), 16, 0xfffffff8u); }, 0},
        KeyCase{"resourceTableOutside", [] { return withU32(validKey(), 20, 0xffffffffu); }, 0},
        KeyCase{"nameOffsetOutside", [] { return withU32(validKey(), 28, 0x7fffffffu); }, 2},
        KeyCase{"nameOffsetAtTheEnd",
                [] {
                    // The offset equals the file's size, the first position with no byte behind
                    // it. The first archive then has no name, and its two resources drop out.
                    auto k = validKey();
                    return withU32(k, 28, static_cast<uint32_t>(k.size()));
                },
                2},
        KeyCase{"nameWithoutNulAtTheEnd",
                [] {
                    // The name goes last in the file with no NUL after it, and size minus 3 points
                    // at its first letter. The search for the NUL must stop at the end of the
                    // data, and the archive gives no names.
                    auto k = validKey();
                    k.insert(k.end(), {'o', 'n', 'e'});
                    return withU32(k, 28, static_cast<uint32_t>(k.size() - 3));
                },
                2},
        KeyCase{"archiveCountTooSmall", [] { return withU32(validKey(), 8, 1); }, 2},
        KeyCase{"tablesOverlapHeader", [] { return withU32(withU32(validKey(), 16, 0), 20, 0); },
                0},
        KeyCase{"emptyFile", [] { return std::vector<uint8_t>{}; }, 0}),
    [](const auto &info) { return info.param.label; });

// ---- BIFF

struct Entry {
    uint32_t loc, off, len;
    std::vector<uint8_t> bytes;
    bool operator<(const Entry &o) const {
        return std::tie(loc, off, len) < std::tie(o.loc, o.off, o.len);
    }
    // Takes in the bytes too, so comparing the packed forms with the plain one checks contents as
    // well as positions.
    bool operator==(const Entry &) const = default;
};

// The parse is over when setData returns. For a listed entry dataAtIndex must give exactly len
// bytes, even when the file is damaged.
std::vector<Entry> entriesOf(const std::vector<uint8_t> &bytes) {
    BIFFData biff;
    biff.setData(base::makeBytes(bytes));
    EXPECT_EQ(biff.loaded(), 1.0);
    std::vector<Entry> out;
    for (uint32_t i = 0; i < biff.strings().size(); ++i) {
        const BIFFFile &f = biff.strings()[i];
        const auto data = biff.dataAtIndex(i);
        EXPECT_EQ(data->size(), f.len());
        out.push_back({f.loc(), f.off(), f.len(), {data->begin(), data->end()}});
    }
    return out;
}

// Takes copies because std::includes needs both ranges sorted by the same order, here locator,
// offset and length.
bool isSubset(std::vector<Entry> part, std::vector<Entry> whole) {
    std::sort(part.begin(), part.end());
    std::sort(whole.begin(), whole.end());
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// Five entries, one of them with type 6 and one empty; the parse lists three, the full count the
// cases below are measured against.
std::vector<uint8_t> validBiff() {
    return support::buildBiff({{1, 4, bytesOf("one")},
                               {2, 4, bytesOf("RIFF wave")},
                               {3, 4, bytesOf("three is longer")},
                               {4, 6, bytesOf("other")},
                               {5, 4, {}}});
}

// The three forms must first give equal entries, offsets included, so off counts within the
// unpacked data and one list can judge the prefixes of each form. A prefix may give nothing at
// all.
TEST(MalformedBiff, EveryTruncationOfEachFormGivesASubset) {
    const auto plain = validBiff();
    const auto all = entriesOf(plain);
    ASSERT_EQ(all.size(), 3u);
    const std::vector<std::vector<uint8_t>> forms = {
        plain, support::buildBif(plain), support::buildBifc(plain, {{0}, {30}, {0}, {50}})};
    for (const auto &form : forms) {
        ASSERT_EQ(entriesOf(form), all);
        for (size_t length = 0; length < form.size(); ++length)
            EXPECT_TRUE(isSubset(entriesOf(prefix(form, length)), all)) << "length " << length;
    }
}

struct BiffCase {
    const char *label;
    std::function<std::vector<uint8_t>()> build;
    size_t entries;
};

class MalformedBiffCase : public testing::TestWithParam<BiffCase> {};

TEST_P(MalformedBiffCase, StaysInsideTheData) {
    archives_test::LogCapture quiet;
    const auto entries = entriesOf(GetParam().build());
    EXPECT_TRUE(isSubset(entries, entriesOf(validBiff())));
    EXPECT_EQ(entries.size(), GetParam().entries);
}

// Plain header: count at 8, table at 16; entries from 20 (offset at +4, size at +8).
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedBiffCase,
    testing::Values(
        BiffCase{"hugeCount", [] { return withU32(validBiff(), 8, 0xffffffffu); }, 3},
        BiffCase{"tableOutside", [] { return withU32(validBiff(), 16, 0xfffffff0u); }, 0},
        BiffCase{"tableCutAtTheEnd",
                 [] {
                     // An entry's size sits at +8, so with the table 8 bytes before the end the
                     // first entry breaks off just where that field would begin.
                     auto b = validBiff();
                     return withU32(b, 16, static_cast<uint32_t>(b.size() - 8));
                 },
                 0},
        BiffCase{"entryOffsetOutside", [] { return withU32(validBiff(), 24, 0xffffffffu); }, 2},
        BiffCase{"entryLengthWraps", [] { return withU32(validBiff(), 28, 0xfffffffeu); }, 2},
        BiffCase{"bifNameLengthOutside",
                 [] { return withU32(support::buildBif(validBiff()), 8, 0xfffffff0u); }, 0},
        BiffCase{"bifStreamLengthOutside",
                 [] { return withU32(support::buildBif(validBiff(), "x"), 18, 0x7fffffffu); }, 0},
        BiffCase{"bifZeroLengths",
                 [] { return withU32(support::buildBif(validBiff(), "x"), 18, 0); }, 0},
        BiffCase{"bifcBlockLengthOutside",
                 [] { return withU32(support::buildBifc(validBiff(), {}), 16, 0x7fffffffu); }, 0},
        BiffCase{"bifcOnlyEmptyHeaders",
                 [] {
                     // 12 and 16 hold the first block's two lengths. With both 0 the block brings
                     // no progress toward the total at 8, and the parse still has to end, with
                     // nothing listed.
                     auto b = withU32(support::buildBifc(validBiff(), {}), 12, 0);
                     return withU32(b, 16, 0);
                 },
                 0},
        BiffCase{"bifcZeroTotal", [] { return withU32(support::buildBifc(validBiff(), {}), 8, 0); },
                 0}),
    [](const auto &info) { return info.param.label; });

// ---- TLK

std::vector<uint8_t> validTlk() {
    // Three entries of 26 bytes after the 18-byte header put the text area at 18 + 78 = 96. The
    // second has no sound, so only ONE and THREE can be looked up by name.
    return support::buildTlk({{"ONE", "first"}, {"", "second"}, {"THREE", "third text"}});
}

// Every text the table gives is one of the valid table's, at the same index.
void expectTextsFromTheValidTable(const std::vector<uint8_t> &bytes) {
    auto whole = TLKData::initWithData(base::makeBytes(validTlk()));
    whole->setData();
    auto tlk = TLKData::initWithData(base::makeBytes(bytes));
    tlk->setData();
    EXPECT_EQ(tlk->loaded(), 1.0);
    // Runs one index past the last entry on purpose; a text given there would have to match the
    // valid table too.
    for (uint32_t i = 0; i <= tlk->strings().size(); ++i) {
        if (auto text = tlk->stringAtIndex(i)) {
            EXPECT_EQ(text, whole->stringAtIndex(i)) << i;
        }
    }
    for (const char *name : {"ONE", "THREE"}) {
        if (auto index = tlk->indexOfResName(std::string(name))) {
            EXPECT_EQ(index, whole->indexOfResName(std::string(name)));
        }
    }
}

// Starts from the empty file. The trace adds the length to failures reported inside the helper.
TEST(MalformedTlk, EveryTruncationGivesPartOfTheTable) {
    const auto full = validTlk();
    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        expectTextsFromTheValidTable(prefix(full, length));
    }
}

// An index without a value in texts is still listed but its text can't be read, which differs from
// an empty text.
struct TlkCase {
    const char *label;
    std::vector<uint8_t> bytes;
    std::vector<std::optional<std::string>> texts; // by index; one past them gives none
};

class MalformedTlkCase : public testing::TestWithParam<TlkCase> {};

// The number of entries is checked first because the loop indexes by it. With the count at
// 0xffffffff it must still be three: the 21 bytes of text behind the entries have no room for a
// fourth of 26.
TEST_P(MalformedTlkCase, TextsStayInsideTheData) {
    auto tlk = TLKData::initWithData(base::makeBytes(GetParam().bytes));
    tlk->setData();
    const auto &texts = GetParam().texts;
    ASSERT_EQ(tlk->strings().size(), texts.size());
    for (uint32_t i = 0; i < texts.size(); ++i) EXPECT_EQ(tlk->stringAtIndex(i), texts[i]) << i;
    EXPECT_EQ(tlk->stringAtIndex(static_cast<uint32_t>(texts.size())), std::nullopt);
}

// Header: count at 10, text area at 14 (here 96); entries from 18, text offset at +18, length
// at +22.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTlkCase,
    testing::Values(
        TlkCase{
            "hugeCount", withU32(validTlk(), 10, 0xffffffffu), {"first", "second", "third text"}},
        TlkCase{"textAreaOutside", withU32(validTlk(), 14, 0xfffffff0u), {{}, {}, {}}},
        // 96 + 0xfffffffc wraps to 92: the last four bytes of the table, then the first text's.
        TlkCase{"offsetWraps",
                withU32(validTlk(), 18 + 18, 0xfffffffcu),
                {std::string("\x0a\0\0\0f", 5), "second", "third text"}},
        TlkCase{"lengthOutside",
                withU32(validTlk(), 18 + 22, 0xffffffffu),
                {{}, "second", "third text"}},
        TlkCase{"secondLengthOutside",
                withU32(validTlk(), 18 + 26 + 22, 0x7fffffffu),
                {"first", {}, "third text"}},
        // An empty text reads nothing, wherever its offset points.
        TlkCase{"emptyTextOutside",
                withU32(withU32(validTlk(), 18 + 26 + 18, 0x7fffffffu), 18 + 26 + 22, 0),
                {"first", "", "third text"}}),
    [](const auto &info) { return info.param.label; });

} // namespace
