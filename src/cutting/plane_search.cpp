// The cutting-plane search: move the correctly classified legislators and
// the non-voters onto the plane, fit the plane of least perpendicular squares
// to the moved cloud, repeat, and keep the iteration with the fewest errors.
#include <cassert>
#include <string>
#include <utility>
#include <vector>

#include "cutting/cutting.hpp"
#include "cutting/plane_classify.hpp"
#include "store/arrays.hpp"

namespace kestal {

namespace {

// The moved points of one iteration into w (n x D, column-major), centred on
// their column means. A correctly classified voter or a non-voter goes along
// the normal onto the plane; a misclassified voter, or a legislator exactly
// on the plane, keeps its coordinates. Dims is D when it is known at compile
// time (0: read D), so that the column sums stay in registers.
template <int Dims>
void move_and_centre_dims(int n, int D, const Mat1<real>& x, const real* znorm, const real* y,
                          const int* vcode, const PlaneFit& f, real* w) {
  const int dims = Dims > 0 ? Dims : D;
  const ext c = static_cast<ext>(f.cut);
  // Column sums of the moved points, each in legislator order, formed as
  // the points are.
  ext sums[Dims > 0 ? Dims : kMaxPlaneDims] = {};
  for (int i = 1; i <= n; ++i) {
    const real yi = y[i - 1];
    const int code = vcode[i - 1];
    const bool voted = code == 1 || code == 6;
    bool move = false;
    if (yi < f.cut) {
      move = !voted || code == f.below_code;
    } else if (yi > f.cut) {
      move = !voted || code == f.above_code;
    }
    const ext dist = c - static_cast<ext>(yi);
    for (int d = 1; d <= dims; ++d) {
      real& wid = w[to_size(d - 1) * to_size(n) + to_size(i - 1)];
      wid = move ? sgl(static_cast<ext>(x(i, d)) + dist * static_cast<ext>(znorm[d - 1])) : x(i, d);
      sums[d - 1] += static_cast<ext>(wid);
    }
  }
  for (int d = 1; d <= dims; ++d) {
    real* col = w + to_size(d - 1) * to_size(n);
    const ext mean = sums[d - 1] / static_cast<ext>(n);
    for (int i = 0; i < n; ++i) col[i] = sgl(static_cast<ext>(col[i]) - mean);
  }
}

void move_and_centre(int n, int D, const Mat1<real>& x, const real* znorm, const real* y, const int* vcode,
                     const PlaneFit& f, real* w) {
  if (D == 2) {
    move_and_centre_dims<2>(n, D, x, znorm, y, vcode, f, w);
  } else {
    move_and_centre_dims<0>(n, D, x, znorm, y, vcode, f, w);
  }
}

}  // namespace

int fewest_errors_iteration(const int* errors, int count) {
  assert(count >= 1 && count <= kMaxPlaneIterations);
  real keys[kMaxPlaneIterations];
  int iter[kMaxPlaneIterations];
  for (int s = 0; s < count; ++s) {
    keys[s] = static_cast<real>(errors[s]);
    iter[s] = s + 1;
  }
  rsort(keys, count, iter);
  int k = count + 1;
  for (int p = 2; p <= count; ++p) {
    if (keys[p - 1] > keys[0]) {
      k = p;
      break;
    }
  }
  return iter[k - 2];
}

PlaneSearch search_cutting_plane(int n, int D, const Mat1<real>& x, real* znorm, int maxit, real* y,
                                 const int* vcode, CutScratch& scratch) {
  const PlaneFit start = classify_plane(n, D, x, znorm, vcode, y, scratch);
  return search_cutting_plane_from(n, D, x, znorm, maxit, y, vcode, start, scratch);
}

PlaneSearch search_cutting_plane_from(int n, int D, const Mat1<real>& x, real* znorm, int maxit, real* y,
                                      const int* vcode, const PlaneFit& start, CutScratch& scratch) {
  assert(D >= 1 && D <= kMaxPlaneDims);
  assert(maxit >= 1 && maxit <= kMaxPlaneIterations);
  CutScratch::Search& sw = scratch.search;
  sw.reserve(n, D);

  // Iteration records: the normal each iteration started from, its errors,
  // cutting point and polarity.
  real znorms[kMaxPlaneIterations][kMaxPlaneDims];
  int errors[kMaxPlaneIterations];
  real cuts[kMaxPlaneIterations];
  int below[kMaxPlaneIterations];
  int above[kMaxPlaneIterations];
  int votes = 0;
  std::vector<std::string> warnings;

  for (int s = 0; s < maxit; ++s) {
    for (int d = 0; d < D; ++d) znorms[s][d] = znorm[d];
    const PlaneFit f = s == 0 ? start : classify_plane(n, D, x, znorm, vcode, y, scratch);
    errors[s] = f.errors();
    cuts[s] = f.cut;
    below[s] = f.below_code;
    above[s] = f.above_code;
    votes = f.votes();
    if (errors[s] == 0) return PlaneSearch{f.cut, f.below_code, f.above_code, 0, votes, std::move(warnings)};

    real* w = sw.w.data();
    move_and_centre(n, D, x, znorm, y, vcode, f, w);

    // New normal: the right singular vector of the smallest singular value,
    // row D of V', with the sign the decomposition gives. A decomposition
    // that did not converge is reported to the caller; its vector is used as
    // is.
    DecompositionStatus status = svd_right(n, D, w, sw.vt, scratch.lapack);
    if (!status.ok()) warnings.push_back(std::move(status.message));
    for (int d = 1; d <= D; ++d) {
      znorm[d - 1] = sw.vt[to_size(d - 1) * to_size(D) + to_size(D - 1)];
    }
  }

  // No iteration without errors: restore the chosen one.
  const int chosen = fewest_errors_iteration(errors, maxit);
  const int s = chosen - 1;
  for (int d = 0; d < D; ++d) znorm[d] = znorms[s][d];
  project(n, D, x, znorm, y);
  return PlaneSearch{cuts[s], below[s], above[s], errors[s], votes, std::move(warnings)};
}

}  // namespace kestal
