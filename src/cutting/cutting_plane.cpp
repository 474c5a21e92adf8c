// Cutting plane of one roll call: classify along the start direction, and
// search for a better normal vector when votes are misclassified.
#include <cassert>
#include <utility>
#include <vector>

#include "cutting/cutting.hpp"
#include "cutting/plane_classify.hpp"
#include "store/arrays.hpp"

namespace kestal {

namespace {

// Mean projection of the legislators voting `code`, summed in legislator
// order in double and divided by their number.
real mean_projection(int n, const real* y, const int* vcode, int code) {
  ext sum = 0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (vcode[i] != code) continue;
    sum += static_cast<ext>(y[i]);
    ++count;
  }
  assert(count > 0);
  return sgl(sum / static_cast<ext>(count));
}

}  // namespace

CutPlane cutting_plane(int n, int D, const Mat1<real>& x, const real* start, const int* vcode,
                       CutScratch& scratch) {
  assert(n >= 1 && D >= 1 && D <= kMaxPlaneDims);
  // Projections in legislator order.
  std::vector<real>& projections = scratch.projections;
  if (projections.size() < to_size(n)) projections.resize(to_size(n));
  real* y = projections.data();

  CutPlane p;
  for (int d = 0; d < D; ++d) at0(p.normal, d) = start[d];
  const PlaneFit f = classify_plane(n, D, x, p.normal.data(), vcode, y, scratch);
  p.cut = f.cut;
  p.below_code = f.below_code;
  p.above_code = f.above_code;
  if (f.errors() > 0) {
    PlaneSearch s =
        search_cutting_plane_from(n, D, x, p.normal.data(), kMaxPlaneIterations, y, vcode, f, scratch);
    p.cut = s.cut;
    p.below_code = s.below_code;
    p.above_code = s.above_code;
    p.nerr = s.nerr;
    p.nvot = s.nvot;
    p.warnings = std::move(s.warnings);
  } else {
    p.nerr = 0;
    p.nvot = f.votes();
  }
  p.yea_mean = mean_projection(n, y, vcode, 1);
  p.nay_mean = mean_projection(n, y, vcode, 6);
  return p;
}

}  // namespace kestal
