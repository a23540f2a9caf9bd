#include "acm/encoder.h"
#include "acm/encoder_blocks.h"
#include "tests/acm/memory_input.h"
#include "tests/support/reference_acm.h"
#include "tests/support/signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <span>
#include <string>

using namespace acmtest;
using support::Signal;

namespace {

// What the decoder makes of an encoded stream.
struct Decoded {
    int openCode = 0;
    ACMStreamInfo info{};
    bool isWAVC = false;
    uint32_t frames = 0;
    int last = 0;
    std::vector<int16_t> samples;
};

Decoded decode(const std::vector<uint8_t> &bytes) {
    MemoryInput in(bytes);
    Decoded d;
    Stream s = open(in, &d.openCode);
    if (!s) return d;
    d.info = *acm_info(s.get());
    d.isWAVC = acm_is_wavc(s.get());
    d.frames = acm_pcm_total(s.get());
    d.samples = readAll(s.get(), &d.last, 3000);
    return d;
}

// The largest error from value fadeValues on, which the encoder states as maxError. The fading
// start is held to the SNR over the whole sound.
uint32_t largestError(const std::vector<int16_t> &input, const std::vector<int16_t> &output,
                      const ACMEncoded &r) {
    int largest = 0;
    for (size_t i = r.fadeValues; i < input.size(); ++i)
        largest = std::max(largest, std::abs(output[i] - input[i]));
    return static_cast<uint32_t>(largest);
}

struct RoundTrip {
    const char *name;
    Signal signal;
    uint32_t channels;
    uint64_t frames;
    ACMEncodeOptions options;
    double minSNR; // dB over the whole sound; infinite for lossless
};

void PrintTo(const RoundTrip &c, std::ostream *os) {
    *os << c.name;
}

ACMEncodeOptions lossy(uint32_t kbps, int colShift = -1, bool wavc = false) {
    ACMEncodeOptions o;
    o.bitrate = kbps;
    o.colShift = colShift;
    o.wavc = wavc;
    return o;
}

ACMEncodeOptions lossless(bool wavc = false) {
    ACMEncodeOptions o;
    o.lossless = true;
    o.wavc = wavc;
    return o;
}

constexpr double kExact = std::numeric_limits<double>::infinity();

// Every kind of signal through both modes. The SNR floors are what these settings reach with a
// few dB to spare; the short and the deep ones are held down by their starts.
const RoundTrip kRoundTrips[] = {
    {"silence", Signal::Silence, 2, 20000, lossy(176), kExact},
    {"silence lossless", Signal::Silence, 1, 20000, lossless(), kExact},
    {"full-scale squares", Signal::Square, 2, 30000, lossy(600), 25},
    {"full-scale squares lossless", Signal::Square, 2, 30000, lossless(), kExact},
    {"a click", Signal::Click, 2, 30001, lossy(176), 40},
    {"a click, mono", Signal::Click, 1, 30001, lossy(88), 40},
    {"white noise", Signal::Noise, 2, 30000, lossy(282), 15},
    {"white noise over the whole range, lossless", Signal::FullNoise, 2, 20000, lossless(), kExact},
    {"white noise over the whole range", Signal::FullNoise, 2, 20000, lossy(400), 10},
    {"a sweep", Signal::Sweep, 2, 44100, lossy(176), 45},
    {"a sweep, mono", Signal::Sweep, 1, 44100, lossy(100), 40},
    {"a sweep without a transform", Signal::Sweep, 2, 20000, lossy(400, 0), 35},
    {"a sweep at depth 10", Signal::Sweep, 2, 20000, lossy(176, 10), 12},
    {"a sweep at depth 14, far shorter than its block", Signal::Sweep, 2, 2000, lossy(176, 14),
     -kExact},
    {"music", Signal::Music, 2, 66150, lossy(176), 30},
    {"music, deep", Signal::Music, 2, 40000, lossy(100, 8), 15},
    {"music, WAVC", Signal::Music, 2, 30000, lossy(176, 3, true), 35},
    {"music, mono lossless", Signal::Music, 1, 30000, lossless(), kExact},
    {"music, stereo WAVC lossless", Signal::Music, 2, 30000, lossless(true), kExact},
    {"tone and noise, mono WAVC", Signal::ToneAndNoise, 1, 30000, lossy(120, -1, true), 25},
    {"shorter than a block", Signal::Music, 2, 5, lossy(176), -kExact},
    {"one frame", Signal::Tone, 1, 1, lossy(176), -kExact},
    {"one frame lossless", Signal::Noise, 2, 1, lossless(), kExact},
    {"ending inside a block", Signal::ToneAndNoise, 2, 3333, lossy(300, 4), 25},
    {"ending inside a block lossless", Signal::ToneAndNoise, 2, 3333, lossless(), kExact},
};

class EncoderRoundTrip : public testing::TestWithParam<RoundTrip> {};

} // namespace

