// The classification of the votes along one normal vector: projection onto
// it, the shared sort, and the best cut of the sorted codes (cutplane and
// search).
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

}  // namespace

void project(int n, int D, const Mat1<real>& x, const real* z, real* y) {
  for (int i = 1; i <= n; ++i) {
    ext sum = 0;
    for (int d = 1; d <= D; ++d) sum += static_cast<ext>(z[d - 1]) * static_cast<ext>(x(i, d));
    y[i - 1] = sgl(sum);
  }
}

PlaneFit classify_plane(int n, int D, const Mat1<real>& x, const real* z, const int* vcode, real* y) {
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

}  // namespace kestal
