// The decoder against the plain reference decoder of tests/support: the same bytes give the same
// results, positions and samples, call by call, for every column code and output form, on intact
// and on damaged streams.

#include "acm/transform.h"
#include "tests/acm/reference_model.h"
#include "tests/acm/twin.h"

#include <gtest/gtest.h>

#include <random>

using namespace acmtest;

namespace {

// Blocks whose amplitude power is sometimes below what their indices need, so that they read
// entries that earlier blocks left in the table.
support::ACMFile lowPowerFile(unsigned shift, unsigned rows, unsigned blocks,
                              std::vector<uint32_t> codes, unsigned seed, bool wavc = false) {
    support::ACMFile f = randomFile(shift, rows, blocks, std::move(codes), seed, 0, wavc);
    std::mt19937 rng(seed);
    for (support::ACMBlock &b : f.blocks)
        if (rng() % 2) b.p = rng() % (b.p + 1);
    return f;
}

constexpr struct Form { int bigEndian, sgned; } kForms[] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};

} // namespace

TEST(AcmReference, EveryColumnCodeInEveryOutputForm) {
    struct Shape {
        unsigned shift, rows;
    } shapes[] = {{0, 37}, {1, 5}, {2, 2}, {3, 64}, {7, 17}, {10, 3}, {12, 1}};
    for (uint32_t code = 0; code < 32; ++code)
        for (const Shape &shape : shapes)
            for (const Form &form : kForms) {
                SCOPED_TRACE(testing::Message()
                             << "code " << code << " shift " << shape.shift << " big "
                             << form.bigEndian << " signed " << form.sgned);
                const auto bytes = support::writeACM(lowPowerFile(
                    shape.shift, shape.rows, 4, {code, code, 0}, code * 31 + shape.shift));
                Twin t(bytes);
                ASSERT_TRUE(t.opened());
                t.readToEnd(1000 + 2 * code, form.bigEndian, form.sgned);
                ASSERT_FALSE(HasFailure());
            }
}

// The channels the output is counted in, whatever the header and the opener say.
TEST(AcmReference, ChannelsAgree) {
    for (bool wavc : {false, true})
        for (uint32_t channels : {1u, 2u})
            for (int forced : {0, 1, 2, 3, 6}) {
                SCOPED_TRACE(testing::Message()
                             << "wavc " << wavc << " header " << channels << " forced " << forced);
                support::ACMFile f =
                    randomFile(3, 12, 5, kAllCodes, channels * 7 + forced, 0, wavc);
                f.header.channels = channels;
                Twin t(support::writeACM(f), SIZE_MAX, forced);
                ASSERT_TRUE(t.opened());
                EXPECT_EQ(acm_channels(t.fast.get()), t.ref->info().out_channels);
                t.readToEnd(1002, 0, 1);
                t.seek(7);
                t.readToEnd(998, 1, 0);
                ASSERT_FALSE(HasFailure());
            }
}

// Every code in one stream, read in pieces of every kind, with seeks forward and back.
TEST(AcmReference, MixedCodesPiecesAndSeeks) {
    for (bool wavc : {false, true})
        for (unsigned seed = 0; seed < 6; ++seed) {
            SCOPED_TRACE(testing::Message() << "wavc " << wavc << " seed " << seed);
            const auto bytes =
                support::writeACM(lowPowerFile(4 + seed % 3, 40, 12, kAllCodes, seed, wavc));
            Twin t(bytes, seed % 2 ? 4099 : SIZE_MAX);
            ASSERT_TRUE(t.opened());
            std::mt19937 rng(seed);
            const uint32_t frames = acm_pcm_total(t.fast.get());
            for (int i = 0; i < 60 && !HasFailure(); ++i) {
                const Form &form = kForms[rng() % 4];
                if (rng() % 5 == 0)
                    t.seek(rng() % (frames + 20));
                else
                    t.read(rng() % 3000, form.bigEndian, form.sgned, rng() % 2, rng() % 4 == 0);
            }
        }
}

// Streams several input buffers long, read in pieces of sizes that put the buffers' ends at every
// alignment, so that columns meet the end of a buffer in every way.
TEST(AcmReference, AcrossInputBuffers) {
    const auto bytes = support::writeACM(lowPowerFile(7, 64, 48, kAllCodes, 11));
    ASSERT_GT(bytes.size(), 3u * 65536);
    for (size_t chunk : {SIZE_MAX, size_t{65535}, size_t{65534}, size_t{4097}, size_t{1}}) {
        SCOPED_TRACE(chunk);
        Twin t(bytes, chunk);
        ASSERT_TRUE(t.opened());
        t.readToEnd(chunk == 1 ? 65536 : 6000, 0, 1);
        ASSERT_FALSE(HasFailure());
    }
}

