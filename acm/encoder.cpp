#include "acm/encoder.h"

#include "acm/analysis.h"
#include "acm/bit_writer.h"
#include "acm/packers.h"
#include "acm/reasons.h"
#include "acm/transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

using acm_detail::BitWriter;

namespace {

constexpr uint32_t kSignature = 0x032897;
constexpr uint32_t kMinRate = 4096, kMaxRate = 65535;
// Amplitude power and step, and a code per column.
constexpr uint32_t kBlockHeaderBits = 4 + 16;
constexpr uint32_t kColumnCodeBits = 5;

// Measured on music: five passes with blocks of 512 values keep the most signal for the bits;
// deeper transforms leak more between their bands, and longer blocks fit one column code to
// quieter and louder stretches alike.
constexpr unsigned kDefaultColShift = 5;
constexpr unsigned kBlockValues = 512;
constexpr unsigned kMinRows = 8, kMaxRows = 32;
constexpr unsigned kLosslessRows = 64;

// The targets stay this many times the step's average error off full scale (where the decoder
// would wrap a value around), and fade in over this many times col_count values: from a zero
// carry the decoder cannot start loud (see acm/analysis.h), and an abrupt start would come out
// as a few values of the wrong size.
constexpr double kMarginErrors = 4;
// The widest margin, which aims every target at zero (-1 or 0).
constexpr double kMaxMargin = 32767;
constexpr unsigned kFadeColumns = 2;

struct Layout {
    unsigned colShift;
    unsigned rows;
    unsigned cols;
    uint32_t blockValues;
    uint32_t blocks;

    Layout(unsigned colShift, unsigned rows, uint32_t valueTotal)
        : colShift(colShift), rows(rows), cols(1u << colShift), blockValues(rows << colShift),
          blocks(static_cast<uint32_t>((uint64_t{valueTotal} + blockValues - 1) / blockValues)) {}
};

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

// The samples, extended past their end by repeating the last frame: the padding of the last
// block and the lookahead of the analysis are free, and a held value costs the least.
class Samples {
public:
    Samples(std::span<const int16_t> s, uint32_t channels) : _s(s), _channels(channels) {}
    int32_t operator[](uint64_t i) const {
        if (i < _s.size()) return _s[i];
        return _s[_s.size() - _channels + i % _channels];
    }

private:
    std::span<const int16_t> _s;
    uint32_t _channels;
};

// One block's indices packed: the amplitude power (the smallest whose table range -2^p ..
// 2^p - 1 holds the indices) and a code per column.
struct PackedBlock {
    uint32_t p = 0;
    acm_detail::BlockPacking packing;
    uint64_t bits = 0;
};

void pack_block(const int32_t *indices, const Layout &layout, PackedBlock &out) {
    acm_detail::choose_packings(indices, layout.cols, layout.rows, out.packing);
    out.p = 0;
    while (out.p < 15 && (out.packing.low < -(1 << out.p) || out.packing.high >= (1 << out.p)))
        ++out.p;
    out.bits = kBlockHeaderBits + kColumnCodeBits * layout.cols + out.packing.bits;
}

void write_block(BitWriter &out, const int32_t *indices, uint32_t step, const Layout &layout,
                 const PackedBlock &packed, std::array<uint64_t, 32> &codes) {
    out.put(packed.p, 4);
    out.put(step, 16);
    for (unsigned j = 0; j < layout.cols; ++j) {
        const uint32_t code = packed.packing.columns[j].code;
        out.put(code, kColumnCodeBits);
        acm_detail::write_column(out, code, {indices + j, layout.cols, layout.rows});
        ++codes[code];
    }
}

// Lossless: the samples themselves, each block with the largest step that divides all of them
// (sounds made from 8-bit samples pack into a byte per sample).
void encode_lossless(const Samples &samples, const Layout &layout, BitWriter &out,
                     ACMEncoded &result) {
    std::vector<int32_t> indices(layout.blockValues);
    PackedBlock packed;
    for (uint32_t b = 0; b < layout.blocks; ++b) {
        const uint64_t start = uint64_t{b} * layout.blockValues;
        uint32_t step = 0;
        for (uint32_t i = 0; i < layout.blockValues; ++i) {
            indices[i] = samples[start + i];
            step = std::gcd(step, static_cast<uint32_t>(std::abs(indices[i])));
        }
        if (step > 1)
            for (int32_t &k : indices) k /= static_cast<int32_t>(step);
        pack_block(indices.data(), layout, packed);
        write_block(out, indices.data(), step, layout, packed, result.columnCodes);
    }
}

// Lossy streams: each block's values are aimed at the decoder's values before its final shift,
// turned into coefficients by the analysis and rounded to multiples of the step.
class LossyEncoder {
public:
    LossyEncoder(const Samples &samples, uint32_t valueTotal, const Layout &layout)
        : _samples(samples), _valueTotal(valueTotal), _layout(layout),
          _totalRows(layout.rows + acm_detail::kLookaheadRows),
          _work(uint64_t{_totalRows} * layout.cols), _indices(layout.blockValues) {
        analyse();
    }

