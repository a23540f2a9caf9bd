#include "acm/encoder_blocks.h"

#include "acm/analysis.h"
#include "acm/transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace acm_detail {
namespace {

// The widest margin, which aims every target at zero (-1 or 0).
constexpr double kMaxMargin = 32767;

// The block's targets and its lookahead's: the decoder's value for sample x is x << col_shift
// plus anything below, and the middle of that range survives the most error. Targets stay margin
// off full scale (where the decoder would wrap a value around); the first block may fade in over
// fadeValues (from a zero carry the decoder cannot start loud, see acm/analysis.h, and an abrupt
// start would come out as a few values of the wrong size).
void fill_targets(const SampleWindow &samples, uint64_t start, double margin, bool fade,
                  const Layout &layout, std::vector<double> &work) {
    const double scale = layout.cols, middle = (layout.cols - 1) / 2.0;
    const double low = -32768 + margin, high = 32767 - margin;
    const uint64_t length = fade ? layout.fadeValues() : 0;
    for (size_t i = 0; i < work.size(); ++i) {
        double x = std::clamp<double>(samples[start + i], low, high);
        if (start + i < length)
            x *= 0.5 - 0.5 * std::cos(std::numbers::pi * (start + i + 0.5) / length);
        work[i] = x * scale + middle;
    }
}

// The finest step whose indices hold the block's coefficients in 16 bits. Without a transform
// the values are the samples, whose multiples of any step are held.
uint32_t finest_step(const std::vector<double> &coefficients, const Layout &layout) {
    if (layout.colShift == 0) return 1;
    double largest = 0;
    for (uint32_t i = 0; i < layout.blockValues; ++i)
        largest = std::max(largest, std::abs(coefficients[i]));
    return static_cast<uint32_t>(std::clamp(std::ceil(largest / 32767), 1.0, 65535.0));
}

// The nearest whole number, halves to the even one, for magnitudes below 2^51: adding 1.5 * 2^52
// leaves no bits below the units (in the default rounding mode). std::nearbyint is a library call
// here, and the open loop rounds 32 times per coefficient.
double nearest(double x) {
    constexpr double kShift = 0x1.8p52;
    return (x + kShift) - kShift;
}

// The index of a coefficient at a step: the nearest multiple. Without a transform the values are
// the samples, so their multiples must stay within 16 bits; otherwise within the indices that the
// widest column code holds.
class IndexRange {
public:
    IndexRange(uint32_t step, const Layout &layout)
        : _inverse(1.0 / step), _low(layout.colShift ? -32768 : std::ceil(-32768.0 / step)),
          _high(layout.colShift ? 32767 : std::floor(32767.0 / step)) {}
    int32_t operator()(double c) const {
        return static_cast<int32_t>(std::clamp(nearest(c * _inverse), _low, _high));
    }

private:
    double _inverse, _low, _high;
};

void quantize(const std::vector<double> &c, uint32_t step, const Layout &layout,
              std::vector<int32_t> &indices) {
    const IndexRange range(step, layout);
    for (uint32_t i = 0; i < layout.blockValues; ++i) indices[i] = range(c[i]);
}

} // namespace

void pack_block(const int32_t *indices, const Layout &layout, PackedBlock &out) {
    choose_packings(indices, layout.cols, layout.rows, out.packing);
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
        write_column(out, code, {indices + j, layout.cols, layout.rows});
        ++codes[code];
    }
}

uint32_t block_step(double mean, uint32_t block) {
    const double step = std::floor(mean * (block + 1.0)) - std::floor(mean * block);
    return static_cast<uint32_t>(std::clamp(step, 1.0, 65535.0));
}

OpenLoop::OpenLoop(const Layout &layout)
    : _layout(layout), _totalRows(layout.rows + kLookaheadRows),
      _work(uint64_t{_totalRows} * layout.cols), _carry(2 * layout.cols - 2, 0.0),
      _low(layout.cols), _high(layout.cols), _column(layout.rows) {}

