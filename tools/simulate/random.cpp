#include <cmath>

#include "simulate/simulate.hpp"

namespace kestal::sim {

double Rng::uniform() {
  // 2^-53 times the 53 high bits: every value a multiple of 2^-53, exactly.
  return static_cast<double>(gen_() >> 11) * 0x1.0p-53;
}

int Rng::below(int n) {
  // The product is below n and exact enough for the small n used here.
  int k = static_cast<int>(uniform() * n);
  return k < n ? k : n - 1;
}

double Rng::normal() {
  // 1 - u lies in (0, 1], so the logarithm is finite.
  const double u1 = 1.0 - uniform();
  const double u2 = uniform();
  const double two_pi = 6.283185307179586;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(two_pi * u2);
}

double phi_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

}  // namespace kestal::sim
