#include "acm/encoder.h"

#include "acm/analysis.h"
#include "acm/encoder_blocks.h"
#include "acm/reasons.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

using namespace acm_detail;
using acm::reason;

namespace {

constexpr uint32_t kSignature = 0x032897;
constexpr uint32_t kMinRate = 4096, kMaxRate = 65535;
constexpr uint64_t kMaxValues = 0xffffffff;

// Measured on music: five passes with blocks of 512 values keep the most signal for the bits;
// deeper transforms leak more between their bands, and longer blocks fit one column code to
// quieter and louder stretches alike.
constexpr unsigned kDefaultColShift = 5;
constexpr unsigned kBlockValues = 512;
constexpr unsigned kMinRows = 8, kMaxRows = 32;

// Lossless blocks are one column of samples; the first read finds which of these lengths packs
// the sound smallest (even, so that no stereo frame spans two blocks).
constexpr std::array<unsigned, 7> kLosslessRows = {16, 32, 64, 128, 256, 512, 1024};

// The stream goes out in pieces of about this many bytes; an encode in memory hands its samples
// over in pieces of this many.
constexpr size_t kOutputPiece = 65536;
constexpr size_t kInputPiece = 65536;

// A rate further than this from the one asked is said.
constexpr double kRateTolerance = 0.05;

void write_headers(BitWriter &out, bool wavc, uint32_t valueTotal, uint32_t channels, uint32_t rate,
                   const Layout &layout) {
    if (wavc) {
        // The tag, "V1.0", two words the decoder does not read, the header's length (28), and
        // the format of the sound inside.
        for (char c : {'W', 'A', 'V', 'C', 'V', '1', '.', '0'}) out.put(static_cast<uint8_t>(c), 8);
        out.put(0, 32);
        out.put(0, 32);
        out.put(28, 32);
        out.put(channels, 16);
        out.put(16, 16);
        out.put(rate, 32);
    }
    out.put(kSignature, 24);
    out.put(1, 8);
    out.put(valueTotal & 0xffff, 16);
    out.put(valueTotal >> 16, 16);
    out.put(channels, 16);
    out.put(rate, 16);
    out.put(layout.colShift, 4);
    out.put(layout.rows, 12);
}

// A lossless block: the samples themselves, with the largest step that divides all of them
// (sounds made from 8-bit samples pack into a byte per sample).
uint32_t lossless_block(const SampleWindow &samples, uint64_t start, const Layout &layout,
                        std::vector<int32_t> &indices) {
    uint32_t step = 0;
    for (uint32_t i = 0; i < layout.blockValues; ++i) {
        indices[i] = samples[start + i];
        step = std::gcd(step, static_cast<uint32_t>(std::abs(indices[i])));
    }
    if (step > 1)
        for (int32_t &k : indices) k /= static_cast<int32_t>(step);
    return step;
}

std::string kbpsText(double kbps) {
    return std::to_string(std::lround(kbps));
}

} // namespace

struct ACMEncoder::State {
    // One layout a lossless encode may take, and what its blocks come to.
    struct Candidate {
        Layout layout;
        uint64_t bits = 0;
        // The block being gathered: the largest step that divides its samples so far, and their
        // range.
        uint32_t step = 0;
        int32_t low = 0, high = 0;
    };

    State(uint32_t channels, uint32_t rate, const ACMEncodeOptions &options, const Layout &layout)
        : channels(channels), rate(rate), options(options), wavc(options.wavc || channels == 1),
          layout(layout), window(channels) {}

    // The blocks whose values (and lookahead) are held, and at the end the rest.
    void analyseBlocks();
    base::Status writeBlocks();
    base::Status flush();
    // Whether block `block` of l is there to be made: its values, and the lookahead the analysis
    // reads past it, are held. False past the end.
    bool blockHeld(const Layout &l, uint32_t block) const {
        const uint64_t start = uint64_t{block} * l.blockValues;
        const uint64_t lookahead = options.lossless ? 0 : uint64_t{kLookaheadRows} * l.cols;
        return !(window.ended() && start >= window.total()) &&
               window.holds(start + l.blockValues + lookahead);
    }

    uint32_t channels, rate;
    ACMEncodeOptions options;
    bool wavc;
    Layout layout;
    SampleWindow window;
    std::vector<int32_t> indices;
    PackedBlock packed;
    uint32_t blocks = 0; // blocks done in this read
    uint64_t chunks = 0; // runs of the shortest lossless block read, in the first read

    // The first read.
    std::optional<OpenLoop> openLoop;
    RatePlan plan;
    std::vector<Candidate> candidates;

    // The second read.
    Output output;
    uint64_t valueTotal = 0;
    uint64_t secondRead = 0; // the values the second read gave
    BitWriter out;
    uint64_t headerBits = 0;
    std::optional<ClosedLoop> closedLoop;
    double step = 0;
    ACMEncoded result;
};

