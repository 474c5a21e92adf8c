// The projection and classification step shared by cutting_plane and
// search_cutting_plane.
#pragma once

#include "cutting/cut_scratch.hpp"
#include "cutting/cutting.hpp"
#include "store/arrays.hpp"
#include "store/precision.hpp"

namespace kestal {

// y[i-1] = z(1) x(i,1) + ... + z(D) x(i,D), summed in double in ascending
// dimension and stored in single precision.
void project(int n, int D, const Mat1<real>& x, const real* z, real* y);

// The classification of one normal vector.
struct PlaneFit {
  real cut = 0;
  int below_code = 1, above_code = 6;
  int correct_above = 0, wrong_above = 0, correct_below = 0, wrong_below = 0;
  int errors() const { return wrong_above + wrong_below; }
  int votes() const { return correct_above + wrong_above + correct_below + wrong_below; }
};

// Projects onto z (into y, legislator order), sorts the projections with the
// codes in the same order (0 as 9) as rsort with the legislator numbers
// places them (sort_projections) and classifies them with best_cut_1d.
PlaneFit classify_plane(int n, int D, const Mat1<real>& x, const real* z, const int* vcode, real* y,
                        CutScratch& scratch);

// search_cutting_plane when the start normal znorm has been classified
// already: y holds its projections and `start` is classify_plane's fit of
// it, which the first iteration takes instead of classifying it again.
PlaneSearch search_cutting_plane_from(int n, int D, const Mat1<real>& x, real* znorm, int maxit, real* y,
                                      const int* vcode, const PlaneFit& start, CutScratch& scratch);

}  // namespace kestal