    // The finest step whose indices all fit in 16 bits.
    uint32_t finestStep() const {
        return static_cast<uint32_t>(std::clamp(std::ceil(_largest / 32767), 1.0, 65535.0));
    }

    // A mean step between two whole ones is met by giving the blocks the one or the other.
    static uint32_t blockStep(double mean, uint32_t block) {
        return static_cast<uint32_t>(std::floor(mean * (block + 1.0)) - std::floor(mean * block));
    }

    // Bits of all blocks with this mean step, from the coefficients of the open loop (analysed
    // from the ideal coefficients of the blocks before, not the rounded ones).
    uint64_t bits(double step) {
        uint64_t total = 0;
        for (uint32_t b = 0; b < _layout.blocks; ++b) {
            quantize(_coefficients.data() + uint64_t{b} * _layout.blockValues, blockStep(step, b));
            pack_block(_indices.data(), _layout, _packed);
            total += _packed.bits;
        }
        return total;
    }

    // The closed loop: each block is analysed from the decoder's own state after the blocks
    // written before it, and run through the decoder's transform before it is written. A block
    // is held back until the next one is made: the start of a block follows mostly from the one
    // before, so when the next one cannot keep within 16 bits, the held one is made again,
    // finer, until it can or the held one cannot get finer.
    void write(BitWriter &out, double step, ACMEncoded &result) {
        const Layout &l = _layout;
        result.fadeValues = fadeValues();
        const std::vector<int32_t> zero(2 * l.cols - 2, 0);
        Block held, next;
        std::vector<int32_t> heldCarry; // the state the held block starts from
        const auto emit = [&](const Block &block) {
            result.retries += block.retries;
            result.maxError = std::max(result.maxError, block.maxError);
            pack_block(block.indices.data(), l, _packed);
            write_block(out, block.indices.data(), block.step, l, _packed, result.columnCodes);
        };
        for (uint32_t b = 0; b < l.blocks; ++b) {
            const std::vector<int32_t> &carry = b ? held.carry : zero;
            encodeFirst(b, step, carry, next);
            while (b > 0 && !next.fits && finer(held)) {
                const unsigned retries = held.retries + 1;
                encodeBlock(b - 1, heldCarry, held.step, held.margin, held.fade, held);
                held.retries = retries;
                encodeFirst(b, step, held.carry, next);
            }
            if (b > 0) emit(held);
            heldCarry = carry;
            std::swap(held, next);
        }
        emit(held);
    }

private:
    // One block as the closed loop made it: its indices, step, targets' margin and fade, the
    // decoder's state after it, whether its values kept within 16 bits, their squared error
    // against the input, and the largest error from value fadeValues on.
    struct Block {
        std::vector<int32_t> indices, values, carry;
        uint32_t step = 0;
        double margin = 0;
        bool fade = false;
        unsigned retries = 0;
        bool fits = false;
        double error = 0;
        uint32_t maxError = 0;
    };

    // Block b from this state, at the mean step. The first block fades in when that comes closer
    // to the input than the decoder's zero state allows an abrupt start to.
    void encodeFirst(uint32_t b, double step, const std::vector<int32_t> &carry, Block &out) {
        encodeBlock(b, carry, blockStep(step, b), targetMargin(step), false, out);
        if (b == 0 && fadeValues() > 0) {
            encodeBlock(b, carry, blockStep(step, b), targetMargin(step), true, _faded);
            if (_faded.error < out.error) std::swap(out, _faded);
        }
    }

    // One notch finer: half the step, or at the finest step the targets twice as far inside the
    // range (the margin is a multiple of the average error, and full-scale pulses can meet the
    // rounding's worst case). False when there is none.
    bool finer(Block &block) const {
        if (block.step > finestStep()) {
            block.step = std::max(finestStep(), block.step / 2);
            return true;
        }
        if (block.margin >= kMaxMargin) return false;
        block.margin = std::min(kMaxMargin, 2 * block.margin + 1);
        return true;
    }

