// Best cutting point on a line over both polarities.
#include "cutting/best_cut.hpp"
#include "cutting/cutting.hpp"

namespace kestal {

void jan1pt(int n, const real* projections, const int* codes, real& cut, int& below_code, int& above_code,
            int& correct_above, int& wrong_above, int& correct_below, int& wrong_below) {
  const CutResult yea_below = best_cut(n, projections, codes, 1, 6);
  const CutResult nay_below = best_cut(n, projections, codes, 6, 1);
  // Polarity (1, 6) stands unless (6, 1) is strictly better.
  const bool keep_first = yea_below.rate <= nay_below.rate;
  const CutResult& r = keep_first ? yea_below : nay_below;
  below_code = keep_first ? 1 : 6;
  above_code = keep_first ? 6 : 1;
  cut = r.cut;
  correct_above = r.correct_above;
  wrong_above = r.wrong_above;
  correct_below = r.correct_below;
  wrong_below = r.wrong_below;
}

}  // namespace kestal
