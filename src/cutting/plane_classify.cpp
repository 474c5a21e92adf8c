// The classification of the votes along one normal vector: projection onto
// it, the shared sort, and the best cut of the sorted codes (cutting_plane and
// search_cutting_plane).
#include "cutting/plane_classify.hpp"
#include "cutting/cutting.hpp"
#include "cutting/projection_sort.hpp"
#include "store/arrays.hpp"

namespace kestal {

void project(int n, int D, const Mat1<real>& x, const real* z, real* y) {
  for (int i = 1; i <= n; ++i) {
    ext sum = 0;
    for (int d = 1; d <= D; ++d) sum += static_cast<ext>(z[d - 1]) * static_cast<ext>(x(i, d));
    y[i - 1] = sgl(sum);
  }
}

PlaneFit classify_plane(int n, int D, const Mat1<real>& x, const real* z, const int* vcode, real* y,
                        CutScratch& scratch) {
  CutScratch::Plane& pw = scratch.plane;
  project(n, D, x, z, y);
  sort_projections(n, y, vcode, pw);
  const PolarCut pc = best_cut_1d(n, pw.ysort.data(), pw.vsort.data(), scratch);
  PlaneFit f;
  f.cut = pc.cut.cut;
  f.below_code = pc.below_code;
  f.above_code = pc.above_code;
  f.correct_above = pc.cut.correct_above;
  f.wrong_above = pc.cut.wrong_above;
  f.correct_below = pc.cut.correct_below;
  f.wrong_below = pc.cut.wrong_below;
  return f;
}

}  // namespace kestal