    // Analyses block b from the decoder's state, and decodes it; a block whose decoded values
    // would leave 16 bits (the decoder wraps them around) is made again a notch finer, as often
    // as needed.
    void encodeBlock(uint32_t b, const std::vector<int32_t> &carry, uint32_t step, double margin,
                     bool fade, Block &out) {
        const Layout &l = _layout;
        const uint64_t start = uint64_t{b} * l.blockValues;
        const uint32_t valid =
            static_cast<uint32_t>(std::min<uint64_t>(l.blockValues, _valueTotal - start));
        out.step = step;
        out.margin = margin;
        out.fade = fade;
        out.retries = 0;
        out.values.resize(l.blockValues);
        for (;;) {
            _state.assign(carry.begin(), carry.end());
            fillTargets(start, out.margin, fade);
            if (l.colShift > 0)
                acm_detail::analyse_block(_work.data(), _state.data(), l.colShift, l.rows,
                                          _totalRows);
            quantize(_work.data(), out.step);
            for (uint32_t i = 0; i < l.blockValues; ++i)
                out.values[i] = _indices[i] * static_cast<int32_t>(out.step);
            out.carry = carry;
            acm_transform_block(out.values.data(), out.carry.data(), l.colShift, l.rows);
            out.fits = true;
            out.error = 0;
            out.maxError = 0;
            for (uint32_t i = 0; i < valid; ++i) {
                const int32_t y = out.values[i] >> l.colShift;
                out.fits &= y >= -32768 && y <= 32767;
                const int32_t e = static_cast<int16_t>(y) - _samples[start + i];
                out.error += static_cast<double>(e) * e;
                if (start + i >= fadeValues())
                    out.maxError = std::max(out.maxError, static_cast<uint32_t>(std::abs(e)));
            }
            if (out.fits || !finer(out)) break;
            ++out.retries;
        }
        out.indices = _indices;
    }

    uint32_t fadeValues() const { return _layout.colShift ? kFadeColumns * _layout.cols : 0; }

    // The same for every block, so that the lookahead of one block is what the next one aims
    // at. The error of a value grows by sqrt(3/2) with each pass of the transform.
    double targetMargin(double step) const {
        // Without a transform the rounding itself stays within 16 bits.
        if (_layout.colShift == 0) return 0;
        // Coarse steps of deep transforms would reach past the middle of the range.
        return std::min(kMaxMargin, kMarginErrors * step * std::pow(1.5, _layout.colShift / 2.0) /
                                        std::sqrt(12.0));
    }

    // The block's targets and its lookahead's: the decoder's value for sample x is x <<
    // col_shift plus anything below, and the middle of that range survives the most error.
    void fillTargets(uint64_t start, double margin, bool fade) {
        const double scale = _layout.cols, middle = (_layout.cols - 1) / 2.0;
        const double low = -32768 + margin, high = 32767 - margin;
        const uint64_t length = fade ? fadeValues() : 0;
        for (size_t i = 0; i < _work.size(); ++i) {
            double x = std::clamp<double>(_samples[start + i], low, high);
            if (start + i < length)
                x *= 0.5 - 0.5 * std::cos(std::numbers::pi * (start + i + 0.5) / length);
            _work[i] = x * scale + middle;
        }
    }

    void analyse() {
        const Layout &l = _layout;
        _coefficients.resize(uint64_t{l.blocks} * l.blockValues);
        std::vector<double> carry(2 * l.cols - 2, 0.0);
        for (uint32_t b = 0; b < l.blocks; ++b) {
            const uint64_t start = uint64_t{b} * l.blockValues;
            fillTargets(start, 0, false);
            if (l.colShift > 0)
                acm_detail::analyse_block(_work.data(), carry.data(), l.colShift, l.rows,
                                          _totalRows);
            std::copy_n(_work.begin(), l.blockValues, _coefficients.begin() + start);
            for (uint32_t i = 0; i < l.blockValues; ++i)
                _largest = std::max(_largest, std::abs(_work[i]));
        }
    }

    // Rounds to the nearest multiple of the step. Without a transform the values are the
    // samples, so their multiples must stay within 16 bits; otherwise within the indices that
    // the widest column code holds.
    template <typename T> void quantize(const T *c, uint32_t step) {
        const double s = step, inverse = 1.0 / s;
        const bool direct = _layout.colShift == 0;
        const double low = direct ? std::ceil(-32768 / s) : -32768;
        const double high = direct ? std::floor(32767 / s) : 32767;
        for (uint32_t i = 0; i < _layout.blockValues; ++i)
            _indices[i] =
                static_cast<int32_t>(std::clamp(std::nearbyint(c[i] * inverse), low, high));
    }