TEST_P(EncoderRoundTrip, DecodesToTheInputWithinTheStatedError) {
    const RoundTrip &c = GetParam();
    const support::Pcm pcm = support::makeSignal(c.signal, 22050, c.channels, c.frames, 3);
    const auto encoded = acm_encode(pcm.samples, c.channels, 22050, c.options);
    ASSERT_TRUE(encoded) << encoded.failure().message();
    const ACMEncodedBytes &r = *encoded;

    const Decoded d = decode(r.bytes);
    ASSERT_EQ(d.openCode, 0);
    EXPECT_EQ(d.info.out_channels, c.channels);
    EXPECT_EQ(d.info.header_channels, c.channels);
    EXPECT_EQ(d.info.sample_rate, 22050u);
    EXPECT_EQ(d.info.col_shift, r.colShift);
    EXPECT_EQ(d.info.row_count, r.rowCount);
    EXPECT_EQ(d.isWAVC, c.options.wavc || c.channels == 1);
    EXPECT_EQ(d.frames, c.frames);
    EXPECT_EQ(d.last, 0);
    ASSERT_EQ(d.samples.size(), pcm.samples.size());
    if (c.options.lossless) {
        EXPECT_EQ(r.maxError, 0u);
        EXPECT_EQ(d.samples, pcm.samples);
    } else {
        EXPECT_EQ(largestError(pcm.samples, d.samples, r), r.maxError);
        EXPECT_GE(support::snrDecibels(pcm.samples, d.samples), c.minSNR);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EncoderRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTrip> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// Full-scale pulses at the ends of the range: with a transform, even the finest step can let a
// block's decoded values leave 16 bits, where the decoder wraps them around (the block then aims
// further inside); without one, the nearest multiple of a coarse step within 16 bits is almost a
// step away. Nothing wraps, and the stated error is the decoder's.
TEST(Encoder, FullScalePulsesStayInRangeAndAsFarOffAsStated) {
    const struct {
        int colShift;
        uint32_t kbpsPerChannel;
    } depths[] = {{-1, 400}, {0, 100}};
    for (const auto &d : depths)
        for (uint32_t channels : {1u, 2u})
            for (uint32_t seed = 1; seed <= 200; ++seed) {
                const support::Pcm pcm =
                    support::makeSignal(Signal::Pulses, 22050, channels, 2000, seed);
                const auto r = acm_encode(pcm.samples, channels, 22050,
                                          lossy(d.kbpsPerChannel * channels, d.colShift));
                ASSERT_TRUE(r) << r.failure().message();
                SCOPED_TRACE("depth " + std::to_string(d.colShift) + ", " +
                             std::to_string(channels) + " channels, seed " + std::to_string(seed));
                ASSERT_EQ(largestError(pcm.samples, decode(r->bytes).samples, *r), r->maxError);
                ASSERT_LT(r->maxError, 32768u);
            }
}

// A full-scale square train that falls quiet and comes back in the last block: the quiet block
// before it is made finer and finer for the last one, which cannot keep within 16 bits, and each
// time the last one is made again through all its own notches. Both go finer by notches that
// double, so the analyses made again stay within a bound per block.
TEST(Encoder, MakesABlockAgainABoundedNumberOfTimes) {
    for (uint32_t channels : {1u, 2u}) {
        const support::Pcm pcm = support::makeSignal(Signal::QuietGap, 22250, channels, 1600);
        const auto r = acm_encode(pcm.samples, channels, 22250, lossy(100 * channels));
        ASSERT_TRUE(r) << r.failure().message();
        SCOPED_TRACE(std::to_string(channels) + " channels");
        const uint64_t blockValues = uint64_t{r->rowCount} << r->colShift;
        const uint64_t blocks = (pcm.samples.size() + blockValues - 1) / blockValues;
        EXPECT_GT(r->retries, 0u);
        EXPECT_LE(r->retries, blocks * acm_detail::kMaxRetriesPerBlock);
        EXPECT_EQ(largestError(pcm.samples, decode(r->bytes).samples, *r), r->maxError);
    }
}

// Loud bursts between quieter ones: a block is made finer for the next one, which is then made
// finer in turn for the one after it, from the state the block before it is written with.
TEST(Encoder, StatesTheErrorOfBlocksMadeFinerInTurn) {
    const support::Pcm pcm = support::makeSignal(Signal::Bursts, 22250, 1, 4000);
    const auto r = acm_encode(pcm.samples, 1, 22250, lossy(100));
    ASSERT_TRUE(r) << r.failure().message();
    EXPECT_GT(r->retries, 0u);
    EXPECT_EQ(largestError(pcm.samples, decode(r->bytes).samples, *r), r->maxError);
}

// The streams of the table between them use every column code that has an unpacker.
TEST(Encoder, ChoosesEveryPacking) {
    std::array<uint64_t, 32> used{};
    for (const RoundTrip &c : kRoundTrips) {
        const support::Pcm pcm = support::makeSignal(c.signal, 22050, c.channels, c.frames, 3);
        const auto r = acm_encode(pcm.samples, c.channels, 22050, c.options);
        ASSERT_TRUE(r) << r.failure().message();
        for (size_t code = 0; code < used.size(); ++code) used[code] += r->columnCodes[code];
    }
    std::set<uint32_t> missing;
    for (uint32_t code = 0; code < 32; ++code)
        if (!used[code]) missing.insert(code);
    EXPECT_EQ(missing, (std::set<uint32_t>{1, 2, 25, 28, 30, 31}));
}

// The second decoder, written apart from the first, reads the same samples.
TEST(Encoder, TheReferenceDecoderAgrees) {
    const support::Pcm pcm = support::makeSignal(Signal::Music, 22050, 2, 20000, 5);
    for (const ACMEncodeOptions &o : {lossy(176), lossy(200, 9, true), lossless()}) {
        const auto r = acm_encode(pcm.samples, 2, 22050, o);
        ASSERT_TRUE(r) << r.failure().message();
        MemoryInput in(r->bytes);
        int code;
        auto ref = support::ReferenceACM::open(&in, in.io(), 0, &code);
        ASSERT_EQ(code, 0);
        std::vector<int16_t> out(pcm.samples.size() + 16);
        const int got = ref->readLoop(out.data(), static_cast<uint32_t>(out.size() * 2), 0, 2, 1);
        ASSERT_EQ(got, static_cast<int>(pcm.samples.size() * 2));
        out.resize(pcm.samples.size());
        EXPECT_EQ(out, decode(r->bytes).samples);
    }
}

// The rate asked for is the rate the file has, headers included, within 5%, on every kind of
// sound that the finest steps can spend it on. Where they cannot, or where even the coarsest step
// spends more, the encoder says so.
TEST(Encoder, MeetsTheBitRateOrSaysWhy) {
    constexpr double kSeconds = 3;
    const struct {
        Signal signal;
        uint32_t channels;
        int colShift;
        uint32_t kbps;
        const char *note; // the key of what it says, if anything
    } cases[] = {
        {Signal::Music, 2, -1, 64, nullptr},
        {Signal::Music, 2, -1, 100, nullptr},
        {Signal::Music, 2, -1, 176, nullptr},
        {Signal::Music, 2, -1, 282, nullptr},
        {Signal::Music, 2, -1, 352, nullptr},
        {Signal::Music, 1, -1, 88, nullptr},
        {Signal::Music, 2, 3, 176, nullptr},
        {Signal::Music, 2, 8, 120, nullptr},
        {Signal::Music, 2, 0, 400, nullptr},
        {Signal::LoudSquare, 2, -1, 88, nullptr},
        {Signal::LoudSquare, 2, -1, 176, nullptr},
        {Signal::LoudSquare, 2, -1, 500, nullptr},
        {Signal::PeakStart, 1, -1, 120, nullptr},
        {Signal::Noise, 2, -1, 300, nullptr},
        {Signal::Sweep, 1, -1, 100, nullptr},
        {Signal::ToneAndNoise, 2, 4, 200, nullptr},
        // A loud sine takes 143 kbit/s at the finest steps.
        {Signal::PeakStart, 1, -1, 352, "__ACM_RATE_FINEST__"},
        // The blocks' headers and column codes alone take more.
        {Signal::Music, 2, -1, 8, "__ACM_RATE_COARSEST__"},
    };
    for (const auto &c : cases) {
        const support::Pcm pcm = support::makeSignal(c.signal, 22050, c.channels,
                                                     static_cast<uint64_t>(kSeconds * 22050), 2);
        const auto r = acm_encode(pcm.samples, c.channels, 22050, lossy(c.kbps, c.colShift));
        ASSERT_TRUE(r) << r.failure().message();
        const std::string what = std::to_string(static_cast<int>(c.signal)) + " at " +
                                 std::to_string(c.kbps) + " kbit/s, depth " +
                                 std::to_string(c.colShift);
        const double reached = r->bytes.size() * 8.0 / kSeconds / 1000;
        EXPECT_NEAR(r->kbps, reached, 1e-9) << what;
        EXPECT_EQ(r->askedKbps, c.kbps) << what;
        if (!c.note) {
            EXPECT_NEAR(reached / c.kbps, 1, 0.05) << what;
            EXPECT_FALSE(r->rateNote) << what << ": " << r->rateNote->english();
            continue;
        }
        ASSERT_TRUE(r->rateNote) << what;
        ASSERT_TRUE(r->rateNote->phrase()) << what;
        EXPECT_EQ(r->rateNote->phrase()->key, c.note) << what;
        EXPECT_GT(std::abs(reached / c.kbps - 1), 0.05) << what;
        EXPECT_TRUE(r->rateNote->english().starts_with(
            "reached " + std::to_string(std::lround(reached)) + " kbit/s of the " +
            std::to_string(c.kbps) + " asked: even the "))
            << r->rateNote->english();
    }
    // Without --bitrate: four bits a sample.
    const support::Pcm pcm = support::makeSignal(Signal::Music, 22050, 2, 22050 * 3, 2);
    const auto r = acm_encode(pcm.samples, 2, 22050);
    ASSERT_TRUE(r) << r.failure().message();
    EXPECT_NEAR(r->bytes.size() * 8.0 / (pcm.samples.size() * kDefaultBitsPerSample), 1, 0.05);
}

// From its zero state at the start, the decoder cannot follow a loud start; from 2 << col_shift
// values on, the stream follows it closely, in mono as in stereo.
TEST(Encoder, FollowsALoudStartPastItsFade) {
    for (uint32_t channels : {1u, 2u})
        for (int colShift : {-1, 3, 7}) {
            const support::Pcm pcm = support::makeSignal(Signal::PeakStart, 22050, channels, 11025);
            const auto r = acm_encode(pcm.samples, channels, 22050, lossy(352, colShift));
            ASSERT_TRUE(r) << r.failure().message();
            SCOPED_TRACE(std::to_string(channels) + " channels, depth " + std::to_string(colShift));
            const std::vector<int16_t> decoded = decode(r->bytes).samples;
            ASSERT_EQ(decoded.size(), pcm.samples.size());
            EXPECT_EQ(largestError(pcm.samples, decoded, *r), r->maxError);
            EXPECT_LE(r->maxError, 16u);
        }
}

// The encoder holds a few blocks at a time: a sound handed over in pieces of any size makes the
// same stream as handed over whole, and the stream goes out in pieces as it is made.
TEST(Encoder, ReadsAndWritesInPieces) {
    const support::Pcm pcm = support::makeSignal(Signal::Music, 22050, 2, 60000, 4);
    const std::span<const int16_t> all = pcm.samples;
    for (const ACMEncodeOptions &o : {lossy(176), lossy(120, 8, true), lossless()}) {
        const auto whole = acm_encode(all, 2, 22050, o);
        ASSERT_TRUE(whole) << whole.failure().message();
        for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{100003}}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            auto encoder = ACMEncoder::create(2, 22050, o);
            ASSERT_TRUE(encoder);
            const auto inPieces = [&](auto &&take) {
                for (size_t done = 0; done < all.size(); done += piece)
                    ASSERT_TRUE(take(all.subspan(done, std::min(piece, all.size() - done))));
            };
            inPieces([&](std::span<const int16_t> p) { return encoder->analyse(p); });
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(encoder->startWriting([&](std::span<const uint8_t> b) {
                bytes.insert(bytes.end(), b.begin(), b.end());
                return base::Status();
            }));
            inPieces([&](std::span<const int16_t> p) { return encoder->write(p); });
            // Before the end: all but the last piece and what the last blocks take.
            EXPECT_LE(whole->bytes.size() - bytes.size(), 70000u);
            const auto finished = encoder->finish();
            ASSERT_TRUE(finished) << finished.failure().message();
            EXPECT_EQ(bytes, whole->bytes);
            EXPECT_EQ(finished->size, bytes.size());
        }
    }
}

