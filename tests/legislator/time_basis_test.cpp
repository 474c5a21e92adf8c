// Time values and the Legendre basis of the served congresses.
#include <gtest/gtest.h>

#include <vector>

#include "legislator_fixture.hpp"
#include "support/test_run.hpp"

namespace kestal {
namespace {

using testing::StoreBuilder;

struct BasisCase {
  const char* name;
  std::vector<int> served;  // congresses with a row of legislator 1
  int nfirst, nlast;
  std::vector<double> t;  // expected time values, exact fractions
};

class TimeBasis : public testing::RunTest, public ::testing::WithParamInterface<BasisCase> {};

TEST_P(TimeBasis, EvenlySpacedOverServedCongresses) {
  const BasisCase& k = GetParam();
  StoreBuilder b;
  b.ns = 1;
  for (int c : k.served) b.rows.push_back({.cong = c, .id = 1, .x = {}, .votes = ""});
  b.rows.push_back({.cong = 12, .id = 2, .x = {}, .votes = ""});
  b.build(st, k.nfirst, k.nlast);

  Basis tb;
  const int nserv = time_basis(st, 1, tb);
  ASSERT_EQ(nserv, static_cast<int>(k.t.size()));
  for (int l = 1; l <= nserv; ++l) {
    const double t = k.t[static_cast<std::size_t>(l - 1)];
    SCOPED_TRACE(l);
    EXPECT_EQ(tb(l, 1), 1.0f);
    EXPECT_FLOAT_EQ(tb(l, 2), static_cast<float>(t));
    EXPECT_NEAR(tb(l, 3), (3 * t * t - 1) / 2, 1e-7);
    EXPECT_NEAR(tb(l, 4), (5 * t * t * t - 3 * t) / 2, 1e-7);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeBasis,
    ::testing::Values(
        BasisCase{"one", {4}, 1, 10, {-1.0}},
        BasisCase{"five", {1, 2, 3, 4, 5}, 1, 10, {-1.0, -0.5, 0.0, 0.5, 1.0}},
        BasisCase{
            "seven", {2, 3, 4, 5, 6, 7, 8}, 1, 10, {-1.0, -2.0 / 3, -1.0 / 3, 0.0, 1.0 / 3, 2.0 / 3, 1.0}},
        // Gaps in service do not enter: 3, 4, 7, 9 are spaced like 1..4.
        BasisCase{"gap", {3, 4, 7, 9}, 1, 10, {-1.0, -1.0 / 3, 1.0 / 3, 1.0}},
        // Only congresses inside nfirst..nlast count.
        BasisCase{"range", {1, 3, 5, 9}, 2, 8, {-1.0, 1.0}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Where the values are exact the basis is exact: nserv = 1 gives
// (1, -1, 1, -1); t = 0.5 gives P2 = -0.125, P3 = -0.4375.
TEST_F(TimeBasis, ExactValues) {
  StoreBuilder b;
  b.ns = 1;
  for (int c = 1; c <= 5; ++c) b.rows.push_back({.cong = c, .id = 1, .x = {}, .votes = ""});
  b.rows.push_back({.cong = 6, .id = 7, .x = {}, .votes = ""});
  b.build(st, 1, 6);
  Basis tb;
  ASSERT_EQ(time_basis(st, 7, tb), 1);
  EXPECT_EQ(tb(1, 2), -1.0f);
  EXPECT_EQ(tb(1, 3), 1.0f);
  EXPECT_EQ(tb(1, 4), -1.0f);
  ASSERT_EQ(time_basis(st, 1, tb), 5);
  EXPECT_EQ(tb(4, 2), 0.5f);
  EXPECT_EQ(tb(4, 3), -0.125f);
  EXPECT_EQ(tb(4, 4), -0.4375f);
  EXPECT_EQ(tb(3, 3), -0.5f);
  EXPECT_EQ(tb(3, 4), 0.0f);
}

}  // namespace
}  // namespace kestal