void OpenLoop::count(const SampleWindow &samples, uint64_t start, RatePlan::Bits &bits) {
    const Layout &l = _layout;
    fill_targets(samples, start, 0, false, l, _work);
    if (l.colShift > 0) analyse_block(_work.data(), _carry.data(), l.colShift, l.rows, _totalRows);
    const uint32_t finest = finest_step(_work, l);
    // Rounding keeps the order, so a column's smallest and largest coefficients give its index
    // range at every step; only the columns whose indices are all small need their rows.
    for (unsigned j = 0; j < l.cols; ++j) {
        _low[j] = _high[j] = _work[j];
        for (unsigned r = 1; r < l.rows; ++r) {
            _low[j] = std::min(_low[j], _work[r * l.cols + j]);
            _high[j] = std::max(_high[j], _work[r * l.cols + j]);
        }
    }
    const auto bitsAt = [&](uint32_t step) {
        const IndexRange range(step, l);
        uint64_t total = kBlockHeaderBits + kColumnCodeBits * l.cols;
        for (unsigned j = 0; j < l.cols; ++j) {
            const int32_t low = range(_low[j]), high = range(_high[j]);
            if (low == 0 && high == 0) continue;
            if (std::max(-low, high) > kWidestSmall) {
                total += linear_width(low, high) * l.rows;
                continue;
            }
            for (unsigned r = 0; r < l.rows; ++r) _column[r] = range(_work[r * l.cols + j]);
            total += cheapest_packing(_column.data(), l.rows).bits;
        }
        return static_cast<double>(total);
    };
    // Steps finer than the block's finest are its finest; once every index is zero, coarser
    // steps change nothing.
    const double atFinest = bitsAt(finest);
    const double zero = kBlockHeaderBits + kColumnCodeBits * l.cols;
    for (size_t g = 0; g < bits.size(); ++g) {
        const uint32_t step = RatePlan::kSteps[g];
        bits[g] = step <= finest ? atFinest : g > 0 && bits[g - 1] == zero ? zero : bitsAt(step);
    }
}

ClosedLoop::ClosedLoop(const Layout &layout, uint64_t valueTotal)
    : _layout(layout), _valueTotal(valueTotal), _totalRows(layout.rows + kLookaheadRows),
      _work(uint64_t{_totalRows} * layout.cols), _indices(layout.blockValues) {}

void ClosedLoop::add(const SampleWindow &samples, uint32_t b, double step, BitWriter &out,
                     ACMEncoded &result) {
    const std::vector<int32_t> zero(2 * _layout.cols - 2, 0);
    const uint32_t s = block_step(step, b);
    encodeFirst(samples, b, s, _holding ? _held.carry : zero, _next);
    for (unsigned notch = 0;
         _holding && !_next.fits && notch < kMaxNotches && finerForTheNext(_held); ++notch) {
        ++_retries;
        encodeBlock(samples, b - 1, _heldCarry, _held.step, _held.margin, _held.fade, _held);
        ++_retries;
        encodeFirst(samples, b, s, _held.carry, _next);
    }
    // The next block was made from the held one as it is written, which may have been made again.
    _heldCarry = _holding ? _held.carry : zero;
    if (_holding) emit(_held, out, result);
    std::swap(_held, _next);
    _holding = true;
}

uint64_t ClosedLoop::heldBits() {
    if (!_holding) return 0;
    pack_block(_held.indices.data(), _layout, _packed);
    return _packed.bits;
}

void ClosedLoop::finish(BitWriter &out, ACMEncoded &result) {
    if (_holding) emit(_held, out, result);
    _holding = false;
}

void ClosedLoop::emit(const Block &block, BitWriter &out, ACMEncoded &result) {
    result.retries += std::exchange(_retries, 0);
    result.maxError = std::max(result.maxError, block.maxError);
    pack_block(block.indices.data(), _layout, _packed);
    write_block(out, block.indices.data(), block.step, _layout, _packed, result.columnCodes);
}

