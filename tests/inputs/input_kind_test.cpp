/*
 * Checks how a path is typed before it is opened. Small files with chosen names and first bytes go
 * into a temporary folder, and inputs::sniff must give the expected kind or, for a path it cannot
 * read, a failure with reason and path. Bytes that match nothing are a success of kind Unknown,
 * not a failure.
 */
#include "inputs/input_kind.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using inputs::InputKind;

TEST(InputKind, TheNameFirstThenTheFirstBytes) {
    support::TempDir dir;
    // The extension's case does not count: b.ACM is ACM although its bytes say nothing. The
    // unnamed- cases have no dot, so only their bytes can decide.
    const struct {
        const char *name;
        std::string bytes;
        InputKind kind;
    } cases[] = {
        {"a.acm", "\x97\x28\x03\x01", InputKind::ACM},
        {"b.ACM", "anything", InputKind::ACM},
        {"c.ogg", "OggS", InputKind::Vorbis},
        {"d.wav", "RIFF\0\0\0\0WAVE", InputKind::WAVC},
        {"e.Mus", "BC1\n1\nA\n", InputKind::Playlist},
        {"f.bif", "", InputKind::Archive},
        {"g.BIFF", "BIFFV1  ", InputKind::Archive},
        {"h.cbf", "BIFC", InputKind::Archive},
        // The extension decides before the bytes do, as the documents' types are registered.
        {"i.acm", "BIFFV1  ", InputKind::ACM},
        {"unnamed-acm", "\x97\x28\x03\x01", InputKind::ACM},
        {"unnamed-wavc", "WAVC", InputKind::WAVC},
        {"unnamed-ogg", "OggS", InputKind::Vorbis},
        {"unnamed-biff", "BIFFV1  ", InputKind::Archive},
        {"unnamed-bif", "BIF V1.0", InputKind::Archive},
        {"unnamed-bifc", "BIFCV1.0", InputKind::Archive},
        {"unnamed-text", "hello", InputKind::Unknown},
        {"empty", "", InputKind::Unknown},
        {".mus", "", InputKind::Unknown}, // a dot that starts the name starts no extension
        {"CHITIN.KEY", "KEY V1  ", InputKind::Game},
    };
    for (const auto &c : cases) {
        const base::Result<InputKind> kind = inputs::sniff(dir.write(c.name, c.bytes));
        ASSERT_TRUE(kind) << c.name << ": " << kind.failure().reason;
        EXPECT_EQ(*kind, c.kind) << c.name;
    }
    // A folder that holds a KEY index is its game; the temporary folder holds one now.
    const base::Result<InputKind> game = inputs::sniff(dir.path().string());
    ASSERT_TRUE(game);
    EXPECT_EQ(*game, InputKind::Game);
}

// An extension does not settle a path that cannot be read: missing.acm and pipe.mus both fail. The
// folder is refused because this test puts no KEY index in it.
TEST(InputKind, WhatCannotBeReadIsRefusedNamingIt) {
    support::TempDir dir;
    const std::string missing = (dir.path() / "missing.acm").string();
    const std::string folder = dir.path().string();
    // A plain open of a named pipe for reading waits for a writer, and none comes here, so the
    // test would hang.
    const std::string pipe = dir.fifo("pipe.mus");
    const std::pair<std::string, std::string> cases[] = {
        {missing, "No such file or directory"},
        {folder, "Is a directory"},
        {pipe, "a named pipe, not a regular file"},
    };
    for (const auto &[path, reason] : cases) {
        const base::Result<InputKind> kind = inputs::sniff(path);
        ASSERT_FALSE(kind) << path;
        EXPECT_EQ(kind.failure().reason, reason);
        EXPECT_EQ(kind.failure().file, path);
    }
}

} // namespace
