/*
 * Checks that file reading accepts regular files only, gives a reason for what it refuses, and
 * returns exactly the bytes asked for. A table of path kinds is run through the readability check,
 * the full read and the check for regular files, which must agree with one another. The other
 * tests compare whole, limited and piecewise reads with a known byte pattern. Each test works in
 * its own temporary directory.
 */
#include "base/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening socket's name in the file system.
std::string socketIn(const support::TempDir &dir) {
    const std::string path = (dir.path() / "socket").string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back, so the copied path stays terminated. A
    // path too long for the field would be cut short here.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // Binding is what creates the name in the file system. Closing the descriptor does not remove
    // it, so the path can be tested afterwards.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    return path;
}

// A missing file passes the check for regular files, since there is nothing there of a wrong kind;
// its reason comes from the attempt to open it. Directories, pipes, devices and sockets are turned
// away before that, as opening a pipe could wait for a writer.
TEST(Files, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
    support::TempDir dir;
    const struct {
        std::string path;
        const char *reason; // empty: readable
        bool refusedBeforeOpen;
    } cases[] = {
        {dir.write("sound.acm", std::string("12345")), "", false},
        {dir.write("empty", std::string()), "", false},
        {(dir.path() / "missing").string(), "No such file or directory", false},
        {dir.path().string(), "Is a directory", true},
        {dir.fifo("pipe.acm"), "a named pipe, not a regular file", true},
        {"/dev/null", "a device, not a regular file", true},
        {socketIn(dir), "a socket, not a regular file", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const base::Status readable = base::checkReadableFile(c.path);
        const base::Result<std::vector<uint8_t>> read = base::readFile(c.path);
        const base::Status regular = base::refuseNonRegularFile(c.path);
        if (*c.reason == 0) {
            EXPECT_TRUE(readable);
            EXPECT_TRUE(read);
            EXPECT_TRUE(regular);
            continue;
        }
        ASSERT_FALSE(readable);
        EXPECT_EQ(readable.failure().reason, c.reason);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.failure().reason, c.reason);
        EXPECT_EQ(static_cast<bool>(regular), !c.refusedBeforeOpen);
        if (!regular) {
            EXPECT_EQ(regular.failure().reason, c.reason);
        }
    }
}

TEST(Files, ReadsTheWholeFileOrItsFirstBytes) {
    support::TempDir dir;
    std::vector<uint8_t> bytes(200000);
    // The product alone would repeat every 256 bytes and could hide a block read from the wrong
    // place. The second term shifts it: byte 512 is 1, where byte 0 is 0.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 300);
    const std::string path = dir.write("big", bytes);
    EXPECT_EQ(*base::readFile(path), bytes);
    // The limit is an upper bound: 0 gives an empty result, and one byte more than the file has
    // gives the whole file without a failure.
    EXPECT_EQ(*base::readFile(path, 4), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4));
    EXPECT_EQ(*base::readFile(path, 0), std::vector<uint8_t>());
    EXPECT_EQ(*base::readFile(path, bytes.size() + 1), bytes);
}

TEST(Files, ReadsPiecesAtTheirOffsetsShortWhereTheFileEnds) {
    support::TempDir dir;
    std::vector<uint8_t> bytes(200000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 300);
    const std::string path = dir.write("big", bytes);
    // The offsets are deliberately out of order. The piece at 199998 gets only the last two bytes,
    // and the one that starts at the very end gets none, as does the one of length 0.
    const base::FilePiece pieces[] = {{65536, 70000}, {10, 4}, {199998, 4}, {200000, 4}, {9, 0}};
    const auto part = [&](size_t from, size_t to) {
        return std::vector<uint8_t>(bytes.begin() + long(from), bytes.begin() + long(to));
    };
    const std::vector<std::vector<uint8_t>> expected = {
        part(65536, 135536), part(10, 14), part(199998, 200000), {}, {}};
    std::vector<std::vector<uint8_t>> read;
    // Pieces must arrive in the order they were listed, not by offset, and an empty piece is still
    // reported, so positions in the result match the request.
    const auto keep = [&](size_t i, std::span<const uint8_t> piece) {
        EXPECT_EQ(i, read.size());
        read.emplace_back(piece.begin(), piece.end());
    };
    ASSERT_TRUE(base::readPieces(path, pieces, keep));
    EXPECT_EQ(read, expected);

    read.clear();
    const base::Status folder = base::readPieces(dir.path().string(), pieces, keep);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.failure().reason, "Is a directory");
    // The failure comes before any piece is handed over, so a caller has nothing partial to undo.
    EXPECT_TRUE(read.empty());
}

// The system takes a name as bytes; one that is not UTF-8 reads like any other.
TEST(Files, ANameThatIsNotUTF8IsReadAsItIs) {
    support::TempDir dir;
    const std::string path = dir.write("caf\xe9.acm", std::string("latin-1"));
    EXPECT_TRUE(base::checkReadableFile(path));
    EXPECT_EQ(*base::readFile(path), std::vector<uint8_t>({'l', 'a', 't', 'i', 'n', '-', '1'}));
}

} // namespace
