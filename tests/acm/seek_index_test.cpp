// The seek index makes reaching a position cheaper and nothing else: after seeks that start from
// checkpoints, every result, position and sample is the reference decoder's, which decodes from
// the first block.

#include "tests/acm/reference_model.h"
#include "tests/acm/twin.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace acmtest;

namespace {

// Several input buffers long. In the last third some blocks' power is below what their indices
// need, so that they read amplitude levels earlier blocks left (and give no checkpoints).
std::vector<uint8_t> longStream(unsigned seed, bool wavc = false, unsigned shift = 7,
                                unsigned rows = 64, unsigned blocks = 64) {
    support::ACMFile f = randomFile(shift, rows, blocks, kAllCodes, seed, 100, wavc);
    std::mt19937 rng(seed);
    for (size_t i = 2 * blocks / 3; i < blocks; ++i)
        if (rng() % 3 == 0) f.blocks[i].p = rng() % (f.blocks[i].p + 1);
    return support::writeACM(f);
}

constexpr struct Form { int bigEndian, sgned; } kForms[] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};

// Random seeks, forwards and backwards, each followed by reads in one output form.
void seekAround(Twin &t, unsigned seed, int seeks) {
    std::mt19937 rng(seed);
    const uint32_t frames = acm_pcm_total(t.fast.get());
    for (int i = 0; i < seeks && !::testing::Test::HasFailure(); ++i) {
        t.seek(rng() % 8 == 0 ? frames + 5 : rng() % (frames + 1));
        const Form &form = kForms[rng() % 4];
        for (int k = 0; k < 3; ++k) t.read(2 + rng() % 9000, form.bigEndian, form.sgned);
    }
}

// A second stream over the same bytes, recording into the twin's index.
struct Publisher {
    MemoryInput in;
    Stream stream;
    explicit Publisher(Twin &owner) : in(owner.fastIn.data) {
        int code;
        stream = open(in, &code);
        EXPECT_EQ(code, 0);
        if (stream) {
            EXPECT_EQ(acm_share_index(owner.fast.get(), stream.get()), 0);
        }
    }
    void decodeToTheEnd() {
        while (acm_read_loop(stream.get(), nullptr, 65536, 0, 2, 1) > 0) {}
    }
};

} // namespace

TEST(AcmSeekIndex, SeeksAfterAFullPassMatchTheReference) {
    struct Case {
        unsigned seed;
        bool wavc;
        unsigned shift, rows;
        size_t chunk;
    } cases[] = {{1, false, 7, 64, SIZE_MAX}, {2, true, 7, 64, SIZE_MAX}, {3, false, 3, 500, 65535},
                 {4, true, 9, 9, SIZE_MAX},   {5, false, 0, 776, 4099},   {6, false, 6, 30, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " chunk " << c.chunk);
        Twin t(longStream(c.seed, c.wavc, c.shift, c.rows), c.chunk);
        ASSERT_TRUE(t.opened());
        EXPECT_GT(acm_index_size(t.fast.get()), 0u);
        // Seeks before any checkpoint exists, a full pass, then seeks with checkpoints.
        seekAround(t, c.seed, 8);
        t.seek(acm_pcm_total(t.fast.get()) + 1);
        seekAround(t, c.seed + 100, 40);
        // Every block's start, from the last back: those with a checkpoint start from it, and
        // the carried state shows in the block's first rows.
        const ACMStreamInfo *info = acm_info(t.fast.get());
        const uint32_t blockFrames = (info->row_count << info->col_shift) / info->out_channels;
        for (uint32_t f = acm_pcm_total(t.fast.get()) / blockFrames * blockFrames;
             f > 0 && !HasFailure(); f -= blockFrames) {
            t.seek(f);
            t.read(4 * blockFrames, 0, 1);
        }
        ASSERT_FALSE(HasFailure());
    }
}

// Amplitude levels: blocks of power 1 up to block 40, which has power 0 and reads levels 2 and 3,
// which no block has written; at the end blocks of power 3 write them. After a rewind block 40
// reads what the last blocks left, and so must a seek that starts from a checkpoint before it.
// Blocks 0 to 9 read level 1 before any block wrote it: a stream that did so gives no checkpoints,
// as its state depends on what it held before.
TEST(AcmSeekIndex, LevelsNoBlockHadWritten) {
    for (bool earlyRead : {false, true}) {
        SCOPED_TRACE(earlyRead);
        support::ACMFile f;
        f.header.colShift = 2;
        f.header.rowCount = 4095;
        f.header.valueTotal = 4095 * 4 * 70;
        std::mt19937 rng(17);
        for (int i = 0; i < 70; ++i) {
            const bool stale = i == 40 || (earlyRead && i < 10);
            support::ACMBlock b = support::randomACMBlock(2, 4095,
                                                          std::vector<uint32_t>{stale    ? 4u
                                                                                : i < 64 ? 17u
                                                                                         : 27u},
                                                          rng);
            b.p = stale ? 0 : i < 64 ? 1 : 3;
            b.s = i < 64 ? 1 + i % 3 : 50 + i;
            f.blocks.push_back(std::move(b));
        }
        Twin t(support::writeACM(f));
        ASSERT_TRUE(t.opened());
        const uint32_t frames = acm_pcm_total(t.fast.get());
        t.seek(frames);
        const size_t seeks = t.fastIn.seeks.size();
        t.seek(frames * 35 / 70);
        if (earlyRead)
            EXPECT_EQ(t.fastIn.seeks.at(seeks), 14);
        else
            EXPECT_GE(t.fastIn.seeks.at(seeks), 14 + 65536); // from a checkpoint
        t.readToEnd(5000, 0, 1);
    }
}

