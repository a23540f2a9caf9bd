/*
 * Checks how BIFFData turns archive bytes into a list of sound entries and hands out their data.
 * Builders make the archives in memory; setData reads them, and the results show in the entry
 * list, dataAtIndex, the loaded value, the returned status and the log. Plain archives come first,
 * then the compressed forms, which must list exactly what the plain one lists, then damaged ones.
 * Many expected numbers rest on sampleArchive, so changing its entries moves offsets in several
 * tests. A BIFFData reads only once, so each case makes a fresh one.
 */
#include "archives/biff_data.h"
#include "tests/archives/test_util.h"
#include "tests/support/archive_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using archives_test::LogCapture;
using archives_test::ProgressLog;
using support::BiffEntry;
using support::bytesOf;

namespace {

// Twelve bytes that look like the start of a wave file, with four dots where the size would be.
// Their length counts in the offsets expected below.
std::vector<uint8_t> riff() {
    return bytesOf("RIFF....WAVE");
}

struct Listed {
    uint32_t loc, off, len;
    bool operator==(const Listed &) const = default;
};

std::vector<Listed> listed(const BIFFData &biff) {
    // The archive's own lock is held for the whole walk. The result is a copy by value, so
    // listed(*read(plain)) may let the archive die right after the call.
    std::lock_guard guard(biff.lock());
    std::vector<Listed> out;
    for (const auto &f : biff.strings()) out.push_back({f.loc(), f.off(), f.len()});
    return out;
}

// Drops the status that setData returns, so it suits tests that look at entries; a test that needs
// the failure calls setData itself.
std::unique_ptr<BIFFData> read(const std::vector<uint8_t> &bytes) {
    auto biff = std::make_unique<BIFFData>();
    biff->setData(base::makeBytes(bytes));
    return biff;
}

// Two sounds among a RIFF wave and a non-sound entry.
std::vector<uint8_t> sampleArchive() {
    // A 20-byte header and four 16-byte table rows put the first payload at 20 + 64 = 84. The
    // payloads of 11, 12, 11 and 6 bytes start at 84, 95, 107 and 118, and the archive ends at
    // 124.
    return support::buildBiff({{0x11, 4, bytesOf("first sound")},
                               {0x12, 4, riff()},
                               {0x13, 1, bytesOf("not a sound")},
                               {0x14, 4, bytesOf("second")}});
}

TEST(BiffData, ListsSoundsSkippingRiffAndOtherTypesWithProgressOfListedEntries) {
    std::vector<BiffEntry> entries;
    for (uint32_t i = 0; i < 10; ++i) {
        const bool listedSound = i == 2 || i == 6;
        // Entries 0, 3 and 9 are sounds by type but hold RIFF data, 2 and 6 are the sounds to
        // list, and the other five have another type.
        const bool sound = listedSound || i % 3 == 0;
        entries.push_back({0x100 + i, static_cast<uint16_t>(sound ? 4 : 1),
                           listedSound ? bytesOf("ACM" + std::to_string(i)) : riff()});
    }
    BIFFData biff;
    ProgressLog progress;
    progress.attach(biff);
    biff.setData(base::makeBytes(support::buildBiff(entries)));
    ASSERT_EQ(biff.strings().size(), 2u);
    EXPECT_EQ(biff.strings()[0].loc(), 0x102u);
    EXPECT_EQ(biff.strings()[1].loc(), 0x106u);
    // Progress is written at the start, then for each listed entry as its position over the ten
    // table rows, 2/10 and 6/10, and once at the end. Skipped entries write nothing.
    EXPECT_EQ(progress.written, (std::vector<double>{0.0, 0.2, 0.6, 1.0}));
    EXPECT_EQ(progress.readBack, progress.written);
    EXPECT_EQ(*biff.dataAtIndex(1), bytesOf("ACM6"));
}

TEST(BiffData, OnlyRiffSoundsListNothing) {
    auto biff = read(support::buildBiff({{1, 4, riff()}, {2, 4, riff()}}));
    EXPECT_TRUE(biff->strings().empty());
    EXPECT_EQ(biff->loaded(), 1.0);
}

TEST(BiffData, DataAtIndexSharesTheArchiveBytesAndOutlivesTheArchive) {
    // Declared outside the block, so they live on after both the archive handle and the BIFFData
    // are gone.
    base::Bytes first, second;
    {
        const base::Bytes archive = base::makeBytes(sampleArchive());
        BIFFData biff;
        ASSERT_TRUE(biff.setData(archive));
        EXPECT_EQ(listed(biff), (std::vector<Listed>{{0x11, 84, 11}, {0x14, 118, 6}}));
        first = biff.dataAtIndex(0);
        second = biff.dataAtIndex(1);
        // Indexes count listed entries, not table rows: the table has four rows, but 2 is already
        // past the end.
        EXPECT_EQ(biff.dataAtIndex(2), nullptr);
        // Views into the archive's own bytes: no copy per entry.
        EXPECT_EQ(first->data(), archive->data() + 84);
        EXPECT_EQ(second->data(), archive->data() + 118);
    }
    EXPECT_EQ(*first, bytesOf("first sound"));
    EXPECT_EQ(*second, bytesOf("second"));
}

// The data starts at 20 + 2 * 16 = 52, so the entries cover 52 to 56 and 56 to 60. With 59 bytes
// left the second is dropped whole rather than cut short, and the first is kept.
TEST(BiffData, EntriesPastTheEndAreNotListed) {
    auto bytes = support::buildBiff({{1, 4, bytesOf("abcd")}, {2, 4, bytesOf("efgh")}});
    bytes.pop_back(); // the second entry now passes the end
    auto biff = read(bytes);
    EXPECT_EQ(listed(*biff), (std::vector<Listed>{{1, 52, 4}}));
}

TEST(BiffData, SingleStreamArchiveInflatesToItsPayload) {
    const auto plain = sampleArchive();
    auto biff = read(support::buildBif(plain, "data/sounds.bif"));
    // Equal lists mean that offsets refer to the inflated bytes, not to places in the compressed
    // file.
    EXPECT_EQ(listed(*biff), listed(*read(plain)));
    EXPECT_EQ(*biff->dataAtIndex(0), bytesOf("first sound"));
    EXPECT_EQ(*biff->dataAtIndex(1), bytesOf("second"));
}

struct BlockCase {
    const char *label;
    // Plain sizes of the leading blocks; whatever they leave of the archive follows in a last
    // block.
    std::vector<support::BifcBlock> blocks;
};

class BifcSplits : public testing::TestWithParam<BlockCase> {};

TEST_P(BifcSplits, BlocksInflateToThePlainArchive) {
    const auto plain = sampleArchive();
    auto biff = read(support::buildBifc(plain, GetParam().blocks));
    EXPECT_EQ(listed(*biff), listed(*read(plain)));
    EXPECT_EQ(*biff->dataAtIndex(1), bytesOf("second"));
}

// The 124-byte sample goes in whole, as 60 and 64 bytes, and with zero-size blocks added. In the
// last case blocks end after bytes 1 and 8, so even the signature is split and can be judged only
// once the blocks are joined.
INSTANTIATE_TEST_SUITE_P(Blocks, BifcSplits,
                         testing::Values(BlockCase{"one", {}}, BlockCase{"halves", {{60}}},
                                         BlockCase{"emptyHeaderFirst", {{0}, {60}}},
                                         BlockCase{"emptyHeadersBetween",
                                                   {{1}, {0}, {0}, {7}, {0}}}),
                         [](const auto &info) { return info.param.label; });

// The build function runs inside the test, not when the cases are registered. Where zlib reports
// the error, logLine has only its status number and reason has the words.
struct FailureCase {
    const char *label;
    std::function<std::vector<uint8_t>()> build;
    const char *logLine;
    const char *reason;
};

class BiffFailure : public testing::TestWithParam<FailureCase> {};

// Damage that leaves nothing to read is logged and handed back: which stream or block, and why,
// in zlib's own words; zlib's status is logged as it is.
TEST_P(BiffFailure, YieldsNoEntriesLogsAndSaysWhy) {
    LogCapture log;
    BIFFData biff;
    const base::Status read = biff.setData(base::makeBytes(GetParam().build()));
    EXPECT_TRUE(biff.strings().empty());
    EXPECT_EQ(biff.dataAtIndex(0), nullptr);
    EXPECT_EQ(biff.loaded(), 1.0);
    // ElementsAre asks for exactly one line, so a second message about the same damage fails the
    // test too.
    EXPECT_THAT(log.lines(), testing::ElementsAre(GetParam().logLine));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.failure().reason, GetParam().reason);
}