void ACMEncoder::State::analyseBlocks() {
    if (!options.lossless) {
        RatePlan::Bits bits;
        for (; blockHeld(layout, blocks); ++blocks) {
            const uint64_t start = uint64_t{blocks} * layout.blockValues;
            openLoop->count(window, start, bits);
            plan.add(bits);
            window.release(start + layout.blockValues);
        }
        return;
    }
    // The candidates' blocks are runs of the shortest one's, whose samples are read once: a block
    // whose samples are all wider than the smallest codes hold takes the linear code their range
    // gives, and only the others are packed row by row.
    const uint32_t chunk = kLosslessRows.front();
    const uint64_t longest = kLosslessRows.back();
    for (;; ++chunks) {
        const uint64_t start = uint64_t{chunks} * chunk;
        if (!window.holds(start + chunk) ||
            (window.ended() && start >= (window.total() + longest - 1) / longest * longest))
            break;
        uint32_t step = 0;
        int32_t low = window[start], high = low;
        for (uint64_t i = start; i < start + chunk; ++i) {
            const int32_t v = window[i];
            step = std::gcd(step, static_cast<uint32_t>(std::abs(v)));
            low = std::min(low, v);
            high = std::max(high, v);
        }
        for (Candidate &c : candidates) {
            const bool first = start % c.layout.blockValues == 0;
            c.step = first ? step : std::gcd(c.step, step);
            c.low = first ? low : std::min(c.low, low);
            c.high = first ? high : std::max(c.high, high);
            if ((start + chunk) % c.layout.blockValues != 0) continue;
            const uint64_t blockStart = start + chunk - c.layout.blockValues;
            // Blocks past the end are padding for the longer candidates only.
            if (blockStart >= window.total()) continue;
            const int32_t s = static_cast<int32_t>(std::max(c.step, 1u));
            const int32_t lo = c.low / s, hi = c.high / s;
            uint64_t data;
            if (std::max(-lo, hi) > kWidestSmall) {
                data = uint64_t{linear_width(lo, hi)} * c.layout.rows;
            } else {
                indices.resize(c.layout.blockValues);
                lossless_block(window, blockStart, c.layout, indices);
                data = cheapest_packing(indices.data(), c.layout.rows).bits;
            }
            c.bits += kBlockHeaderBits + kColumnCodeBits + data;
        }
        window.release((start + chunk) / longest * longest);
    }
}

base::Status ACMEncoder::State::writeBlocks() {
    for (; blockHeld(layout, blocks); ++blocks) {
        const uint64_t start = uint64_t{blocks} * layout.blockValues;
        if (options.lossless) {
            const uint32_t s = lossless_block(window, start, layout, indices);
            pack_block(indices.data(), layout, packed);
            write_block(out, indices.data(), s, layout, packed, result.columnCodes);
            window.release(start + layout.blockValues);
        } else {
            if (blocks % plan.stretchBlocks() == 0)
                step = plan.nextStep(
                    static_cast<double>(out.bitCount() - headerBits + closedLoop->heldBits()));
            closedLoop->add(window, blocks, step, out, result);
            // The block before is made again when this one cannot follow it.
            window.release(start);
        }
        if (out.pendingBytes() >= kOutputPiece)
            if (base::Status sent = flush(); !sent) return sent;
    }
    return {};
}

base::Status ACMEncoder::State::flush() {
    const std::span<const uint8_t> bytes = out.take();
    return bytes.empty() ? base::Status() : output(bytes);
}

base::Result<ACMEncoder> ACMEncoder::create(uint32_t channels, uint32_t sampleRate,
                                            const ACMEncodeOptions &options) {
    using base::Failure;
    if (channels < 1 || channels > 2)
        return Failure(base::Text(reason("__ACM_CHANNELS__"), {std::to_string(channels)}));
    if (sampleRate < kMinRate || sampleRate > kMaxRate)
        return Failure(base::Text(reason("__ACM_RATE__"), {std::to_string(sampleRate)}));
    if (options.colShift < -1 || options.colShift > 15)
        return Failure(reason("__ACM_TRANSFORM_DEPTH__"));
    const unsigned colShift =
        options.colShift >= 0 ? static_cast<unsigned>(options.colShift) : kDefaultColShift;
    // An even row count for stereo without a transform, so that no frame spans two blocks.
    const Layout lossy(colShift, std::clamp(kBlockValues >> colShift, kMinRows, kMaxRows));
    auto state = std::make_unique<State>(channels, sampleRate, options, lossy);
    if (options.lossless)
        for (unsigned rows : kLosslessRows) state->candidates.push_back({Layout(0, rows)});
    else
        state->openLoop.emplace(lossy);
    return ACMEncoder(std::move(state));
}

ACMEncoder::ACMEncoder(std::unique_ptr<State> state) : _state(std::move(state)) {}
ACMEncoder::ACMEncoder(ACMEncoder &&) noexcept = default;
ACMEncoder &ACMEncoder::operator=(ACMEncoder &&) noexcept = default;
ACMEncoder::~ACMEncoder() = default;

base::Status ACMEncoder::analyse(std::span<const int16_t> samples) {
    State &s = *_state;
    if (s.window.received() + samples.size() > kMaxValues + s.channels - 1)
        return base::Failure(reason("__SOUND_TOO_LONG_FOR_ACM__"));
    s.window.append(samples);
    s.analyseBlocks();
    return {};
}

