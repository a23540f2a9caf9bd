#pragma once

// The lossy encoder's rate control. The first read of the sound counts, for each stretch of
// blocks, the bits it takes at a ladder of steps (as the open loop counts them,
// acm/encoder_blocks.h); the second read asks, before each stretch, for the one mean step that
// spends what is left of the budget over what is left of the sound. The stream takes a little more
// than the open loop counts (the closed loop also makes up for the rounding of the blocks before),
// so the bits the stretches written so far took, against what the plan gave them, scale the rest.
//
// A stretch holds stretchBlocks() blocks; when the plan would hold more than kMaxStretches, two
// neighbours become one, so the plan's size stays the same however long the sound is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace acm_detail {

class RatePlan {
public:
    // Half an octave apart, from the finest step to the coarsest.
    static constexpr std::array<uint32_t, 32> kSteps = {
        1,    2,    3,    4,    6,     8,     11,    16,    23,    32,   45,
        64,   91,   128,  181,  256,   362,   512,   724,   1024,  1448, 2048,
        2896, 4096, 5793, 8192, 11585, 16384, 23170, 32768, 46341, 65535};
    static constexpr size_t kMaxStretches = 4096;
    using Bits = std::array<double, kSteps.size()>;

    // The next block's bits at each step of the ladder.
    void add(const Bits &bits);

    // The second read begins: the blocks are to spend budget bits in all.
    void start(double budget);
    // The mean step for the next stretch, its blocks' bits so far being spent.
    double nextStep(double spent);
    uint32_t stretchBlocks() const { return _stretchBlocks; }

    // Whether a stretch wanted to spend more bits than the finest step does, or fewer than the
    // coarsest one.
    bool wantedFiner() const { return _wantedFiner; }
    bool wantedCoarser() const { return _wantedCoarser; }

private:
    using Stretch = std::array<float, kSteps.size()>;

    // The bits of these counts at a step between the ladder's.
    static double at(const Bits &bits, double step);
    void merge();

    std::vector<Stretch> _stretches;
    uint32_t _stretchBlocks = 32;
    uint32_t _blocksInLast = 0;

    double _budget = 0;
    size_t _next = 0;    // the stretch nextStep() gives a step for
    Bits _remaining{};   // the stretches from _next on
    double _planned = 0; // what the plan gave the stretches before _next at their steps
    double _lastStep = 0;
    bool _wantedFiner = false, _wantedCoarser = false;
};

} // namespace acm_detail