// Writes the value low byte first: 4000, or 0x0fa0, becomes a0 0f 00 00. The caller's vector stays
// as it was, and at() throws if the place lies outside the bytes.
std::vector<uint8_t> withU32(std::vector<uint8_t> bytes, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes.at(at + k) = static_cast<uint8_t>(v >> (8 * k));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, BiffFailure,
    testing::Values(
        FailureCase{"bifcLaterBlockFails",
                    [] {
                        // Blocks start at byte 12, after the signature and the total. Block 1
                        // takes an 8-byte header and a 34-byte stream, so block 2 begins at 12 + 8
                        // + 34 = 54.
                        return support::buildBifc(sampleArchive(), {{40}, {40, true}});
                    },
                    "Status: -3", "block 2 at byte 54 cannot be inflated: data error"},
        FailureCase{"bifcBlockLongerThanDeclared",
                    [] {
                        // The sizes add up to the total; the first block holds more than it says.
                        return support::buildBifc(sampleArchive(), {{40, false, 20}}, 104);
                    },
                    "Status: -5", "block 1 at byte 12 cannot be inflated: buffer error"},
        FailureCase{"bifcBlockShorterThanDeclared",
                    [] {
                        // The stream holds 118 bytes, the sample without its last payload, while
                        // the block and the total both claim 124. The stream itself is intact, so
                        // only comparing the sizes shows the gap.
                        const auto plain = sampleArchive();
                        const std::vector<uint8_t> head(plain.begin(), plain.end() - 6);
                        return support::buildBifc(head, {{head.size(), false, 124}}, 124);
                    },
                    "BIFC: block 1 at byte 12 inflates to 118 of its 124 bytes",
                    "block 1 at byte 12 inflates to 118 of its 124 bytes"},
        FailureCase{"bifcBlockClaimsMoreThanItsStreamCanHold",
                    [] {
                        // Deflate expands by at most about 1032 to 1, so 86 bytes can give some
                        // 88,752 but not 95,000.
                        return support::buildBifc(sampleArchive(), {{124, false, 95000}}, 95000);
                    },
                    "BIFC: block 1 at byte 12: 86 compressed bytes cannot inflate to 95000",
                    "block 1 at byte 12: 86 compressed bytes cannot inflate to 95000"},
        FailureCase{"bifcBlocksPassTheTotal",
                    [] {
                        return support::buildBifc(sampleArchive(), {{40, false, 1000}});
                    },
                    "BIFC: block 1 at byte 12 lies outside the archive or past its total",
                    "block 1 at byte 12 lies outside the archive or past its total"},
        FailureCase{"bifcBlocksEndEarly",
                    [] {
                        // Byte 8 holds the total. The blocks give 124 bytes, and 4000 is still
                        // possible for their compressed size, so the shortfall shows only once
                        // they run out.
                        auto b = support::buildBifc(sampleArchive(), {{40}, {40}});
                        return withU32(b, 8, 4000); // total beyond what the blocks give
                    },
                    "BIFC: the blocks end before their total of 4000 bytes",
                    "the blocks end before their total of 4000 bytes"},
        FailureCase{"bifcHugeTotal",
                    [] { return withU32(support::buildBifc(sampleArchive(), {}), 8, 0xffffffffu); },
                    "BIFC: 94 bytes of blocks cannot inflate to 4294967295",
                    "94 bytes of blocks cannot inflate to 4294967295"},
        FailureCase{"bifDamagedStream",
                    [] {
                        // The stored name is x and an end byte, so the plain size lies at 8 + 4 +
                        // 2 = 14, the compressed size at 18 and the stream at 22.
                        auto b = support::buildBif(sampleArchive(), "x");
                        b[22] ^= 0xff; // the zlib header after name length 2
                        return b;
                    },
                    "Status: -3", "the compressed stream cannot be inflated: data error"},
        FailureCase{"bifDeclaredLengthTooSmall",
                    [] { return withU32(support::buildBif(sampleArchive(), "x"), 14, 10); },
                    "Status: -5", "the compressed stream cannot be inflated: buffer error"},
        FailureCase{
            "bifHugeLength",
            [] { return withU32(support::buildBif(sampleArchive(), "x"), 14, 0xfffffff0u); },
            "BIF: 86 compressed bytes cannot inflate to 4294967280",
            "86 compressed bytes cannot inflate to 4294967280"},
        FailureCase{"bifInsideBif",
                    [] { return support::buildBif(support::buildBif(sampleArchive())); },
                    "BIFF: the inflated archive is compressed again",
                    "the inflated archive is compressed again"},
        FailureCase{"bifcInsideBif",
                    [] { return support::buildBif(support::buildBifc(sampleArchive(), {})); },
                    "BIFF: the inflated archive is compressed again",
                    "the inflated archive is compressed again"}),
    [](const auto &info) { return info.param.label; });

