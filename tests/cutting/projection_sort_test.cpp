// sort_projections against rsort itself: random projections of many sizes,
// with distinct keys and with ties of every kind, must give the sorted keys
// bit for bit and the codes in the order rsort gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "cutting/cutting.hpp"
#include "cutting/projection_sort.hpp"
#include "simulate/simulate.hpp"

namespace kestal {
namespace {

// What classify_plane did before: rsort a copy with the legislator numbers,
// then look the codes up (0 as 9).
void reference(const std::vector<real>& y, const std::vector<int>& vcode, std::vector<real>& ysort,
               std::vector<int>& vsort) {
  const int n = static_cast<int>(y.size());
  ysort = y;
  std::vector<int> isort(y.size());
  for (int i = 0; i < n; ++i) isort[static_cast<std::size_t>(i)] = i + 1;
  rsort(ysort.data(), n, isort.data());
  vsort.resize(y.size());
  for (std::size_t p = 0; p < y.size(); ++p) {
    const int code = vcode[static_cast<std::size_t>(isort[p] - 1)];
    vsort[p] = code == 0 ? 9 : code;
  }
}

enum class Keys {
  distinct,       // uniform on (-1, 1)
  ulps,           // neighbours of one value: only the low bytes differ
  grid,           // a 3-decimal grid: ties with mixed codes
  grid_one_code,  // the same grid, one code per key value
  signed_zeros,   // -0 and +0 among distinct keys
  infinities,     // -inf and +inf among distinct keys
};

std::vector<real> make_keys(Keys kind, int n, sim::Rng& rng) {
  std::vector<real> y(static_cast<std::size_t>(n));
  for (real& v : y) {
    switch (kind) {
      case Keys::ulps: {
        v = 0.375f;
        for (int s = rng.below(200); s > 0; --s) v = std::nextafter(v, 1.0f);
        break;
      }
      case Keys::grid:
      case Keys::grid_one_code:
        v = static_cast<real>(rng.below(41) - 20) * 0.05f;
        break;
      default:
        v = static_cast<real>(rng.uniform(-1.0, 1.0));
    }
  }
  const auto at = [&](int) { return static_cast<std::size_t>(rng.below(n)); };
  if (kind == Keys::signed_zeros) {
    const std::size_t i = at(0);
    y[i] = -0.0f;
    if (n > 1) y[(i + 1 + static_cast<std::size_t>(rng.below(n - 1))) % y.size()] = 0.0f;
  } else if (kind == Keys::infinities) {
    y[at(0)] = std::numeric_limits<real>::infinity();
    y[at(0)] = -std::numeric_limits<real>::infinity();
  }
  return y;
}

TEST(ProjectionSort, GivesRsortsKeysAndCodesOnRandomProjections) {
  sim::Rng rng(20261220u);
  int taken[3] = {0, 0, 0};
  for (Keys kind :
       {Keys::distinct, Keys::ulps, Keys::grid, Keys::grid_one_code, Keys::signed_zeros, Keys::infinities}) {
    for (int n = 1; n <= 1200; n += (n < 40 ? 1 : 53)) {
      const std::vector<real> y = make_keys(kind, n, rng);
      std::vector<int> vcode(y.size());
      for (std::size_t i = 0; i < y.size(); ++i) {
        if (kind == Keys::grid_one_code) {
          // One code per key value (the grid index decides it).
          const int g = static_cast<int>(std::lround(static_cast<double>(y[i]) / 0.05)) + 20;
          vcode[i] = g % 3 == 0 ? 0 : (g % 3 == 1 ? 1 : 6);
        } else {
          const int r = rng.below(3);
          vcode[i] = r == 0 ? 0 : (r == 1 ? 1 : 6);
        }
      }
      std::vector<real> want_y;
      std::vector<int> want_v;
      reference(y, vcode, want_y, want_v);

      CutScratch::Plane pw;
      const ProjectionOrder how = sort_projections(n, y.data(), vcode.data(), pw);
      ++taken[static_cast<int>(how)];
      const auto un = static_cast<std::size_t>(n);
      ASSERT_EQ(std::memcmp(pw.ysort.data(), want_y.data(), un * sizeof(real)), 0)
          << "kind " << static_cast<int>(kind) << " n=" << n;
      ASSERT_TRUE(std::equal(want_v.begin(), want_v.end(), pw.vsort.begin()))
          << "kind " << static_cast<int>(kind) << " n=" << n;
      if (kind == Keys::signed_zeros && n > 1) {
        EXPECT_EQ(how, ProjectionOrder::rsort) << "n=" << n;
      }
      if ((kind == Keys::distinct || kind == Keys::infinities) && how != ProjectionOrder::distinct) {
        // A chance tie of two uniform draws is possible, but then it must be seen.
        bool tie = false;
        for (std::size_t p = 1; p < un; ++p) tie = tie || want_y[p] == want_y[p - 1];
        EXPECT_TRUE(tie) << "n=" << n;
      }
    }
  }
  // Every way of settling the order was taken (the grid with mixed codes
  // needs rsort from a few keys on).
  for (int how = 0; how < 3; ++how) EXPECT_GT(taken[how], 20) << "order " << how;
}

// A key that is not a number goes to rsort, whatever its place.
TEST(ProjectionSort, NotANumberGoesToRsort) {
  const real nan = std::numeric_limits<real>::quiet_NaN();
  const int code = 6;
  CutScratch::Plane pw;
  EXPECT_EQ(sort_projections(1, &nan, &code, pw), ProjectionOrder::rsort);
  EXPECT_TRUE(std::isnan(pw.ysort[0]));
  EXPECT_EQ(pw.vsort[0], 6);
}

// The scratch is reused across calls of different sizes and contents, as
// in a worker: nothing of an earlier call may leak into a later one.
TEST(ProjectionSort, ReusedScratchKeepsNothingOfEarlierCalls) {
  sim::Rng rng(7u);
  CutScratch::Plane pw;
  for (int round = 0; round < 200; ++round) {
    const int n = 1 + rng.below(300);
    const std::vector<real> y = make_keys(round % 2 ? Keys::grid : Keys::distinct, n, rng);
    std::vector<int> vcode(y.size());
    for (int& c : vcode) c = rng.chance(0.5) ? 1 : 6;
    std::vector<real> want_y;
    std::vector<int> want_v;
    reference(y, vcode, want_y, want_v);
    sort_projections(n, y.data(), vcode.data(), pw);
    ASSERT_TRUE(std::equal(want_y.begin(), want_y.end(), pw.ysort.begin())) << "round " << round;
    ASSERT_TRUE(std::equal(want_v.begin(), want_v.end(), pw.vsort.begin())) << "round " << round;
  }
}

}  // namespace
}  // namespace kestal
