/*
 * Checks what opening an ACM stream accepts and what an opened stream then reports. The tests
 * build a small file in memory, alter header fields or the input's behaviour, turn it into bytes
 * with support::writeACM and open those bytes through MemoryInput's callbacks. Blocks are not
 * decoded here, so a test may declare a shape that its block data does not fill. The input has to
 * outlive the stream, because closing the stream calls back into it.
 */
#include "acm/acm.h"
#include "acm/stream_state.h"
#include "tests/acm/memory_input.h"
#include "tests/support/acm_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace acmtest;
using support::ACMFile;

namespace {

// A valid stream: one block of zeros after the headers.
ACMFile zeroFile(bool wavc) {
    ACMFile f;
    if (wavc) f.wavc.emplace();
    f.header.rowCount = 4;
    f.header.valueTotal = 8;
    f.blocks.push_back({0, 0, {support::ACMColumn{0, {}}}});
    return f;
}

// One row of the open table. The change is applied to a fresh zeroFile before it is serialized, so
// rows cannot affect each other, and expected is the exact code acm_open_decoder must return.
struct HeaderCase {
    const char *name;
    bool wavc;
    std::function<void(ACMFile &)> change;
    int expected;
};

} // namespace

// Rows sit on both sides of each limit. The block size limit is on rowCount << colShift: 128 << 15
// is 4194304, which is 1 << 22 and still opens, while 129 << 15 is refused. A rowCount of 4095 is
// therefore not wrong in itself, only together with a large colShift.
TEST(AcmHeader, FieldRulesDecideTheOpen) {
    const HeaderCase cases[] = {
        {"valid plain", false, [](ACMFile &) {}, 0},
        {"valid wavc", true, [](ACMFile &) {}, 0},
        {"signature", false, [](ACMFile &f) { f.header.signature = 0x032898; }, -3},
        {"version 0", false, [](ACMFile &f) { f.header.version = 0; }, -3},
        {"version 2", false, [](ACMFile &f) { f.header.version = 2; }, -3},
        {"value total 0", false, [](ACMFile &f) { f.header.valueTotal = 0; }, -3},
        {"value total high half only", false, [](ACMFile &f) { f.header.valueTotal = 0x10000; }, 0},
        {"channels 0", false, [](ACMFile &f) { f.header.channels = 0; }, -3},
        {"channels 3", false, [](ACMFile &f) { f.header.channels = 3; }, -3},
        {"rate 4095", false, [](ACMFile &f) { f.header.sampleRate = 4095; }, -3},
        {"rate 4096", false, [](ACMFile &f) { f.header.sampleRate = 4096; }, 0},
        {"rows 0", false, [](ACMFile &f) { f.header.rowCount = 0; }, -3},
        {"largest block allowed", false,
         [](ACMFile &f) { f.header.colShift = 15, f.header.rowCount = 128; }, 0},
        {"block too large", false,
         [](ACMFile &f) { f.header.colShift = 15, f.header.rowCount = 129; }, -3},
        {"largest header block", false,
         [](ACMFile &f) { f.header.colShift = 15, f.header.rowCount = 4095; }, -3},
        {"wavc fourth byte", true, [](ACMFile &f) { f.wavc->tag[3] = 'D'; }, -3},
        {"wavc lower-case c", true, [](ACMFile &f) { f.wavc->tag[3] = 'c'; }, -3},
        {"not wav, not acm", true, [](ACMFile &f) { f.wavc->tag[2] = 'X'; }, -3},
        {"wavc version byte 0", true, [](ACMFile &f) { f.wavc->versionText[0] = 'W'; }, -3},
        {"wavc version byte 1", true, [](ACMFile &f) { f.wavc->versionText[1] = '2'; }, -3},
        {"wavc version byte 2", true, [](ACMFile &f) { f.wavc->versionText[2] = ','; }, -3},
        {"wavc version byte 3", true, [](ACMFile &f) { f.wavc->versionText[3] = '1'; }, -3},
        {"wavc length 27", true, [](ACMFile &f) { f.wavc->headerLength = 27; }, -3},
        {"wavc length 29", true, [](ACMFile &f) { f.wavc->headerLength = 29; }, -3},
        {"wavc fields not examined", true,
         [](ACMFile &f) {
             // These values contradict the ACM header that follows, yet the open succeeds: the
             // WAVC copies of channels and sample rate are not held to the ACM header's rules,
             // under which 5 channels or a rate of 3 would give -3.
             f.wavc->unused0 = 7, f.wavc->unused1 = 9, f.wavc->headerLengthHigh = 1;
             f.wavc->channels = 5, f.wavc->bitsPerSample = 8, f.wavc->sampleRate = 3;
         },
         0},
        {"wavc bad acm header", true, [](ACMFile &f) { f.header.version = 2; }, -3},
        {"wavc bad acm signature", true, [](ACMFile &f) { f.header.signature = 0x032898; }, -3},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        ACMFile f = zeroFile(c.wavc);
        c.change(f);
        MemoryInput in(support::writeACM(f));
        // A recognizable non-null value, so that a failed open which stored null would be noticed
        // as well. The test only compares this pointer after a failure and never follows it.
        ACMStream *s = reinterpret_cast<ACMStream *>(&in); // must stay untouched on failure
        const int r = acm_open_decoder(&s, &in, in.io(), 0);
        EXPECT_EQ(r, c.expected);
        if (r == 0) {
            EXPECT_EQ(acm_info(s)->signature, 0x032897u);
            EXPECT_EQ(acm_info(s)->version, 1u);
            acm_close(s);
            EXPECT_EQ(in.closes, 1);
        } else {
            EXPECT_EQ(s, reinterpret_cast<ACMStream *>(&in));
            EXPECT_EQ(in.closes, 0); // the handle stays with the caller
        }
    }
}

