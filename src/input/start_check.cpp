// Warnings about legislator start coordinates that a run cannot use well:
// all zero in a congress (every legislator starts at the origin), or outside
// the unit circle.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "input/input.hpp"

namespace kestal {

namespace {

// A point on the unit circle written with three decimals (an estimate of a
// result file used as a start) can have a norm up to 1 + 0.0005 * sqrt(2).
constexpr double kOutside = 1.001;

// "101-103, 105" from ascending congress numbers.
std::string congress_list(const std::vector<int>& c) {
  std::string s;
  for (std::size_t q = 0; q < c.size();) {
    std::size_t e = q;
    while (e + 1 < c.size() && c[e + 1] == c[e] + 1) ++e;
    if (!s.empty()) s += ", ";
    s += std::to_string(c[q]);
    if (e > q) {
      s += '-';  // appended apart: GCC 12 warns falsely on "-" + std::string
      s += std::to_string(c[e]);
    }
    q = e + 1;
  }
  return s;
}

}  // namespace

std::vector<std::string> start_coordinate_warnings(int ns, int nfirst, int nlast, std::span<const int> lcong,
                                                   std::span<const int> ids, std::span<const real> x1,
                                                   std::span<const real> x2) {
  std::vector<int> zero, outside;
  double largest = 0;
  int largest_id = 0, largest_cong = 0, nout = 0;
  for (std::size_t i = 0; i < lcong.size();) {
    const int c = lcong[i];
    bool all_zero = true, out = false;
    for (; i < lcong.size() && lcong[i] == c; ++i) {
      const double a = static_cast<double>(x1[i]), b = ns >= 2 ? static_cast<double>(x2[i]) : 0.0;
      all_zero = all_zero && a == 0 && b == 0;
      const double norm = std::sqrt(a * a + b * b);
      if (norm > kOutside && c >= nfirst && c <= nlast) {
        out = true;
        ++nout;
        if (norm > largest) {
          largest = norm;
          largest_id = ids[i];
          largest_cong = c;
        }
      }
    }
    if (c < nfirst || c > nlast) continue;
    if (all_zero) zero.push_back(c);
    if (out) outside.push_back(c);
  }
  std::vector<std::string> w;
  if (!zero.empty()) {
    w.push_back("the legislator start coordinates of congress" + std::string(zero.size() > 1 ? "es " : " ") +
                congress_list(zero) +
                " are all zero, so the run starts every legislator there at the origin; "
                "`kestal start DIR` computes start coordinates from the votes");
  }
  if (!outside.empty()) {
    char norm[32];
    std::snprintf(norm, sizeof norm, "%.3f", largest);
    w.push_back(std::to_string(nout) + " legislator start coordinate(s) of congress" +
                std::string(outside.size() > 1 ? "es " : " ") + congress_list(outside) +
                " lie outside the unit circle (largest norm " + norm + ", legislator " +
                std::to_string(largest_id) + " in congress " + std::to_string(largest_cong) +
                "); `kestal start DIR` computes start coordinates inside it");
  }
  return w;
}

}  // namespace kestal