// Reads of a few dozen bytes end the input buffer every few columns, so that columns of every
// code meet its end at many places within their rows, and are finished request by request.
TEST(AcmReference, EveryColumnCodeAcrossBufferEnds) {
    for (uint32_t code : kAllCodes)
        for (size_t chunk : {size_t{29}, size_t{64}, size_t{97}}) {
            SCOPED_TRACE(testing::Message() << "code " << code << " chunk " << chunk);
            const auto bytes = support::writeACM(lowPowerFile(2, 50, 8, {code}, code + chunk));
            Twin t(bytes, chunk);
            ASSERT_TRUE(t.opened());
            t.readToEnd(4096, 0, 1);
            ASSERT_FALSE(HasFailure());
        }
}

// Cut short and with bits flipped: the failures (-7, -6) and what follows them agree too.
TEST(AcmReference, DamagedStreams) {
    const auto small = support::writeACM(lowPowerFile(5, 30, 10, kAllCodes, 99));
    const auto large = support::writeACM(lowPowerFile(7, 64, 24, kAllCodes, 98));
    std::mt19937 rng(7);
    for (int trial = 0; trial < 40; ++trial) {
        const auto &intact = trial % 4 == 3 ? large : small;
        SCOPED_TRACE(trial);
        std::vector<uint8_t> bytes = intact;
        if (trial % 2) bytes.resize(15 + rng() % (bytes.size() - 15));
        for (int flips = trial % 5; flips > 0; --flips)
            bytes[14 + rng() % (bytes.size() - 14)] ^= static_cast<uint8_t>(1u << (rng() % 8));
        Twin t(bytes, trial % 3 ? SIZE_MAX : 3);
        ASSERT_TRUE(t.opened());
        const Form &form = kForms[trial % 4];
        t.readToEnd(777, form.bigEndian, form.sgned);
        t.seek(rng() % (acm_pcm_total(t.fast.get()) + 1));
        t.readToEnd(2050, form.bigEndian, form.sgned);
        ASSERT_FALSE(HasFailure());
    }
}

// The transform the encoder shares, and each implementation of it this processor runs, against
// the plain filter, over every col_shift, with the carry running through several blocks and values
// that wrap.
TEST(AcmReference, TransformBlockMatchesThePlainFilter) {
    const auto shared = [](int32_t *block, int32_t *carry, uint32_t shift, uint32_t rows) {
        acm_transform_block(block, carry, shift, rows);
    };
    std::vector<acm_detail::TransformFn> transforms = {shared};
    // The implementations keep the carried state as history.
    for (const acm_detail::TransformFn f : acm_detail::transform_implementations())
        transforms.push_back(f);
    std::mt19937 rng(5);
    for (size_t which = 0; which < transforms.size(); ++which)
        for (unsigned shift = 0; shift < 16; ++shift)
            for (unsigned rows : {1u, 2u, 3u, 7u, 300u}) {
                if ((rows << shift) > (1u << 20)) continue;
                SCOPED_TRACE(testing::Message()
                             << "transform " << which << " shift " << shift << " rows " << rows);
                const size_t carryLen = 2 * (size_t{1} << shift) - 2;
                std::vector<int32_t> carry(carryLen), history(carryLen), refCarry(carryLen);
                for (int block = 0; block < 3; ++block) {
                    std::vector<int32_t> values(rows << shift);
                    for (int32_t &v : values)
                        v = rng() % 4 ? static_cast<int32_t>(rng() % 4001) - 2000
                                      : static_cast<int32_t>(rng());
                    std::vector<int32_t> expected = values;
                    support::ReferenceACM::transformBlock(expected.data(), refCarry.data(), shift,
                                                          rows);
                    if (which == 0) {
                        transforms[which](values.data(), carry.data(), shift, rows);
                    } else {
                        transforms[which](values.data(), history.data(), shift, rows);
                        acm_detail::history_to_carry(history.data(), carry.data(), shift);
                    }
                    ASSERT_EQ(values, expected);
                    ASSERT_EQ(carry, refCarry);
                }
            }
}