// The two reads must give the same sound: a file that changes in between is refused. A partial
// frame at the very end is left out.
TEST(Encoder, RefusesASoundThatChangedBetweenItsReads) {
    const support::Pcm pcm = support::makeSignal(Signal::Music, 22050, 2, 3000, 4);
    const std::span<const int16_t> all = pcm.samples;
    const auto none = [](std::span<const uint8_t>) { return base::Status(); };
    for (size_t second : {all.size() - 2, all.size() + 10}) {
        auto encoder = ACMEncoder::create(2, 22050);
        ASSERT_TRUE(encoder);
        ASSERT_TRUE(encoder->analyse(all));
        ASSERT_TRUE(encoder->startWriting(none));
        std::vector<int16_t> again(second);
        std::copy_n(all.begin(), std::min(second, all.size()), again.begin());
        ASSERT_TRUE(encoder->write(again));
        const auto r = encoder->finish();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.failure().reason, "the sound changed while it was encoded: it gave 6000 "
                                      "samples the first time and " +
                                          std::to_string(second) + " the second");
    }
    std::vector<uint8_t> bytes;
    auto encoder = ACMEncoder::create(2, 22050, lossless());
    ASSERT_TRUE(encoder);
    std::vector<int16_t> odd(all.begin(), all.end());
    odd.push_back(7);
    ASSERT_TRUE(encoder->analyse(odd));
    ASSERT_TRUE(encoder->startWriting([&](std::span<const uint8_t> b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return base::Status();
    }));
    ASSERT_TRUE(encoder->write(odd));
    ASSERT_TRUE(encoder->finish());
    EXPECT_EQ(decode(bytes).samples, pcm.samples);
}

