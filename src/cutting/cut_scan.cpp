#include "cutting/cut_scan.hpp"

#include <cmath>

namespace kestal {

int best_cut_scan(int n, const real* rate, const real* cut, real tol, int max_cand) {
  if (n < 1) return -1;
  real low = rate[0];
  for (int q = 0; q < n; ++q) {
    if (std::isnan(rate[q])) return -1;
    if (rate[q] < low) low = rate[q];
  }
  const ext lowest = static_cast<ext>(low);
  int count = 0, best = -1;
  real best_abs = 0;
  bool tie = false;
  for (int q = 0; q < n; ++q) {
    if (std::fabs(static_cast<ext>(rate[q]) - lowest) > static_cast<ext>(tol)) continue;
    if (++count > max_cand) return -1;
    const real a = std::fabs(cut[q]);
    if (std::isnan(a)) return -1;
    if (best < 0 || a < best_abs) {
      best = q;
      best_abs = a;
      tie = false;
    } else if (a == best_abs) {
      tie = true;
    }
  }
  return tie ? -1 : best;
}

}  // namespace kestal