    const Samples &_samples;
    uint32_t _valueTotal;
    Layout _layout;
    unsigned _totalRows;
    std::vector<double> _work, _state;
    std::vector<float> _coefficients;
    double _largest = 0; // the largest coefficient's magnitude
    std::vector<int32_t> _indices;
    PackedBlock _packed;
    Block _faded;
};

// The coarsest mean step whose stream (as the open loop counts it) is within the bit budget,
// or the finest one when none is. The bits fall by about a bit per significant value each time
// the step doubles, so the search brackets the budget by factors of four and then closes in by
// regula falsi on the step's logarithm (Illinois: the bound that stays has its excess halved).
double search_step(LossyEncoder &encoder, uint64_t budget, double start) {
    constexpr double kMaxStep = 65535;
    const double tolerance = budget / 1000.0;
    const double finest = encoder.finestStep();
    double step = std::clamp(start, finest, kMaxStep);
    // Logarithms of the steps over and within the budget, and their excess bits.
    double over = 0, under = 0, overExcess = 0, underExcess = 0;
    bool haveOver = false, haveUnder = false;
    int side = 0;
    for (int i = 0; i < 40; ++i) {
        const double excess = static_cast<double>(encoder.bits(step)) - budget;
        if (excess > 0) {
            over = std::log(step), overExcess = excess, haveOver = true;
            if (side == 1) underExcess /= 2;
            side = 1;
        } else {
            under = std::log(step), underExcess = excess, haveUnder = true;
            if (side == -1) overExcess /= 2;
            side = -1;
        }
        if (excess <= 0 && excess >= -tolerance) return step;
        if (!haveUnder) {
            if (step == kMaxStep) return step;
            step = std::min(kMaxStep, step * (haveOver ? 4 : 1.05));
        } else if (!haveOver) {
            if (step == finest) return step;
            step = std::max(finest, step / (haveUnder ? 4 : 1.05));
        } else {
            if (under - over < 1e-5) break;
            step = std::exp(over + (under - over) * overExcess / (overExcess - underExcess));
        }
    }
    return haveUnder ? std::exp(under) : step;
}

} // namespace

base::Result<ACMEncoded> acm_encode(std::span<const int16_t> interleaved, uint32_t channels,
                                    uint32_t sampleRate, const ACMEncodeOptions &options) {
    using acm::reason;
    using base::Failure;
    if (channels < 1 || channels > 2)
        return Failure(base::Text(reason("__ACM_CHANNELS__"), {std::to_string(channels)}));
    if (sampleRate < kMinRate || sampleRate > kMaxRate)
        return Failure(base::Text(reason("__ACM_RATE__"), {std::to_string(sampleRate)}));
    if (interleaved.empty()) return Failure(reason("__ACM_EMPTY_SOUND__"));
    if (interleaved.size() % channels != 0) return Failure(reason("__ACM_PARTIAL_FRAMES__"));
    if (interleaved.size() > 0xffffffffu) return Failure(reason("__SOUND_TOO_LONG_FOR_ACM__"));
    if (options.colShift < -1 || options.colShift > 15)
        return Failure(reason("__ACM_TRANSFORM_DEPTH__"));
    ACMEncoded result;
    const uint32_t valueTotal = static_cast<uint32_t>(interleaved.size());
    const Samples samples(interleaved, channels);
    const bool wavc = options.wavc || channels == 1;

    BitWriter out;
    if (options.lossless) {
        const Layout layout(0, kLosslessRows, valueTotal);
        write_headers(out, wavc, valueTotal, channels, sampleRate, layout);
        encode_lossless(samples, layout, out, result);
        result.colShift = layout.colShift;
        result.rowCount = layout.rows;
    } else {
        const unsigned colShift =
            options.colShift >= 0 ? static_cast<unsigned>(options.colShift) : kDefaultColShift;
        // An even row count for stereo without a transform, so that no frame spans two blocks.
        const Layout layout(colShift, std::clamp(kBlockValues >> colShift, kMinRows, kMaxRows),
                            valueTotal);
        write_headers(out, wavc, valueTotal, channels, sampleRate, layout);
        const double kbps = options.bitrate ? options.bitrate
                                            : kDefaultBitsPerSample * sampleRate * channels / 1000;
        const double seconds = static_cast<double>(valueTotal / channels) / sampleRate;
        const uint64_t headerBits = out.bitCount();
        const double budget = kbps * 1000 * seconds - static_cast<double>(headerBits);
        LossyEncoder encoder(samples, valueTotal, layout);
        // The closed loop spends a little more than the open loop counted (it also makes up for
        // the rounding of the blocks before): when it goes over, the search runs again from
        // there with a budget smaller by as much.
        double aim = std::max(budget, 0.0), step = 64;
        for (int pass = 0;; ++pass) {
            BitWriter trial = out;
            ACMEncoded written;
            step = search_step(encoder, static_cast<uint64_t>(aim), step);
            encoder.write(trial, step, written);
            const double spent = static_cast<double>(trial.bitCount() - headerBits);
            if (spent <= budget || pass == 1) {
                out = std::move(trial);
                result = written;
                break;
            }
            aim *= budget / spent * 0.999;
        }
        result.colShift = layout.colShift;
        result.rowCount = layout.rows;
    }
    result.bytes = out.finish();
    return result;
}
