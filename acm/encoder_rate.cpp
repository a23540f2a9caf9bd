/*
 * Sums block bit counts into stretches, then turns a bit budget into one step per stretch. All
 * add() calls come first, then start(), which totals the stretches, then one nextStep() per
 * stretch in order, since each call moves the stretch before it from _remaining to _planned.
 */
#include "acm/encoder_rate.h"

#include <algorithm>
#include <cmath>

namespace acm_detail {

void RatePlan::add(const Bits &bits) {
    if (_stretches.empty() || _blocksInLast == _stretchBlocks) {
        // Merging waits until the last stretch is full, and kMaxStretches is even, so every
        // stretch has a partner and all keep the same block count: 4096 of 32 blocks become 2048
        // of 64.
        if (_stretches.size() == kMaxStretches) merge();
        _stretches.emplace_back();
        _blocksInLast = 0;
    }
    Stretch &last = _stretches.back();
    for (size_t g = 0; g < bits.size(); ++g) last[g] += static_cast<float>(bits[g]);
    ++_blocksInLast;
}

void RatePlan::merge() {
    const size_t half = _stretches.size() / 2;
    for (size_t i = 0; i < half; ++i) {
        Stretch sum = _stretches[2 * i];
        for (size_t g = 0; g < sum.size(); ++g) sum[g] += _stretches[2 * i + 1][g];
        _stretches[i] = sum;
    }
    _stretches.resize(half);
    _stretchBlocks *= 2;
}

void RatePlan::start(double budget) {
    // A hair under, so that the last stretches' misses do not take the file past it.
    _budget = budget * 0.998;
    _next = 0;
    _planned = 0;
    _remaining.fill(0);
    for (const Stretch &s : _stretches)
        for (size_t g = 0; g < s.size(); ++g) _remaining[g] += s[g];
}

double RatePlan::at(const Bits &bits, double step) {
    const auto above = std::upper_bound(kSteps.begin(), kSteps.end(), step);
    if (above == kSteps.begin()) return bits.front();
    if (above == kSteps.end()) return bits.back();
    const size_t g = static_cast<size_t>(above - kSteps.begin()) - 1;
    // Linear in the step's logarithm: step 4.9 lies about halfway between 4 and 6, so it gets
    // about the mean of their bits.
    const double t =
        std::log(step / kSteps[g]) / std::log(static_cast<double>(kSteps[g + 1]) / kSteps[g]);
    return bits[g] + t * (bits[g + 1] - bits[g]);
}

double RatePlan::nextStep(double spent) {
    if (_next > 0) {
        Bits previous{};
        const Stretch &s = _stretches[_next - 1];
        std::copy(s.begin(), s.end(), previous.begin());
        _planned += at(previous, _lastStep);
        for (size_t g = 0; g < s.size(); ++g) _remaining[g] -= s[g];
    }
    // The stretches so far took this many times what the plan gave them.
    const double ratio = _planned > 0 && spent > 0 ? std::clamp(spent / _planned, 0.25, 4.0) : 1.0;
    // With 1000 bits planned and 1100 spent, the ratio is 1.1, so 8900 bits left buy only about
    // 8090 counted ones.
    const double wanted = std::max(_budget - spent, 0.0) / ratio;
    // The bits fall as the step grows: bisection on the step's logarithm, keeping to the budget.
    double fine = 0, coarse = std::log(double{kSteps.back()});
    if (at(_remaining, 1) <= wanted) {
        _wantedFiner |= at(_remaining, 1) < wanted;
        _lastStep = 1;
    } else if (at(_remaining, kSteps.back()) >= wanted) {
        _wantedCoarser |= at(_remaining, kSteps.back()) > wanted;
        _lastStep = kSteps.back();
    } else {
        for (int i = 0; i < 48; ++i) {
            const double middle = (fine + coarse) / 2;
            (at(_remaining, std::exp(middle)) > wanted ? fine : coarse) = middle;
        }
        // The coarse end never costs more than wanted, while the fine end does.
        _lastStep = std::exp(coarse);
    }
    ++_next;
    return _lastStep;
}

} // namespace acm_detail