// A positive force value wins over everything, even 6 where the header allows only 1 or 2. With 0
// or a negative value, a WAVC stream uses its header's count, while a plain stream reports 2 even
// if the header says 1. The header's own count stays readable in header_channels.
TEST(AcmHeader, ChannelRule) {
    struct Case {
        bool wavc;
        uint32_t headerChannels;
        int force;
        uint32_t expected;
    } cases[] = {
        {false, 1, 0, 2}, {false, 2, 0, 2}, {true, 1, 0, 1}, {true, 2, 0, 2},
        {false, 1, 6, 6}, {true, 1, 6, 6},  {true, 2, 1, 1}, {false, 1, -1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.wavc << " " << c.headerChannels << " " << c.force);
        ACMFile f = zeroFile(c.wavc);
        f.header.channels = c.headerChannels;
        // Divisible by each expected count, so the frame totals are exact: 1200, 600 or 200 for 1,
        // 2 or 6 channels. The value total does not depend on the channels.
        f.header.valueTotal = 1200;
        MemoryInput in(support::writeACM(f));
        int code;
        Stream s = open(in, &code, c.force);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(acm_channels(s.get()), c.expected);
        EXPECT_EQ(acm_info(s.get())->out_channels, c.expected);
        EXPECT_EQ(acm_info(s.get())->header_channels, c.headerChannels);
        EXPECT_EQ(acm_pcm_total(s.get()), 1200 / c.expected);
        EXPECT_EQ(acm_value_total(s.get()), 1200u);
        EXPECT_EQ(acm_is_wavc(s.get()), c.wavc ? 1u : 0u);
    }
}

// The input's end is followed by one zero byte, which may complete the header's last field.
TEST(AcmHeader, ShortInputs) {
    for (bool wavc : {false, true}) {
        ACMFile f = zeroFile(wavc);
        // Without byte 13 a zero takes its place, so only the low four bits of the row count
        // survive and 0x35 is read as 5.
        f.header.rowCount = 0x35; // high half of byte 12 is 5, byte 13 is 3
        const std::vector<uint8_t> full = support::writeACM(f);
        // The ACM header takes 14 bytes, and a WAVC header puts 28 more in front of it.
        const size_t headerSize = wavc ? 42 : 14;
        for (size_t len = 0; len <= headerSize; ++len) {
            SCOPED_TRACE(testing::Message() << "wavc " << wavc << " length " << len);
            MemoryInput in(std::vector<uint8_t>(full.begin(), full.begin() + len));
            int code;
            Stream s = open(in, &code);
            // Just two lengths open: the full header and one byte less. Anything shorter,
            // including an empty input, gives -3.
            EXPECT_EQ(code, len + 1 >= headerSize ? 0 : -3);
            if (s) {
                EXPECT_EQ(acm_info(s.get())->row_count, len == headerSize ? 0x35u : 5u);
            }
        }
        // With the high half of byte 12 zero the missing byte leaves row_count 0.
        f.header.rowCount = 0x30;
        const std::vector<uint8_t> zeroHigh = support::writeACM(f);
        MemoryInput in(std::vector<uint8_t>(zeroHigh.begin(), zeroHigh.begin() + headerSize - 1));
        int code;
        open(in, &code);
        EXPECT_EQ(code, -3);
    }
}

