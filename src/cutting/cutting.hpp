// The one sorting routine, the best cutting point on a line, and the cutting
// plane search for two-dimensional start values.
//
// Arrays are passed as pointers to their element 1 (item k at p[k - 1]).
// Vote codes: 1 yea, 6 nay; 0 (jan11pt) or 9 (jan1pt) not voting.
#pragma once

#include "store/arrays.hpp"
#include "store/precision.hpp"

namespace kestal {

// Sorts keys[1..n] ascending, applying the same moves to companion[1..n].
// Callers depend on where equal keys end up: no other sort may stand in.
void rsort(real* keys, int n, int* companion);

// Trials a line search may sort with sort_keep_last.
inline constexpr int kMaxSortedTrials = 32;

// "Sort the trials, keep the last": sorts keys[1..n] (n <= kMaxSortedTrials)
// ascending by rsort with the trial numbers 1..n and returns the trial number
// the sort leaves in place n; keys are left sorted, keys[n] the best key.
int sort_keep_last(real* keys, int n);

// Best cut for one polarity (below code, above code) on ascending positions.
void jan11pt(int n, const real* positions, const int* codes, int below_code, int above_code, real& cut,
             int& correct_above, int& wrong_above, int& correct_below, int& wrong_below);

// Best cut over both polarities; keeps (1, 6) unless (6, 1) has a strictly
// smaller error rate.
void jan1pt(int n, const real* projections, const int* codes, real& cut, int& below_code, int& above_code,
            int& correct_above, int& wrong_above, int& correct_below, int& wrong_below);

// Cutting plane of one roll call. x: n x D coordinates (x(k, d), rows are the
// congress's legislators); znorm[0..D-1]: in the start direction, out the
// chosen normal; cutrec[0..2]: cut point, mean projection of yea voters, of
// nay voters; kpol[0..1]: below code, above code; vcode[0..n-1]: 1, 6 or 0.
void cutplane(int n, int D, const Mat1<real>& x, real* znorm, real* cutrec, int* kpol, int& nerrcp,
              int& nvotcp, const int* vcode);

// Cutting-plane iterations for one roll call, called by cutplane when the
// start direction misclassifies votes. Arguments as for cutplane, plus the
// iteration limit maxit (at most 25) and y[0..n-1], the projections in
// legislator order. Replaces znorm, cutrec[0], kpol and y with those of the
// chosen iteration; nerr: its misclassified votes, nvot: yea and nay votes.
void search(int n, int D, const Mat1<real>& x, real* znorm, int maxit, real* cutrec, int* kpol, real* y,
            int& nerr, int& nvot, const int* vcode);

// The iteration search() keeps, given errors[0..count-1] of iterations
// 1..count: the error counts are sorted as single-precision keys by rsort
// with the iteration numbers, and the last of the leading run of the fewest
// errors in that order is chosen. Returns its iteration number.
int fewest_errors_iteration(const int* errors, int count);

// Right singular vectors of the n x D matrix W (column-major, leading
// dimension n; overwritten). vt receives the D x D matrix V' (row r = right
// singular vector of the r-th singular value, descending). Returns LAPACK's
// info (a positive value: no convergence; a warning is written).
int svd_right(int n, int D, real* W, real* vt);

}  // namespace kestal
