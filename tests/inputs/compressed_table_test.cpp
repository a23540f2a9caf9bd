// A compressed archive's sizes from its headers and the stretch of its stream that holds its
// table, in every layout of blocks a game may ship, and none for what cannot be read so.
#include "inputs/compressed_table.h"

#include "tests/support/archive_builder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using inputs::ArchiveSizes;
using support::makeLocator;

// Three sounds and a sound-less entry, whose table lies after their bytes or at offset 20.
std::vector<uint8_t> plainArchive(bool tableAtEnd) {
    // The second entry differs by its type, 1 instead of 4, which makes it the one that is no
    // sound. The last has index 7 although it is fourth, so an index cannot be mistaken for a
    // position in the table.
    std::vector<uint8_t> plain =
        support::buildBiff({{makeLocator(0, 0), 4, std::vector<uint8_t>(700, 1)},
                            {makeLocator(0, 1), 1, std::vector<uint8_t>(50, 2)},
                            {makeLocator(0, 2), 4, std::vector<uint8_t>(3000, 3)},
                            {makeLocator(0, 7), 4, std::vector<uint8_t>(9, 4)}});
    if (!tableAtEnd) return plain;
    // The same archive with its table moved behind the bytes.
    const uint32_t count = plain[8], table = 20, size = count * 16;
    // The header's 20 bytes stay in front and the sounds' bytes close up behind them. The count
    // above is read from one byte, so this works for up to 255 entries.
    std::vector<uint8_t> moved(plain.begin(), plain.begin() + table);
    moved.insert(moved.end(), plain.begin() + table + size, plain.end());
    std::vector<uint8_t> entries(plain.begin() + table, plain.begin() + table + size);
    // Each entry keeps its offset, low byte first, at bytes 4 to 7. The bytes moved forward by the
    // table's length, 4 * 16 = 64, so an offset of 84 becomes 20. Only three bytes are read,
    // enough for offsets below 16 MiB.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t off = entries[i * 16 + 4] | entries[i * 16 + 5] << 8 | entries[i * 16 + 6] << 16;
        off -= size;
        for (int b = 0; b < 4; ++b) entries[i * 16 + 4 + b] = static_cast<uint8_t>(off >> (8 * b));
    }
    // The table's new offset is the length before the entries are appended; bytes 16 to 19 of the
    // header have to name it, or a reader would look for the table at 20.
    const uint32_t at = static_cast<uint32_t>(moved.size());
    for (int b = 0; b < 4; ++b) moved[16 + b] = static_cast<uint8_t>(at >> (8 * b));
    moved.insert(moved.end(), entries.begin(), entries.end());
    return moved;
}

// Sizes by entry index, for sounds alone: the 50-byte entry of type 1 is left out.
const ArchiveSizes kSizes = {{0, 700}, {2, 3000}, {7, 9}};

TEST(CompressedTable, ABlockArchivesSizesComeFromTheBlocksThatHoldItsTable) {
    support::TempDir dir;
    struct Case {
        const char *what;
        bool tableAtEnd;
        std::vector<support::BifcBlock> blocks;
    };
    // The header is 20 bytes long, so a first block of 7 or 12 bytes ends inside it, and the
    // reader has to join blocks before it knows where the table is.
    const std::vector<Case> cases = {
        {"one block", false, {}},
        {"two blocks", false, {{.length = 1000}}},
        {"the header across two blocks", false, {{.length = 7}}},
        {"empty headers between", false, {{.length = 12}, {.length = 0}, {.length = 30}}},
        {"the table at the end, across blocks", true, {{.length = 3000}, {.length = 770}}},
    };
    // Both readers are given each file: the one for the other form has to answer none, not wrong
    // sizes.
    for (const Case &c : cases) {
        const std::string path =
            dir.write("a.bif", support::buildBifc(plainArchive(c.tableAtEnd), c.blocks));
        EXPECT_EQ(inputs::blockArchiveTable(path), kSizes) << c.what;
        EXPECT_EQ(inputs::streamArchiveTable(path, {}), std::nullopt) << c.what;
    }
}

TEST(CompressedTable, AStreamArchivesSizesComeFromItsStreamUpToTheTable) {
    support::TempDir dir;
    for (const bool atEnd : {false, true}) {
        const std::string path = dir.write("a.bif", support::buildBif(plainArchive(atEnd)));
        // An empty function means that nobody asks to stop; one that returns true ends the reading
        // with none, even for a good archive.
        EXPECT_EQ(inputs::streamArchiveTable(path, {}), kSizes) << atEnd;
        EXPECT_EQ(inputs::blockArchiveTable(path), std::nullopt) << atEnd;
        EXPECT_EQ(inputs::streamArchiveTable(path, [] { return true; }), std::nullopt) << "stopped";
    }
}

TEST(CompressedTable, WhatCannotBeReadSoGivesNone) {
    support::TempDir dir;
    const std::vector<uint8_t> plain = plainArchive(false);
    // The table is put at the end so that the cut costs part of it. With the table at offset 20,
    // the stream could still give all of it before the missing 40 bytes mattered.
    std::vector<uint8_t> cut = support::buildBif(plainArchive(true));
    cut.resize(cut.size() - 40);
    const std::vector<std::pair<const char *, std::vector<uint8_t>>> cases = {
        {"a plain archive", plain},
        {"a damaged first block", support::buildBifc(plain, {{.length = 100, .corrupt = true}})},
        {"blocks short of the total", support::buildBifc(plain, {}, 90000)},
        {"a stream cut before its table", cut},
        {"not an archive", support::bytesOf("BIFC")},
    };
    for (const auto &[what, bytes] : cases) {
        const std::string path = dir.write("a.bif", bytes);
        EXPECT_EQ(inputs::blockArchiveTable(path), std::nullopt) << what;
        EXPECT_EQ(inputs::streamArchiveTable(path, {}), std::nullopt) << what;
    }
    // A path with no file behind it gives none as well.
    EXPECT_EQ(inputs::blockArchiveTable((dir.path() / "none.bif").string()), std::nullopt);
}

} // namespace
