// rsort: fixed cases whose placement of equal keys was traced by hand through
// the method's steps, and a property test on random arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "cutting/cutting.hpp"
#include "simulate/simulate.hpp"

namespace kestal {
namespace {

std::vector<int> iota1(int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (int q = 0; q < n; ++q) v[static_cast<std::size_t>(q)] = q + 1;
  return v;
}

struct SortCase {
  const char* name;
  std::vector<real> keys;
  std::vector<int> want_companion;  // empty: the identity
};

class RsortCases : public ::testing::TestWithParam<SortCase> {};

TEST_P(RsortCases, KeysAscendWithTracedCompanion) {
  const SortCase& c = GetParam();
  std::vector<real> keys = c.keys;
  const int n = static_cast<int>(keys.size());
  std::vector<int> comp = iota1(n);
  rsort(keys.data(), n, comp.data());

  std::vector<real> want_keys = c.keys;
  std::sort(want_keys.begin(), want_keys.end());
  EXPECT_EQ(keys, want_keys);
  EXPECT_EQ(comp, c.want_companion.empty() ? iota1(n) : c.want_companion);
}

INSTANTIATE_TEST_SUITE_P(
    Traced, RsortCases,
    ::testing::Values(SortCase{"one_key", {3.5f}, {}}, SortCase{"three", {3, 1, 2}, {2, 3, 1}},
                      // Equal keys do not keep their initial order.
                      SortCase{"ties_of_five", {2, 1, 2, 1, 2}, {2, 4, 3, 1, 5}},
                      // All keys equal: never exchanged, never moved past each other.
                      SortCase{"equal_2", std::vector<real>(2, 0.5f), {}},
                      SortCase{"equal_11", std::vector<real>(11, 0.5f), {}},
                      SortCase{"equal_12", std::vector<real>(12, 0.5f), {}},
                      SortCase{"equal_25", std::vector<real>(25, -1.25f), {}},
                      SortCase{"equal_1000", std::vector<real>(1000, 7.0f), {}},
                      // Error counts of 25 search iterations: the iteration numbers come
                      // out as 2, 5, 3, 1, 24, 6, 7, ..., 23, 25, 4.
                      SortCase{"search_iterations",
                               {3, 2, 2, 5, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
                               {2,  5,  3,  1,  24, 6,  7,  8,  9,  10, 11, 12, 13,
                                14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 25, 4}},
                      // Error rates of four cut positions: (0.5, 0.25, 0.5, 0.25) gives
                      // position numbers (2, 4, 3, 1).
                      SortCase{"four_rates", {0.5f, 0.25f, 0.5f, 0.25f}, {2, 4, 3, 1}},
                      // The first split leaves [1,2] and an eleven-key segment [3,13],
                      // which is sorted by insertion (stable) against the sentinel key(2).
                      SortCase{"eleven_by_insertion",
                               {0, 2, 1, 2, 0, 1, 2, 1, 2, 1, 2, 1, 2},
                               {1, 5, 3, 6, 8, 10, 12, 4, 2, 7, 9, 11, 13}},
                      // Same start with a twelve-key segment [3,14]: it is partitioned
                      // (pivot at 7 with the fraction 0.453125), which moves companions 7
                      // and 14 out of their initial order among the equal keys.
                      SortCase{"twelve_partitioned",
                               {0, 1, 2, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1},
                               {1, 6, 7, 4, 5, 2, 14, 8, 9, 10, 11, 12, 13, 3}}),
    [](const ::testing::TestParamInfo<SortCase>& tp) { return std::string(tp.param.name); });

TEST(Rsort, NonPositiveCountChangesNothing) {
  for (int n : {0, -1, -7}) {
    real keys[3] = {3, 2, 1};
    int comp[3] = {1, 2, 3};
    rsort(keys, n, comp);
    EXPECT_EQ(keys[0], 3);
    EXPECT_EQ(keys[2], 1);
    EXPECT_EQ(comp[0], 1);
    EXPECT_EQ(comp[2], 3);
  }
  rsort(nullptr, 0, nullptr);  // nothing is touched
}

// Random arrays of many sizes, with many ties (small integer keys) and with
// distinct keys: the keys ascend and every companion still sits with the key
// it started with.
TEST(Rsort, RandomArraysSortWithCompanionsAttached) {
  sim::Rng rng(20240611u);
  for (int n = 1; n <= 3000; n += (n < 60 ? 1 : 37)) {
    for (int mode = 0; mode < 2; ++mode) {
      std::vector<real> keys(static_cast<std::size_t>(n));
      if (mode == 0) {
        for (real& k : keys) k = static_cast<real>(rng.below(7)) * 0.25f;
      } else {
        for (real& k : keys) k = static_cast<real>(rng.uniform(-1.0, 1.0));
      }
      const std::vector<real> orig = keys;
      std::vector<int> comp = iota1(n);
      rsort(keys.data(), n, comp.data());

      ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "n=" << n;
      std::vector<int> seen = comp;
      std::sort(seen.begin(), seen.end());
      ASSERT_EQ(seen, iota1(n)) << "n=" << n;
      for (int q = 0; q < n; ++q) {
        const auto uq = static_cast<std::size_t>(q);
        ASSERT_EQ(keys[uq], orig[static_cast<std::size_t>(comp[uq] - 1)]) << "n=" << n;
      }
    }
  }
}

}  // namespace
}  // namespace kestal
