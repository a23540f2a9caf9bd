/*
 * Checks that names of sounds become file names that are unique within one export, cannot lead out
 * of its folder and end in the format's extension. One ExportNames object remembers the names it
 * has given, so its answers depend on the order of the calls.
 */
#include "inputs/export_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ExportNames, EachNameStaysInsideTheFolderOnceWithTheFormatsExtension) {
    struct Case {
        std::string name, fallback, file;
    };
    const std::vector<Case> cases = {
        {"HELLO", "_", "HELLO.wav"},
        {"hello", "_", "hello-2.wav"}, // one name to a file system that ignores case
        {"HELLO", "_", "HELLO-3.wav"},
        {"../EVIL", "_", "_._EVIL.wav"},
        {"a\\b\tc", "_", "a_b_c.wav"},
        {":ESCAPE", "_", "_ESCAPE.wav"},
        {".", "_", "_.wav"},
        {"..", "_", "_..wav"},
        {std::string("N\0L", 3), "_", "N_L.wav"},
        {"", "7", "7.wav"},
        {"   ", "8", "8.wav"},
        {"", "_", "_-2.wav"}, // after "."
        {"", "_", "_-3.wav"},
        {"_", "_", "_-4.wav"},
    };
    // One object serves all the cases, so reordering them changes the numbers: "." takes "_.wav"
    // first, and the later names that come out as "_" get -2, -3 and -4.
    inputs::ExportNames names(ExportFormat::WAV);
    for (const Case &c : cases) EXPECT_EQ(names.next(c.name, c.fallback), c.file) << c.name;
}

TEST(ExportNames, TheExtensionIsTheFormats) {
    const std::pair<ExportFormat, const char *> formats[] = {{ExportFormat::AIFF, "S.aiff"},
                                                             {ExportFormat::WAV, "S.wav"},
                                                             {ExportFormat::FLAC, "S.flac"},
                                                             {ExportFormat::ACM, "S.acm"}};
    // A new object for each format has given no names yet, so "S" never gets a number.
    for (const auto &[format, file] : formats)
        EXPECT_EQ(inputs::ExportNames(format).next("S"), file);
}

} // namespace
