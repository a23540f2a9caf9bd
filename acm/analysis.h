#pragma once

// The forward transform: the inverse of the decoder's block transform, on real numbers.
//
// Each pass of the decoder's transform is a two-band synthesis filter run down a column:
// (x[2t], x[2t+1]) = M0 (a[t], b[t]) + M1 (a[t-1], b[t-1]), with M0 = [1 0; 2 -1] and
// M1 = [1 2; 0 -1]. Solving for (a, b) gives c[t] = M0 x[t] + T c[t-1] with T = -[1 2; 2 5],
// whose eigenvalues are -(3 - 2 sqrt 2) and -(3 + 2 sqrt 2). Along the first eigenvector the
// recursion runs forwards from the decoder's carry and decays; along the second it would grow
// sixfold per pair, so it runs backwards from a few rows past the block, where it decays too.
// Since the decoder's carry is the real one, the coefficients continue the decoded stream, and
// the only part that cannot follow is that second component at the first pair after a carry
// that differs from the ideal one. At the start of the stream, where the carry is zero, that
// is what keeps a loud start from being followed; a least-squares solve of the whole first
// block does no better (measured: within 0.1 dB on music, noise and square waves).

namespace acm_detail {

// Rows past a block that its analysis reads; the backward component's error at the block's end
// is (3 + 2 sqrt 2)^-8, about 1e-6 of the signal.
constexpr unsigned kLookaheadRows = 8;

// values: totalRows rows of col_count targets for the decoder's values before its final shift
// (row-major, the block's rows then the lookahead), replaced by the coefficients that the
// decoder's transform turns back into them. carry: the decoder's transform state before the
// block (its layout, 2 * col_count - 2 entries), replaced by the state after `rows` rows.
// colShift is at least 1.
void analyse_block(double *values, double *carry, unsigned colShift, unsigned rows,
                   unsigned totalRows);

} // namespace acm_detail
