// Best cutting point on a line over both polarities.
#include "cutting/best_cut.hpp"
#include "cutting/cutting.hpp"

namespace kestal {

PolarCut best_cut_1d(int n, const real* projections, const int* codes, CutScratch& scratch) {
  CutResult yea_below, nay_below;
  best_cuts_both(n, projections, codes, yea_below, nay_below, scratch);
  // Polarity (1, 6) stands unless (6, 1) is strictly better.
  if (yea_below.rate <= nay_below.rate) return PolarCut{yea_below, 1, 6};
  return PolarCut{nay_below, 6, 1};
}

}  // namespace kestal