// Sounds made from 8-bit samples keep a step of 256 in every block and take 8 bits a sample; the
// blocks are as long as packs the sound smallest.
TEST(Encoder, LosslessFindsTheCommonStep) {
    support::Pcm pcm = support::makeSignal(Signal::ToneAndNoise, 22050, 1, 10000);
    for (int16_t &s : pcm.samples) s = static_cast<int16_t>(s / 256 * 256);
    const auto r = acm_encode(pcm.samples, 1, 22050, lossless());
    ASSERT_TRUE(r) << r.failure().message();
    EXPECT_EQ(decode(r->bytes).samples, pcm.samples);
    // Blocks of rowCount samples of eight bits, each with its power, step and one column code:
    // the longest blocks, since every one takes the same 8 bits a sample.
    EXPECT_EQ(r->rowCount, 1024u);
    const size_t blocks = (pcm.samples.size() + r->rowCount - 1) / r->rowCount;
    EXPECT_EQ(r->bytes.size(), 42 + (blocks * (r->rowCount * 8 + 4 + 16 + 5) + 7) / 8);
}

// The WAVC header carries the values its reader compares and the sound's format.
TEST(Encoder, WritesTheWAVCHeader) {
    const support::Pcm pcm = support::makeSignal(Signal::Tone, 11025, 1, 100);
    const auto r = acm_encode(pcm.samples, 1, 11025);
    ASSERT_TRUE(r) << r.failure().message();
    const std::vector<uint8_t> &bytes = r->bytes;
    ASSERT_GT(bytes.size(), 42u);
    const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 28);
    EXPECT_EQ(head, (std::vector<uint8_t>{'W', 'A', 'V', 'C', 'V',  '1',  '.', '0', 0, 0,
                                          0,   0,   0,   0,   0,    0,    28,  0,   0, 0,
                                          1,   0,   16,  0,   0x11, 0x2b, 0,   0}));
    EXPECT_EQ(bytes[28], 0x97);
    EXPECT_EQ(bytes[29], 0x28);
    EXPECT_EQ(bytes[30], 0x03);
}

