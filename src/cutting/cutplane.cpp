// Cutting plane of one roll call: classify along the start direction, and
// search for a better normal vector when votes are misclassified.
#include <cassert>
#include <vector>

#include "cutting/cutting.hpp"
#include "cutting/plane_classify.hpp"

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

void cutplane(int n, int D, const Mat1<real>& x, real* znorm, real* cutrec, int* kpol, int& nerrcp,
              int& nvotcp, const int* vcode) {
  assert(n >= 1 && D >= 1 && D <= kMaxPlaneDims);
  // Projections in legislator order, one array per thread kept between calls.
  thread_local std::vector<real> projections;
  if (projections.size() < static_cast<std::size_t>(n)) projections.resize(static_cast<std::size_t>(n));
  real* y = projections.data();

  const PlaneFit f = classify_plane(n, D, x, znorm, vcode, y);
  cutrec[0] = f.cut;
  kpol[0] = f.below_code;
  kpol[1] = f.above_code;
  if (f.errors() > 0) {
    search(n, D, x, znorm, kMaxPlaneIterations, cutrec, kpol, y, nerrcp, nvotcp, vcode);
  } else {
    nerrcp = 0;
    nvotcp = f.votes();
  }
  cutrec[1] = mean_projection(n, y, vcode, 1);
  cutrec[2] = mean_projection(n, y, vcode, 6);
}

}  // namespace kestal
