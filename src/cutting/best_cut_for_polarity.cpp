// Best cutting point on a line for one polarity.
#include "cutting/best_cut.hpp"
#include "cutting/cutting.hpp"

namespace kestal {

CutResult best_cut_for_polarity(int n, const real* positions, const int* codes, int below_code,
                                int above_code, CutScratch& scratch) {
  return best_cut(n, positions, codes, below_code, above_code, scratch);
}

}  // namespace kestal