base::Status ACMEncoder::startWriting(Output output) {
    State &s = *_state;
    const uint64_t total = s.window.received() - s.window.received() % s.channels;
    if (total == 0) return base::Failure(reason("__ACM_EMPTY_SOUND__"));
    if (total > kMaxValues) return base::Failure(reason("__SOUND_TOO_LONG_FOR_ACM__"));
    s.window.end(total);
    s.analyseBlocks();

    s.output = std::move(output);
    s.valueTotal = total;
    if (s.options.lossless)
        s.layout = std::min_element(s.candidates.begin(), s.candidates.end(),
                                    [](const State::Candidate &a, const State::Candidate &b) {
                                        return a.bits < b.bits;
                                    })
                       ->layout;
    s.indices.resize(s.layout.blockValues);
    write_headers(s.out, s.wavc, static_cast<uint32_t>(total), s.channels, s.rate, s.layout);
    s.headerBits = s.out.bitCount();
    if (!s.options.lossless) {
        const double seconds = static_cast<double>(total / s.channels) / s.rate;
        s.result.askedKbps = s.options.bitrate ? s.options.bitrate
                                               : kDefaultBitsPerSample * s.rate * s.channels / 1000;
        s.plan.start(s.result.askedKbps * 1000 * seconds - static_cast<double>(s.headerBits));
        s.closedLoop.emplace(s.layout, total);
        s.result.fadeValues = s.layout.fadeValues();
    }
    s.window = SampleWindow(s.channels);
    s.blocks = 0;
    return s.flush();
}

base::Status ACMEncoder::write(std::span<const int16_t> samples) {
    State &s = *_state;
    // Samples past the length of the first read are counted only: the sound has changed, and
    // finish() says so.
    const uint64_t room = s.valueTotal - std::min(s.secondRead, s.valueTotal);
    s.secondRead += samples.size();
    s.window.append(samples.first(static_cast<size_t>(std::min<uint64_t>(samples.size(), room))));
    return s.writeBlocks();
}

base::Result<ACMEncoded> ACMEncoder::finish() {
    State &s = *_state;
    const uint64_t received = s.secondRead - s.secondRead % s.channels;
    if (received != s.valueTotal)
        return base::Failure(base::Text(reason("__ACM_SOUND_CHANGED__"),
                                        {std::to_string(s.valueTotal), std::to_string(received)}));
    s.window.end(s.valueTotal);
    if (base::Status written = s.writeBlocks(); !written) return written.failure();
    if (s.closedLoop) s.closedLoop->finish(s.out, s.result);
    const std::span<const uint8_t> rest = s.out.finish();
    ACMEncoded &r = s.result;
    r.size = s.out.bitCount() / 8;
    if (base::Status sent = s.output(rest); !sent) return sent.failure();
    r.colShift = s.layout.colShift;
    r.rowCount = s.layout.rows;
    const double seconds = static_cast<double>(s.valueTotal / s.channels) / s.rate;
    r.kbps = static_cast<double>(r.size) * 8 / seconds / 1000;
    if (!s.options.lossless && std::abs(r.kbps / r.askedKbps - 1) > kRateTolerance) {
        const bool under = r.kbps < r.askedKbps;
        const base::Phrase &why = under && s.plan.wantedFiner() ? reason("__ACM_RATE_FINEST__")
                                  : !under && s.plan.wantedCoarser()
                                      ? reason("__ACM_RATE_COARSEST__")
                                      : reason("__ACM_RATE_MISSED__");
        r.rateNote = base::Text(why, {kbpsText(r.kbps), kbpsText(r.askedKbps)});
    }
    return r;
}

base::Result<ACMEncodedBytes> acm_encode(std::span<const int16_t> interleaved, uint32_t channels,
                                         uint32_t sampleRate, const ACMEncodeOptions &options) {
    auto encoder = ACMEncoder::create(channels, sampleRate, options);
    if (!encoder) return encoder.failure();
    if (interleaved.size() % channels != 0) return base::Failure(reason("__ACM_PARTIAL_FRAMES__"));
    const auto pieces = [&](auto &&take) -> base::Status {
        for (size_t done = 0; done < interleaved.size(); done += kInputPiece)
            if (base::Status taken = take(
                    interleaved.subspan(done, std::min(kInputPiece, interleaved.size() - done)));
                !taken)
                return taken;
        return {};
    };
    if (base::Status read = pieces([&](auto piece) { return encoder->analyse(piece); }); !read)
        return read.failure();
    ACMEncodedBytes result;
    if (base::Status started = encoder->startWriting([&](std::span<const uint8_t> bytes) {
            result.bytes.insert(result.bytes.end(), bytes.begin(), bytes.end());
            return base::Status();
        });
        !started)
        return started.failure();
    if (base::Status read = pieces([&](auto piece) { return encoder->write(piece); }); !read)
        return read.failure();
    auto encoded = encoder->finish();
    if (!encoded) return encoded.failure();
    static_cast<ACMEncoded &>(result) = std::move(encoded).value();
    return result;
}
