// Best cutting point on a line for one polarity (the search is best_cut).
#include "cutting/best_cut.hpp"
#include "cutting/cutting.hpp"

namespace kestal {

void jan11pt(int n, const real* positions, const int* codes, int below_code, int above_code, real& cut,
             int& correct_above, int& wrong_above, int& correct_below, int& wrong_below) {
  const CutResult r = best_cut(n, positions, codes, below_code, above_code);
  cut = r.cut;
  correct_above = r.correct_above;
  wrong_above = r.wrong_above;
  correct_below = r.correct_below;
  wrong_below = r.wrong_below;
}

}  // namespace kestal
