// The vector exponential for double arguments (the full kernels' -z^2/2 and
// their widened single arguments) against the library's exp rounded to single:
// random and edge arguments through the block form and the scalar form, the
// core's distance from the library's double, and the fallback where the
// library's double lies next to a single-precision rounding midpoint.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "likelihood/vexp.hpp"

namespace kestal {
namespace {

std::uint32_t bits(real f) { return std::bit_cast<std::uint32_t>(f); }

// Distance of two positive normal doubles in last places.
std::int64_t places(double a, double b) {
  const std::int64_t d = std::bit_cast<std::int64_t>(a) - std::bit_cast<std::int64_t>(b);
  return d < 0 ? -d : d;
}

// Distance in last places of a positive double from the nearest point halfway
// between two singles.
std::int64_t from_midpoint(double y) {
  const std::int64_t low = std::bit_cast<std::int64_t>(y) & ((std::int64_t{1} << 29) - 1);
  const std::int64_t off = low - (std::int64_t{1} << 28);
  return off < 0 ? -off : off;
}

// Checks every argument through both forms against sexp; returns the
// arguments that differ.
std::vector<double> mismatches(const std::vector<double>& x) {
  std::vector<real> got(x.size());
  sexp_block(x.data(), got.data(), static_cast<int>(x.size()));
  std::vector<double> bad;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const real want = sexp(x[i]);
    if (bits(got[i]) != bits(want) || bits(vexp_double(x[i])) != bits(want)) bad.push_back(x[i]);
  }
  return bad;
}

// Random doubles over [-87, 0] with every fraction bit drawn: uniform, and
// uniform in log scale (down to 2^-60) so that small magnitudes get their
// share. The core stays within two places of the library's double, the
// margin the unsure band (64 places) is built on, and both forms agree with
// sexp bit for bit.
TEST(VectorExpDouble, RandomArgumentsMatchTheLibrary) {
  std::mt19937_64 gen(20261220u);
  auto unit = [&gen] { return static_cast<double>(gen() >> 11) * 0x1.0p-53; };
  std::vector<double> x;
  constexpr int kEach = 1 << 20;
  for (int i = 0; i < kEach; ++i) x.push_back(kVexpLowest * unit());
  for (int i = 0; i < kEach; ++i) x.push_back(-std::exp2(-60.0 + 66.44 * unit()) * (1.0 + unit()) / 2.0);
  std::int64_t worst = 0;
  for (const double xi : x)
    if (xi >= kVexpLowest) worst = std::max(worst, places(vexp_core(xi), std::exp(xi)));
  EXPECT_LE(worst, 2);
  const std::vector<double> bad = mismatches(x);
  EXPECT_TRUE(bad.empty()) << bad.size() << " differ, first at " << bad.front();
}

// Edge arguments: both ends of the range and their neighbours, zeros,
// subnormal and tiny magnitudes, the points where the reduction's n changes
// (odd multiples of ln 2 / 128) and their neighbours, and arguments outside
// the range (left to the library).
TEST(VectorExpDouble, EdgeArgumentsMatchTheLibrary) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> x = {0.0,
                           -0.0,
                           -std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::min(),
                           -0x1.0p-60,
                           -0x1.0p-30,
                           -0x1.fffffffffffffp-1,
                           -1.0,
                           kVexpLowest,
                           std::nextafter(kVexpLowest, 0.0),
                           std::nextafter(kVexpLowest, -inf),
                           -87.33654475055310898657,  // near log of the least normal single
                           -103.97,
                           -745.2,
                           -inf,
                           std::numeric_limits<double>::denorm_min(),
                           0x1.0p-30,
                           1.0,
                           std::numeric_limits<double>::quiet_NaN()};
  const double step = std::log(2.0) / 64.0;
  for (int n = 0; n >= -8100; n -= 7) {
    const double b = (n - 0.5) * step;
    if (b < kVexpLowest) break;
    double t = b;
    for (int k = 0; k < 3; ++k, t = std::nextafter(t, -inf)) x.push_back(t);
    t = std::nextafter(b, 0.0);
    for (int k = 0; k < 2; ++k, t = std::nextafter(t, 0.0)) x.push_back(t);
  }
  std::vector<double> bad = mismatches(x);
  // NaN compares by bits too: sexp(NaN) and the fallback give the same NaN.
  EXPECT_TRUE(bad.empty()) << bad.size() << " differ, first at " << bad.front();
  for (const double xi : {kVexpLowest - 1e-9, -745.2, -inf, 0x1.0p-30, 1.0})
    EXPECT_EQ(vexp_unsure(xi, vexp_core(xi)), 1) << xi;
}

// Arguments whose exponential lies on or next to a point halfway between two
// singles: x = log(m) for midpoints m of random singles in the range, and x's
// neighbours. Wherever the library's double is within a few places of the
// midpoint the core must be unsure (so the library decides), and among these
// there are arguments where the core's own double rounds to the other single:
// the fallback is what keeps them exact.
TEST(VectorExpDouble, NearARoundingMidpointTheLibraryDecides) {
  std::mt19937_64 gen(7u);
  const real lo = static_cast<real>(std::exp(kVexpLowest)) * 1.01f;
  const std::uint32_t blo = bits(lo), bhi = bits(1.0f);
  std::vector<double> x;
  int near = 0, flagged = 0, rescued = 0;
  for (int i = 0; i < 200000; ++i) {
    const real f = std::bit_cast<real>(static_cast<std::uint32_t>(blo + gen() % (bhi - blo)));
    const double m = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 2.0f))) / 2.0;
    double t = std::log(m);
    for (int k = 0; k < 3; ++k) t = std::nextafter(t, 0.0);
    for (int k = 0; k < 7; ++k, t = std::nextafter(t, -1.0)) {
      if (t > 0.0) continue;
      x.push_back(t);
      const double y = vexp_core(t);
      const bool unsure = vexp_unsure(t, y) != 0;
      if (from_midpoint(std::exp(t)) <= 4) {
        ++near;
        flagged += unsure;
        rescued += static_cast<real>(y) != sexp(t);
      }
    }
  }
  EXPECT_GT(near, 1000);
  EXPECT_EQ(flagged, near);
  EXPECT_GT(rescued, 0);
  const std::vector<double> bad = mismatches(x);
  EXPECT_TRUE(bad.empty()) << bad.size() << " differ, first at " << bad.front();
}

}  // namespace
}  // namespace kestal