// The signature is matched with its case and needs all four characters, so biff and BIF both fail.
TEST(BiffData, OtherSignaturesAndNoDataListNothingAndEndLoaded) {
    for (const auto &bytes :
         {bytesOf("KEY V1  \x01\0\0\0"), bytesOf("biff"), bytesOf("BIF"), std::vector<uint8_t>{}}) {
        BIFFData biff;
        // This name hides the read helper until the loop body ends; the call after the loops is
        // the helper again.
        const base::Status read = biff.setData(base::makeBytes(bytes));
        EXPECT_TRUE(biff.strings().empty());
        EXPECT_EQ(biff.loaded(), 1.0);
        EXPECT_FALSE(BIFFData::hasSignature(bytes));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.failure().reason, "not a BIFF archive");
    }
    for (const char *form : {"BIFF", "BIF ", "BIFC"})
        EXPECT_TRUE(BIFFData::hasSignature(bytesOf(form)));
    EXPECT_TRUE(read(sampleArchive())->setData(nullptr)); // read once: later calls change nothing
    BIFFData none;
    // A null pointer is a finished read with no entries and no failure, unlike the empty vector
    // above.
    EXPECT_TRUE(none.setData(nullptr));
    EXPECT_TRUE(none.strings().empty());
    EXPECT_EQ(none.loaded(), 1.0);
}

TEST(BiffData, OnlyTheFirstSetDataReads) {
    BIFFData biff;
    // The value is 0 until a read, so 1 tells even a failed read from none.
    EXPECT_EQ(biff.loaded(), 0.0);
    biff.setData(base::makeBytes(sampleArchive()));
    biff.setData(base::makeBytes(support::buildBiff({{9, 4, bytesOf("other")}})));
    EXPECT_EQ(biff.strings().size(), 2u);
    EXPECT_EQ(*biff.dataAtIndex(0), bytesOf("first sound"));
}

} // namespace