// A backward seek after a full pass starts from a checkpoint: it reads one input buffer from
// there, not the stream from its first block.
TEST(AcmSeekIndex, ABackwardSeekStartsFromTheNearestCheckpoint) {
    Twin t(longStream(7));
    ASSERT_TRUE(t.opened());
    const uint32_t frames = acm_pcm_total(t.fast.get());
    t.seek(frames);
    const size_t reads = t.fastIn.readSizes.size();
    t.seek(frames - 20000);
    ASSERT_FALSE(t.fastIn.seeks.empty());
    EXPECT_GE(t.fastIn.seeks.back(), 14 + 65536);
    EXPECT_LE(t.fastIn.readSizes.size(), reads + 2);
    t.read(40000, 0, 1);
}

// Damaged streams: checkpoints come only from blocks before the first failure, so a seek still
// stops where decoding from the first block stops.
TEST(AcmSeekIndex, DamagedStreams) {
    const std::vector<uint8_t> intact = longStream(8, false, 6, 50, 80);
    std::mt19937 rng(9);
    for (int trial = 0; trial < 16; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<uint8_t> bytes = intact;
        if (trial % 2) bytes.resize(bytes.size() / 2 + rng() % (bytes.size() / 2));
        for (int flips = trial % 4; flips > 0; --flips)
            bytes[14 + rng() % (bytes.size() - 14)] ^= static_cast<uint8_t>(1u << (rng() % 8));
        Twin t(bytes, trial % 3 == 0 ? 4099 : SIZE_MAX);
        ASSERT_TRUE(t.opened());
        t.readToEnd(30000, 0, 1);
        seekAround(t, trial, 12);
        ASSERT_FALSE(HasFailure());
    }
}

// An input that fails to read from some offset on: a checkpoint past it is never used, because
// decoding from the first block after a rewind fails there.
TEST(AcmSeekIndex, FailingReadsAfterACheckpoint) {
    Twin t(longStream(10));
    ASSERT_TRUE(t.opened());
    const uint32_t frames = acm_pcm_total(t.fast.get());
    t.seek(frames);
    t.fastIn.failReadAt = t.refIn.failReadAt = 100000;
    t.inPlace.reset(); // bytes in memory never fail to read
    t.seek(frames / 2);
    t.seek(frames - 1000);
    t.read(4000, 0, 1);
}

// Another stream over the same bytes records into the first one's index: a fresh stream that has
// decoded nothing then reaches any position from a checkpoint.
TEST(AcmSeekIndex, APublisherFillsTheOwnersIndex) {
    Twin t(longStream(11));
    ASSERT_TRUE(t.opened());
    Publisher publisher(t);
    ASSERT_TRUE(publisher.stream);
    EXPECT_EQ(acm_index_checkpoints(t.fast.get()), 0u);
    publisher.decodeToTheEnd();
    const uint32_t recorded = acm_index_checkpoints(t.fast.get());
    EXPECT_GT(recorded, 0u);
    EXPECT_EQ(acm_index_checkpoints(publisher.stream.get()), recorded);
    const uint32_t frames = acm_pcm_total(t.fast.get());
    t.seek(frames - 30000);
    EXPECT_EQ(t.fastIn.readSizes.size(), 2u); // the header's read and one from the checkpoint
    t.read(50000, 1, 0);
    seekAround(t, 12, 20);
    // The owner's own decoding finds every slot taken.
    t.seek(frames);
    EXPECT_EQ(acm_index_checkpoints(t.fast.get()), recorded);

    // The publisher seeks with the shared index as well, to the same samples.
    std::vector<uint8_t> fromPublisher(8000), fromReference(8000);
    ASSERT_EQ(acm_seek_pcm(publisher.stream.get(), frames / 3), static_cast<int>(frames / 3));
    ASSERT_EQ(t.ref->seekPCM(frames / 3), static_cast<int>(frames / 3));
    EXPECT_EQ(acm_read_loop(publisher.stream.get(), fromPublisher.data(), 8000, 0, 2, 1), 8000);
    EXPECT_EQ(t.ref->readLoop(fromReference.data(), 8000, 0, 2, 1), 8000);
    EXPECT_EQ(fromPublisher, fromReference);
}

TEST(AcmSeekIndex, SharingNeedsTheSameLayout) {
    MemoryInput a(longStream(13)), b(longStream(13, true)), c(longStream(13));
    int code;
    Stream sa = open(a, &code), sb = open(b, &code), sc = open(c, &code, 0, false);
    ASSERT_TRUE(sa && sb && sc);
    EXPECT_EQ(acm_share_index(sa.get(), sb.get()), ACM_ERR_OTHER);
    // Without a seek operation a stream has no index to share, but may record into another's.
    EXPECT_EQ(acm_index_size(sc.get()), 0u);
    EXPECT_EQ(acm_share_index(sc.get(), sa.get()), ACM_ERR_OTHER);
    EXPECT_EQ(acm_share_index(sa.get(), sc.get()), 0);
    EXPECT_EQ(acm_index_size(sc.get()), acm_index_size(sa.get()));
}

// A publisher on its own thread while the owner reads and seeks: whatever the index holds at
// each moment, the owner's results are the reference's. Run under ThreadSanitizer too.
TEST(AcmSeekIndex, ConcurrentPublishing) {
    Twin t(longStream(14, false, 7, 64, 96));
    ASSERT_TRUE(t.opened());
    Publisher publisher(t);
    ASSERT_TRUE(publisher.stream);
    std::thread worker([&] { publisher.decodeToTheEnd(); });
    seekAround(t, 15, 30);
    worker.join();
    seekAround(t, 16, 10);
}
