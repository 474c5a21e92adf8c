/*
 * Tabulates the normal distribution function and its logarithm from z = -5 to 5, computing the
 * non-negative half and mirroring it for the rest. A lookup given a NaN throws a stop without
 * weights, which a catcher appends through name_weights.
 */
#include <cmath>
#include <string>
#include <vector>

#include "likelihood/likelihood.hpp"
#include "records/stop.hpp"
#include "store/arrays.hpp"

namespace kestal {

void build_normal_tables(NormalTables& tab) {
  constexpr int kHalf = 50001;  // entries of the non-negative half
  constexpr int kEntries = 100001;
  const real step = 0.0001f;      // grid step, single precision 9.9999997e-05
  const real root2 = ssqrt(2.0);  // sqrt(2) rounded to single
  const ext inv_root2 = 1.0 / static_cast<ext>(root2);
  std::vector<real> x(kHalf + 1), p(kHalf + 1);
  for (int i = 1; i <= kHalf; ++i) {
    at0(x, i) = sgl(static_cast<ext>(i - 1) * static_cast<ext>(step));
    const real arg = sgl(static_cast<ext>(at0(x, i)) * inv_root2);
    // erf in double on the single-precision argument; 0.5 erf + 0.5 in double.
    at0(p, i) = sgl(0.5 * std::erf(static_cast<ext>(arg)) + 0.5);
  }
  tab.zcdf.assign(kEntries);
  tab.zlogcdf.assign(kEntries);
  for (int j = 1; j <= kHalf; ++j) {
    // Mirrored by Phi(-z) = 1 - Phi(z): j = 1 reads p[50001] (z = -5), j = 50001 reads p[1] (z =
    // 0).
    const std::size_t m = to_size(kHalf + 1 - j);
    tab.zcdf(j) = 1.0f - p[m];  // exact: p >= 0.5
    tab.zlogcdf(j) = slog(static_cast<ext>(tab.zcdf(j)));
  }
  for (int j = kHalf + 1; j <= kEntries; ++j) {
    // Starts at p[2] for j = 50002, as the loop above already filled z = 0.
    const std::size_t m = to_size(j - (kHalf - 1));
    tab.zcdf(j) = p[m];
    tab.zlogcdf(j) = slog(static_cast<ext>(tab.zcdf(j)));
  }
  // Slot 0 is padding, so table_entry's 1-based result indexes pair directly.
  tab.pair.assign(to_size(kEntries) + 1, {0.0f, 0.0f});
  for (int j = 1; j <= kEntries; ++j) at0(tab.pair, j) = {tab.zcdf(j), tab.zlogcdf(j)};
  tab.ntab = kHalf;
  tab.zscale = 10000.0f;
}

void probit_nan_stop() { throw Stop{Stop::kError, "probit argument is not a number; weights:", true}; }

void name_weights(Stop& s, std::span<const real> w) {
  if (!s.append_weights) return;
  for (const real wd : w) {
    s.message += ' ';
    s.message += std::to_string(wd);
  }
  // Cleared so that a second catcher further out appends nothing.
  s.append_weights = false;
}

void name_weights(Stop& s, const Store& st) { name_weights(s, st.weights()); }

}  // namespace kestal