// Past fadeValues the error is the stream's own; before, the values come only as close as the
// decoder's zero state lets them. So the first block fades in when that comes closer past there,
// and otherwise when it comes closer in all.
void ClosedLoop::encodeFirst(const SampleWindow &samples, uint32_t b, uint32_t step,
                             const std::vector<int32_t> &carry, Block &out) {
    encodeBlock(samples, b, carry, step, 0, false, out);
    if (b > 0 || _layout.fadeValues() == 0) return;
    encodeBlock(samples, b, carry, step, 0, true, _faded);
    const auto closer = [](const Block &x, const Block &y) {
        if (x.fits != y.fits) return x.fits;
        const double tolerance = 0.01 * std::max(x.errorPast, y.errorPast);
        if (std::abs(x.errorPast - y.errorPast) > tolerance) return x.errorPast < y.errorPast;
        return x.error < y.error;
    };
    if (closer(_faded, out)) std::swap(out, _faded);
}

// One notch finer for a block whose values left 16 bits: its targets further inside the range,
// by what they went past (for the first kExactNotches; past those at least twice as far as
// before, since each pull-in can undo less than the last), or once they are all at zero, half the
// step. False when there is none.
bool ClosedLoop::finer(Block &block) {
    if (block.margin < kMaxMargin) {
        const double least = ++block.notches > kExactNotches ? block.margin : 0;
        block.margin = std::min(
            kMaxMargin, block.margin + std::max(static_cast<double>(block.overshoot) + 1, least));
        return true;
    }
    if (block.step <= block.finest) return false;
    block.step = std::max(block.finest, block.step / 2);
    return true;
}

// A held block made finer so that the next one can follow it: its step first, since its targets
// pulled in would quieten it, then its targets twice as far inside the range as before (its own
// values kept within 16 bits, so there is no overshoot to go by). False when there is none.
bool ClosedLoop::finerForTheNext(Block &block) {
    if (block.step > block.finest) {
        block.step = std::max(block.finest, block.step / 2);
        return true;
    }
    if (block.margin >= kMaxMargin) return false;
    block.margin = std::min(kMaxMargin, 2 * block.margin + 1);
    return true;
}

// Analyses block b from the decoder's state, and decodes it; a block whose decoded values would
// leave 16 bits (the decoder wraps them around) is made again a notch finer while there is one
// (kMaxNotches at most).
void ClosedLoop::encodeBlock(const SampleWindow &samples, uint32_t b,
                             const std::vector<int32_t> &carry, uint32_t step, double margin,
                             bool fade, Block &out) {
    const Layout &l = _layout;
    const uint64_t start = uint64_t{b} * l.blockValues;
    const uint32_t valid =
        static_cast<uint32_t>(std::min<uint64_t>(l.blockValues, _valueTotal - start));
    const uint64_t fadeValues = l.fadeValues();
    out.step = step;
    out.margin = margin;
    out.fade = fade;
    out.notches = 0;
    out.values.resize(l.blockValues);
    for (;;) {
        _state.assign(carry.begin(), carry.end());
        fill_targets(samples, start, out.margin, fade, l, _work);
        if (l.colShift > 0)
            analyse_block(_work.data(), _state.data(), l.colShift, l.rows, _totalRows);
        out.finest = finest_step(_work, l);
        out.step = std::max(out.step, out.finest);
        quantize(_work, out.step, l, _indices);
        for (uint32_t i = 0; i < l.blockValues; ++i)
            out.values[i] = _indices[i] * static_cast<int32_t>(out.step);
        out.carry = carry;
        acm_transform_block(out.values.data(), out.carry.data(), l.colShift, l.rows);
        out.overshoot = 0;
        out.error = out.errorPast = 0;
        out.maxError = 0;
        for (uint32_t i = 0; i < valid; ++i) {
            const int32_t y = out.values[i] >> l.colShift;
            out.overshoot = std::max({out.overshoot, y - 32767, -32768 - y});
            const int32_t e = static_cast<int16_t>(y) - samples[start + i];
            const double squared = static_cast<double>(e) * e;
            out.error += squared;
            if (start + i >= fadeValues) {
                out.errorPast += squared;
                out.maxError = std::max(out.maxError, static_cast<uint32_t>(std::abs(e)));
            }
        }
        out.fits = out.overshoot <= 0;
        if (out.fits || !finer(out)) break;
        ++_retries;
    }
    out.indices = _indices;
}

} // namespace acm_detail
