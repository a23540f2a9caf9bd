// The input operations over bytes in memory, through which libvorbisfile reads.

#include "sources/memory_io.h"
#include "tests/sources/source_fixtures.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Gives each test a fresh input over the bytes of the last fixture, the mono Vorbis. The tests set
// the offset directly, while handle() passes the same object as the untyped pointer that the
// callbacks receive.
class MemoryIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        input_.bytes = base::makeBytes(fixtures::inputs().back().bytes);
        length_ = static_cast<int64_t>(input_.bytes->size());
        // The tests read 100 bytes before the end and 40 from offset 3, so a shorter input would
        // make their numbers meaningless.
        ASSERT_GT(length_, 200);
    }

    sources::MemoryInput &source() { return input_; }
    void *handle() { return &input_; }
    int64_t length() const { return length_; }

private:
    sources::MemoryInput input_;
    int64_t length_ = 0;
};

TEST_F(MemoryIOTest, ReadStopsAtTheEndOfTheData) {
    std::vector<uint8_t> buffer(65536, 0xee);
    source().offset = length() - 100;
    EXPECT_EQ(sources::read_func(buffer.data(), 1, 65536, handle()), 100u);
    EXPECT_EQ(source().offset, length());
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 100, source().bytes->end() - 100));
    // The byte just after the 100 delivered keeps its filler value: a short read must not touch
    // the rest of the buffer.
    EXPECT_EQ(buffer[100], 0xee);
    EXPECT_EQ(sources::read_func(buffer.data(), 1, 65536, handle()), 0u);
    EXPECT_EQ(source().offset, length());
}

// Unlike fread, which would return 10 items here, the result is 4 * 10 = 40 bytes, and the offset
// moves from 3 to 43.
TEST_F(MemoryIOTest, ReadCountsBytesNotItems) {
    uint8_t buffer[40];
    source().offset = 3;
    EXPECT_EQ(sources::read_func(buffer, 4, 10, handle()), 40u);
    EXPECT_EQ(source().offset, 43);
    EXPECT_TRUE(std::equal(buffer, buffer + 40, source().bytes->begin() + 3));
}

TEST_F(MemoryIOTest, PositionsOutsideTheDataReadNothing) {
    uint8_t buffer[16] = {};
    // The end itself counts as outside for reading. INT64_MIN is there because subtracting it from
    // the length would overflow, so the sign has to be checked first.
    for (int64_t offset : {length(), length() + 10, int64_t{-1}, int64_t{-100}, INT64_MIN}) {
        SCOPED_TRACE(offset);
        source().offset = offset;
        EXPECT_EQ(sources::read_func(buffer, 1, sizeof buffer, handle()), 0u);
        EXPECT_EQ(source().offset, offset);
    }
}

TEST_F(MemoryIOTest, SeekWhence) {
    struct Case {
        int64_t offset;
        int whence;
        int64_t expected; // from a position of 10; length() is added when fromEnd
        bool fromEnd;
    };
    // Whence 0 counts from the start, 1 from the position and 2 from the end: -4 gives 6 from
    // position 10. Any other whence, here 3 and -1, reports success and leaves the position alone.
    const Case cases[] = {
        {5, 0, 5, false},  {0, 0, 0, false},   {3, 1, 13, false},
        {-4, 1, 6, false}, {-10, 1, 0, false}, {0, 2, 0, true},
        {-4, 2, -4, true}, {7, 3, 10, false},  {7, -1, 10, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " whence " << c.whence);
        source().offset = 10;
        EXPECT_EQ(sources::seek_func(handle(), c.offset, c.whence), 0);
        EXPECT_EQ(source().offset, c.expected + (c.fromEnd ? length() : 0));
        EXPECT_EQ(sources::tell_func(handle()), source().offset);
    }
}

// libvorbisfile's page search on a damaged length asks for positions far past the end; a seek
// that succeeded there would have it step back from them for ever.
TEST_F(MemoryIOTest, SeekOutsideTheDataIsRefused) {
    struct Case {
        int64_t offset;
        int whence;
    };
    // The end is the last position allowed, so from 10 a step of length - 9 lands one too far and
    // -11 one too low. INT64_MAX from 10 would overflow if it were added before being checked.
    const Case cases[] = {
        {-1, 0},
        {length() + 1, 0},
        {INT64_MAX - 62893, 0},
        {INT64_MIN, 0},
        {-11, 1},
        {length() - 9, 1},
        {INT64_MAX, 1},
        {1, 2},
        {-length() - 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " whence " << c.whence);
        source().offset = 10;
        EXPECT_EQ(sources::seek_func(handle(), c.offset, c.whence), -1);
        EXPECT_EQ(source().offset, 10);
        EXPECT_EQ(sources::tell_func(handle()), 10);
    }
}

// Closing releases nothing: the bytes live as long as their holder does.
TEST_F(MemoryIOTest, CloseLeavesTheBytesAndThePosition) {
    source().offset = 17;
    EXPECT_EQ(sources::close_func(handle()), 0);
    EXPECT_EQ(source().offset, 17);
    EXPECT_EQ(source().bytes->size(), static_cast<size_t>(length()));
}

} // namespace
