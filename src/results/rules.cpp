/*
 * Computes medians of finite values; median() works on its own copy, while median_in_place()
 * shrinks and reorders the caller's vector.
 */
#include "results/rules.hpp"

#include <algorithm>

namespace kestal::results {

double median(std::vector<double> v) { return median_in_place(v); }

double median_in_place(std::vector<double>& v) {
  // NaN must go before the sort, because it breaks the ordering std::sort requires.
  std::erase_if(v, [](double x) { return !std::isfinite(x); });
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace kestal::results
