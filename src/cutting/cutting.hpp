// The one sorting routine, the best cutting point on a line, and the cutting
// plane search for two-dimensional start values. Short names of the model's
// description: best_cut_for_polarity is jan11pt, best_cut_1d is jan1pt,
// cutting_plane is cutplane, search_cutting_plane is search.
//
// Arrays are passed as pointers to their element 1 (item k at p[k - 1]).
// Vote codes: 1 yea, 6 nay; 0 (best_cut_for_polarity) or 9 (best_cut_1d) not voting. Every
// routine that needs working storage takes the caller's CutScratch (one per
// thread).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "cutting/best_cut.hpp"
#include "cutting/cut_scratch.hpp"
#include "store/arrays.hpp"
#include "store/precision.hpp"

namespace kestal {

// Sorts keys[1..n] ascending, applying the same moves to companion[1..n].
// Callers depend on where equal keys end up: another sort stands in only
// where that placement cannot show (sort_projections).
void rsort(real* keys, int n, int* companion);

// Trials a line search may sort with sort_keep_last.
inline constexpr int kMaxSortedTrials = 32;

// "Sort the trials, keep the last": sorts keys[1..n] (n <= kMaxSortedTrials)
// ascending by rsort with the trial numbers 1..n and returns the trial number
// the sort leaves in place n; keys are left sorted, keys[n] the best key.
int sort_keep_last(real* keys, int n);

// Best cut for one polarity (below code, above code) on ascending positions.
CutResult best_cut_for_polarity(int n, const real* positions, const int* codes, int below_code,
                                int above_code, CutScratch& scratch);

// The best cut over both polarities and the polarity it has.
struct PolarCut {
  CutResult cut;
  int below_code = 1, above_code = 6;
};

// Best cut over both polarities; keeps (1, 6) unless (6, 1) has a strictly
// smaller error rate.
PolarCut best_cut_1d(int n, const real* projections, const int* codes, CutScratch& scratch);

// The cutting plane of one roll call.
struct CutPlane {
  std::array<real, kMaxPlaneDims> normal{};  // normal[0..D-1]: the chosen normal
  real cut = 0;                              // cutting point along it
  real yea_mean = 0, nay_mean = 0;           // mean projection of the yea and of the nay voters
  int below_code = 1, above_code = 6;        // polarity
  int nerr = 0;                              // votes misclassified
  int nvot = 0;                              // yea and nay votes
  std::vector<std::string> warnings;         // decompositions that did not converge, in order
};

// Cutting plane of one roll call. x: n x D coordinates (x(k, d), rows are the
// congress's legislators); start[0..D-1]: the start direction;
// vcode[0..n-1]: 1, 6 or 0.
CutPlane cutting_plane(int n, int D, const Mat1<real>& x, const real* start, const int* vcode,
                       CutScratch& scratch);

// What the plane search settles besides the normal.
struct PlaneSearch {
  real cut = 0;
  int below_code = 1, above_code = 6;
  int nerr = 0;                       // misclassified votes of the chosen iteration
  int nvot = 0;                       // yea and nay votes
  std::vector<std::string> warnings;  // decompositions that did not converge, in order
};

// Cutting-plane iterations for one roll call, called by cutting_plane when the
// start direction misclassifies votes. x and vcode as for cutting_plane; znorm in
// the start direction; the iteration limit maxit (at most 25); y[0..n-1], the
// projections in legislator order. Replaces znorm and y with those of the
// chosen iteration and returns its cut, polarity and counts.
PlaneSearch search_cutting_plane(int n, int D, const Mat1<real>& x, real* znorm, int maxit, real* y,
                                 const int* vcode, CutScratch& scratch);

// The iteration search_cutting_plane() keeps, given errors[0..count-1] of iterations
// 1..count: the error counts are sorted as single-precision keys by rsort
// with the iteration numbers, and the last of the leading run of the fewest
// errors in that order is chosen. Returns its iteration number.
int fewest_errors_iteration(const int* errors, int count);

// Right singular vectors of the n x D matrix W (column-major, leading
// dimension n; overwritten). vt receives the D x D matrix V' (row r = right
// singular vector of the r-th singular value, descending). Returns LAPACK's
// info (a positive value: no convergence) and the warning that says so.
DecompositionStatus svd_right(int n, int D, real* W, real* vt, LapackWork& work);

}  // namespace kestal
