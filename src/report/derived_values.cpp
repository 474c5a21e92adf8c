// Values the records print that are derived from counts and sums:
// classification percentages and ratios, standard errors (the geometric mean
// probability is the likelihood's gmp).
// Each guards its zero denominator so that a record never shows NaN or Inf.
#include <cassert>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "report/report.hpp"
#include "store/arrays.hpp"

namespace kestal {

ext start_percent(const CutResult& cut) {
  const long long total =
      static_cast<long long>(cut.correct_above) + cut.wrong_above + cut.wrong_below + cut.correct_below;
  if (total == 0) return 0;
  return 100.0 * static_cast<ext>(static_cast<long long>(cut.correct_above) + cut.correct_below) /
         static_cast<ext>(total);
}

RcRatios rc_ratios(long long ncast, long long ncor2, long long nmin) {
  RcRatios r;
  if (ncast != 0) r.r1 = static_cast<ext>(ncor2) / static_cast<ext>(ncast);
  if (nmin != 0) r.r2 = static_cast<ext>(nmin - ncast + ncor2) / static_cast<ext>(nmin);
  return r;
}

std::vector<std::string> cov_std_errors(const Mat1<real>& cov, int m, int ns, int id, std::span<ext> se) {
  std::vector<std::string> warnings;
  const int np = (m + 1) * ns;
  assert(np >= 0 && np <= size_of(se));
  for (int p = 1; p <= np; ++p) {
    const ext v = static_cast<ext>(cov(p, p));
    if (v < 0) {
      char msg[160];
      std::snprintf(msg, sizeof msg,
                    "legislator %d: covariance diagonal element %d is negative (%g); "
                    "standard error written as 0",
                    id, p, v);
      warnings.emplace_back(msg);
      at1(se, p) = 0;
    } else {
      at1(se, p) = std::sqrt(v);
    }
  }
  return warnings;
}

RowErrors row_errors(std::span<const real, 6> varc, ext t) {
  RowErrors r;
  r.s1sq =
      static_cast<ext>(varc[0]) + t * t * static_cast<ext>(varc[1]) + 2.0 * t * static_cast<ext>(varc[2]);
  r.s2sq =
      static_cast<ext>(varc[3]) + t * t * static_cast<ext>(varc[4]) + 2.0 * t * static_cast<ext>(varc[5]);
  r.e1 = std::sqrt(std::fabs(r.s1sq));
  r.e2 = std::sqrt(std::fabs(r.s2sq));
  return r;
}

}  // namespace kestal
