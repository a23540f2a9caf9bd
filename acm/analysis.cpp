#include "acm/analysis.h"

#include <cmath>
#include <vector>

namespace acm_detail {
namespace {

const double kSqrt2 = std::sqrt(2.0);
const double kGrow = 3 + 2 * kSqrt2;  // magnitude of the unstable eigenvalue
const double kDecay = 3 - 2 * kSqrt2; // magnitude of the stable one
const double kNorm = std::sqrt(4 + 2 * kSqrt2);
// Unit eigenvectors of T: e_u = (1, 1 + sqrt 2) / n for -kGrow, e_s = (1 + sqrt 2, -1) / n.
const double kU0 = 1 / kNorm, kU1 = (1 + kSqrt2) / kNorm;
const double kS0 = (1 + kSqrt2) / kNorm, kS1 = -1 / kNorm;

// One pass over the L columns of the L-wide view, R = 2 * pairs rows; `inBlock` pairs belong to
// the block. seg is the pass's carry segment (two entries per column).
void analyse_pass(double *v, double *seg, unsigned L, unsigned pairs, unsigned inBlock,
                  std::vector<double> &state) {
    state.assign(L, 0.0);
    // Forwards: the stable component s into the row of a, and the unstable one's input into b.
    for (unsigned i = 0; i < L; ++i) state[i] = kS0 * seg[2 * i] + kS1 * seg[2 * i + 1];
    for (unsigned t = 0; t < pairs; ++t) {
        double *ra = v + 2 * t * L;
        double *rb = ra + L;
        for (unsigned i = 0; i < L; ++i) {
            const double g0 = ra[i], g1 = 2 * ra[i] - rb[i];
            const double s = kS0 * g0 + kS1 * g1 - kDecay * state[i];
            state[i] = s;
            ra[i] = s;
            rb[i] = kU0 * g0 + kU1 * g1;
        }
    }
    // Backwards: the unstable component from its steady value at the far end.
    const double *last = v + 2 * (pairs - 1) * L + L;
    for (unsigned i = 0; i < L; ++i) state[i] = last[i] / (1 + kGrow);
    for (unsigned t = pairs; t-- > 0;) {
        double *ra = v + 2 * t * L;
        double *rb = ra + L;
        for (unsigned i = 0; i < L; ++i) {
            const double s = ra[i], gu = rb[i], u = state[i];
            ra[i] = kU0 * u + kS0 * s;
            rb[i] = kU1 * u + kS1 * s;
            state[i] = (gu - u) / kGrow;
        }
        if (t + 1 == inBlock)
            for (unsigned i = 0; i < L; ++i) {
                seg[2 * i] = ra[i];
                seg[2 * i + 1] = rb[i];
            }
    }
}

} // namespace

void analyse_block(double *values, double *carry, unsigned colShift, unsigned rows,
                   unsigned totalRows) {
    const unsigned cols = 1u << colShift;
    std::vector<double> state;
    // The decoder's passes in reverse: from one column of single values to cols / 2 columns.
    for (unsigned L = 1; L < cols; L *= 2) {
        const unsigned pairs = totalRows * (cols / (2 * L));
        if (2 * L == cols) {
            // The decoder adds 1 to the first column after its first pass.
            for (unsigned k = 0; k < 2 * pairs; ++k) values[k * L] -= 1;
        }
        analyse_pass(values, carry + 2 * cols - 4 * L, L, pairs, rows * (cols / (2 * L)), state);
    }
}

} // namespace acm_detail