TEST(AcmHeader, ReadFailureInHeaderIsNotAcm) {
    MemoryInput in(support::writeACM(zeroFile(false)));
    // The position starts at 0, so the very first read returns -1. The open reports this as -3 and
    // not as the read error -4.
    in.failReadAt = 0;
    int code;
    open(in, &code);
    EXPECT_EQ(code, -3);
}

TEST(AcmHeader, Accessors) {
    ACMFile f = zeroFile(false);
    f.header.valueTotal = 2 * 33075; // 1.5 s of stereo at 22050 Hz
    // Eight columns of 100 rows make the 800 block values expected below, and the carried filter
    // state is 2 * 8 - 2 = 14 values.
    f.header.colShift = 3;
    f.header.rowCount = 100;
    MemoryInput in(support::writeACM(f));
    // MemoryInput reports the size of data as its length unless lengthResult is set, so this
    // resize alone decides acm_raw_total and the bit rate.
    in.data.resize(3000); // the length that the bit rate is computed from
    int code;
    Stream s = open(in, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(acm_rate(s.get()), 22050u);
    EXPECT_EQ(acm_channels(s.get()), 2u);
    EXPECT_EQ(acm_pcm_total(s.get()), 33075u);
    EXPECT_EQ(acm_time_total(s.get()), 1500u);
    EXPECT_EQ(acm_seekable(s.get()), 1u);
    EXPECT_EQ(acm_raw_total(s.get()), 3000u);
    EXPECT_EQ(acm_bitrate(s.get()), 16000u); // 24000 bits in 1.5 s
    const ACMStreamInfo *i = acm_info(s.get());
    EXPECT_EQ(i->col_shift, 3u);
    EXPECT_EQ(i->col_count, 8u);
    EXPECT_EQ(i->row_count, 100u);
    EXPECT_EQ(i->sample_rate, 22050u);
    EXPECT_EQ(s->block_values, 800u);
    EXPECT_EQ(s->carry_len, 14u);
    EXPECT_EQ(acm_pcm_tell(s.get()), 0u);
}

// With no usable length the bit rate is a fixed 13000 and the stream is not seekable, even though
// a seek callback is supplied. Otherwise it is the length in bits over the duration in
// milliseconds, times 1000, rounded down: 8 bits in 1500 ms give 5.
TEST(AcmHeader, BitrateEdges) {
    struct Case {
        uint32_t valueTotal;
        bool withLength;
        int length;
        uint32_t expected;
    } cases[] = {
        {44100, false, 0, 13000},
        {2, true, 100, 0},             // less than a millisecond
        {44100, true, 0, 13000},       // a length of 0 is no length
        {44100, true, -1, 13000},      // an unknown length is no length
        {2 * 22050, true, 1000, 8000}, // one second
        // The bit count wraps at 32 bits: 0x20000001 bytes are 8 bits.
        {2 * 22050, true, 0x20000001, 8},
        {2 * 33075, true, 0x20000001, 5}, // 8 bits in 1.5 s
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        ACMFile f = zeroFile(false);
        f.header.valueTotal = c.valueTotal;
        MemoryInput in(support::writeACM(f));
        // A value of -2 here would mean the data's real size, so the unknown length is tested with
        // -1. In the row without a length callback this value is not consulted.
        in.lengthResult = c.length;
        int code;
        Stream s = open(in, &code, 0, true, c.withLength);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(acm_bitrate(s.get()), c.expected);
        // 13000 marks the rows without a length, so a new row whose computed rate happens to be
        // 13000 would break this check. A rate of 0 still counts as seekable.
        EXPECT_EQ(acm_seekable(s.get()), c.expected != 13000 ? 1u : 0u);
    }
}

// Known codes run from 0 down to -8, and anything outside that range shares one text. INT32_MIN
// matters because it has no positive counterpart in 32 bits, so negating it to get a table index
// would overflow.
TEST(AcmHeader, Messages) {
    const std::pair<int, const char *> cases[] = {
        {0, "No error"},
        {-1, "ACM error"},
        {-2, "Cannot open file"},
        {-3, "Not an ACM file"},
        {-4, "Read error"},
        {-5, "Bad format"},
        {-6, "Corrupt file"},
        {-7, "Unexpected end of file"},
        {-8, "Stream not seekable"},
        {-9, "Unknown error"},
        {1, "Unknown error"},
        {INT32_MIN, "Unknown error"},
        {INT32_MAX, "Unknown error"},
    };
    for (const auto &[code, text] : cases) EXPECT_STREQ(acm_strerror(code), text) << code;
}