TEST(Encoder, RefusesWhatAStreamCannotHold) {
    const std::vector<int16_t> three(3);
    const struct {
        std::span<const int16_t> samples;
        uint32_t channels, rate;
        ACMEncodeOptions options;
        const char *error;
    } cases[] = {
        {three, 3, 22050, {}, "an ACM stream holds one or two channels, and this sound has 3"},
        {three, 0, 22050, {}, "an ACM stream holds one or two channels, and this sound has 0"},
        {three,
         1,
         4095,
         {},
         "an ACM stream's rate is 4096 to 65535 Hz, and this sound's is 4095 Hz"},
        {three,
         1,
         65536,
         {},
         "an ACM stream's rate is 4096 to 65535 Hz, and this sound's is 65536 Hz"},
        {{}, 2, 22050, {}, "the sound has no frames, and an ACM stream cannot be empty"},
        {three, 2, 22050, {}, "the samples do not make whole frames"},
        {three, 1, 22050, lossy(176, 16), "the transform depth is 0 to 15"},
    };
    for (const auto &c : cases) {
        const auto r = acm_encode(c.samples, c.channels, c.rate, c.options);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.failure().reason, c.error);
    }
    // The rate limits themselves are allowed.
    EXPECT_TRUE(acm_encode(three, 1, 4096));
    EXPECT_TRUE(acm_encode(three, 1, 65535));
}
