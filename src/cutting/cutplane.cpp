// Cutting plane of one roll call: classify along the start direction, and
// search for a better normal vector when votes are misclassified.
#include <cassert>
#include <vector>

#include "cutting/cutting.hpp"
#include "cutting/plane_classify.hpp"

namespace kestal {

namespace {

// Sorting arrays of classify_plane, one per thread, grown on demand and kept
// between calls; every call fills what it reads.
struct PlaneWork {
  std::vector<real> ysort;
  std::vector<int> isort, vsort;
  void reserve(int n) {
    const auto un = static_cast<std::size_t>(n);
    if (ysort.size() >= un) return;
    ysort.resize(un);
    isort.resize(un);
    vsort.resize(un);
  }
};

PlaneWork& plane_work() {
  thread_local PlaneWork w;
  return w;
}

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

void project(int n, int D, const Mat1<real>& x, const real* z, real* y) {
  for (int i = 1; i <= n; ++i) {
    ext sum = 0;
    for (int d = 1; d <= D; ++d) sum += static_cast<ext>(z[d - 1]) * static_cast<ext>(x(i, d));
    y[i - 1] = sgl(sum);
  }
}

PlaneFit classify_plane(int n, int D, const Mat1<real>& x, const real* z, const int* vcode,
                        real* y) {
  PlaneWork& pw = plane_work();
  pw.reserve(n);
  project(n, D, x, z, y);
  for (int i = 0; i < n; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    pw.ysort[ui] = y[i];
    pw.isort[ui] = i + 1;
  }
  rsort(pw.ysort.data(), n, pw.isort.data());
  for (int p = 0; p < n; ++p) {
    const int code = vcode[pw.isort[static_cast<std::size_t>(p)] - 1];
    pw.vsort[static_cast<std::size_t>(p)] = code == 0 ? 9 : code;
  }
  PlaneFit f;
  jan1pt(n, pw.ysort.data(), pw.vsort.data(), f.cut, f.below_code, f.above_code, f.correct_above,
         f.wrong_above, f.correct_below, f.wrong_below);
  return f;
}

void cutplane(int n, int D, const Mat1<real>& x, real* znorm, real* cutrec, int* kpol,
              int& nerrcp, int& nvotcp, const int* vcode) {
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
