// The input operations over a memory source's bytes.

#include "sources/acm_data.h"
#include "sources/memory_io.h"
#include "tests/sources/source_fixtures.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Each test gets a fresh memory source and passes it to the input functions as their opaque
// handle. The state they share is the source's data offset: tests set it, call a function and look
// at where it ended up.
class MemoryIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        source_ = ACMData::initWithData(base::makeBytes(fixtures::inputs().front().bytes)).value();
        ASSERT_TRUE(source_);
        length_ = static_cast<int64_t>(source_->data()->size());
        // The tests place offsets up to 100 bytes before the end and read at small fixed
        // positions, so the data must be longer than that. A failed assertion here keeps the test
        // body from running.
        ASSERT_GT(length_, 200);
    }

    ACMData &source() { return *source_; }
    // The functions get this pointer back as void, so it must point to the ACMData itself. The
    // fixture keeps the ownership.
    void *handle() { return source_.get(); }
    int64_t length() const { return length_; }

private:
    std::unique_ptr<ACMData> source_;
    int64_t length_ = 0;
};

TEST_F(MemoryIOTest, ReadStopsAtTheEndOfTheData) {
    // The filler shows where writing stopped: 100 bytes are left, so byte 100 of the buffer must
    // still be 0xee.
    std::vector<uint8_t> buffer(65536, 0xee);
    source().setDataOffset(length() - 100);
    EXPECT_EQ(sources::read_func(buffer.data(), 1, 65536, handle()), 100u);
    EXPECT_EQ(source().dataOffset(), length());
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 100, source().data()->end() - 100));
    EXPECT_EQ(buffer[100], 0xee);
    EXPECT_EQ(sources::read_func(buffer.data(), 1, 65536, handle()), 0u);
    EXPECT_EQ(source().dataOffset(), length());
}

// Unlike fread, the result is in bytes: 10 items of 4 give 40, not 10, and the offset moves from 3
// to 43.
TEST_F(MemoryIOTest, ReadCountsBytesNotItems) {
    uint8_t buffer[40];
    source().setDataOffset(3);
    EXPECT_EQ(sources::read_func(buffer, 4, 10, handle()), 40u);
    EXPECT_EQ(source().dataOffset(), 43);
    EXPECT_TRUE(std::equal(buffer, buffer + 40, source().data()->begin() + 3));
}

// A bad offset is neither clamped nor reset by the read. INT64_MIN is the hard case, since
// subtracting it from the length would overflow.
TEST_F(MemoryIOTest, PositionsOutsideTheDataReadNothing) {
    uint8_t buffer[16] = {};
    for (int64_t offset : {length(), length() + 10, int64_t{-1}, int64_t{-100}, INT64_MIN}) {
        SCOPED_TRACE(offset);
        source().setDataOffset(offset);
        EXPECT_EQ(sources::read_func(buffer, 1, sizeof buffer, handle()), 0u);
        EXPECT_EQ(source().dataOffset(), offset);
    }
}

TEST_F(MemoryIOTest, SeekWhence) {
    struct Case {
        int64_t offset;
        int whence;
        int64_t expected; // from a position of 10; length() is added when fromEnd
        bool fromEnd;
    };
    // Whence 0, 1 and 2 count from the start, the position and the end. From 10, a step of -4
    // gives 6. Results before the start (-5) or past the end (length + 10) are stored as they are.
    // An unknown whence, 3 or -1, leaves the 10 and still returns 0.
    const Case cases[] = {
        {5, 0, 5, false},  {-5, 0, -5, false}, {3, 1, 13, false},
        {-4, 1, 6, false}, {0, 2, 0, true},    {-4, 2, -4, true},
        {10, 2, 10, true}, {7, 3, 10, false},  {7, -1, 10, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " whence " << c.whence);
        source().setDataOffset(10);
        EXPECT_EQ(sources::seek_func(handle(), c.offset, c.whence), 0);
        EXPECT_EQ(source().dataOffset(), c.expected + (c.fromEnd ? length() : 0));
        EXPECT_EQ(sources::tell_func(handle()), source().dataOffset());
    }
    source().setDataOffset(10);
    // 10 + INT64_MAX doesn't fit in 64 bits, so this seek reports -1 and must leave the offset
    // alone.
    EXPECT_EQ(sources::seek_func(handle(), INT64_MAX, 1), -1);
    EXPECT_EQ(source().dataOffset(), 10);
}

// Closing only reports success: the bytes and the offset belong to the source and outlive it.
TEST_F(MemoryIOTest, LengthAndClose) {
    EXPECT_EQ(sources::get_length_func(handle()), length());
    source().setDataOffset(17);
    EXPECT_EQ(sources::close_func(handle()), 0);
    EXPECT_EQ(source().dataOffset(), 17);
    EXPECT_EQ(source().data()->size(), static_cast<size_t>(length()));
}

// The same operations, called through the table that the decoder is given. With 20 bytes left, a
// request for 32 gives 20 and the next one 0.
TEST_F(MemoryIOTest, DecoderTableReadsTheSameBytes) {
    const ACMStreamIO io = sources::memoryStreamIO();
    uint8_t buffer[32];
    source().setDataOffset(length() - 20);
    EXPECT_EQ(io.read(buffer, 1, 32, handle()), 20);
    EXPECT_EQ(io.read(buffer, 1, 32, handle()), 0);
    EXPECT_EQ(io.seek(handle(), 14, 0), 0);
    EXPECT_EQ(source().dataOffset(), 14);
    EXPECT_EQ(io.get_length(handle()), length());
    EXPECT_EQ(io.close(handle()), 0);
}

} // namespace
