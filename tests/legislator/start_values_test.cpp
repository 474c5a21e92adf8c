// Start coefficients: the regression of the current positions on the basis,
// and the pull of far constants to distance 0.75.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lapack_work.hpp"
#include "legislator_fixture.hpp"
#include "support/test_run.hpp"

namespace kestal {
namespace {

using testing::lapack;

using testing::StoreBuilder;

// Legislator 1 in congresses 1..nserv at positions pos(l, d); returns nserv
// and the basis.
int serve(Store& st, int ns, const std::vector<std::array<real, 2>>& pos, Basis& tb) {
  StoreBuilder b;
  b.ns = ns;
  for (std::size_t l = 0; l < pos.size(); ++l)
    b.rows.push_back({.cong = static_cast<int>(l) + 1, .id = 1, .x = pos[l], .votes = ""});
  b.build(st);
  return time_basis(st, 1, tb);
}

using StartValues = testing::RunTest;

// A legislator with the same position in every congress regresses to that
// position with zero higher coefficients, for every regression size.
TEST_F(StartValues, ConstantPositionRegressesToItself) {
  for (int nserv : {5, 6, 7, 12}) {
    SCOPED_TRACE(nserv);
    Basis tb;
    std::vector<std::array<real, 2>> pos(static_cast<std::size_t>(nserv), {0.4f, -0.3f});
    ASSERT_EQ(serve(st, 2, pos, tb), nserv);
    Coef c;
    c.fill(5.0f);
    start_values(st, 1, nserv, tb, c, lapack);
    EXPECT_NEAR(c(1, 1), 0.4, 1e-6);
    EXPECT_NEAR(c(1, 2), -0.3, 1e-6);
    for (int j = 2; j <= 5; ++j)
      for (int d = 1; d <= 2; ++d) EXPECT_NEAR(c(j, d), 0.0, 1e-6) << j << ' ' << d;
  }
}

// The number of regressors follows the service: a cubic path is fitted
// exactly with 7 congresses, only its line with 5 (higher rows exactly 0).
TEST_F(StartValues, RegressionSizeByService) {
  auto path = [](double t) {
    return 0.1 + 0.2 * t + 0.15 * (3 * t * t - 1) / 2 + 0.05 * (5 * t * t * t - 3 * t) / 2;
  };
  for (int nserv : {5, 6, 7}) {
    SCOPED_TRACE(nserv);
    std::vector<std::array<real, 2>> pos;
    for (int l = 0; l < nserv; ++l)
      pos.push_back({static_cast<real>(path(-1.0 + 2.0 * l / (nserv - 1))), 0.0f});
    Basis tb;
    serve(st, 1, pos, tb);
    Coef c;
    start_values(st, 1, nserv, tb, c, lapack);
    if (nserv == 7) {
      EXPECT_NEAR(c(1, 1), 0.1, 1e-6);
      EXPECT_NEAR(c(2, 1), 0.2, 1e-6);
      EXPECT_NEAR(c(3, 1), 0.15, 1e-6);
      EXPECT_NEAR(c(4, 1), 0.05, 1e-6);
    } else {
      EXPECT_EQ(c(4, 1), 0.0f);
      if (nserv == 5) {
        EXPECT_EQ(c(3, 1), 0.0f);
      }
      EXPECT_GT(std::fabs(c(2, 1) - 0.2f), 1e-3f);  // the omitted terms leak into the line
    }
  }
}

// With four congresses or fewer the start constant is the first served
// position; the higher rows are zero.
TEST_F(StartValues, ShortServiceTakesFirstPosition) {
  Basis tb;
  const int nserv = serve(st, 2, {{0.2f, 0.1f}, {0.5f, 0.6f}, {-0.4f, 0.0f}, {0.9f, 0.9f}}, tb);
  ASSERT_EQ(nserv, 4);
  Coef c;
  c.fill(3.0f);
  start_values(st, 1, nserv, tb, c, lapack);
  EXPECT_EQ(c(1, 1), 0.2f);
  EXPECT_EQ(c(1, 2), 0.1f);
  for (int j = 2; j <= 5; ++j) EXPECT_EQ(c(j, 1), 0.0f);
}

// Constants at distance exactly 1 stay; beyond it they go to 0.75 in the same
// direction.
TEST_F(StartValues, ConstantsBeyondUnitCircleScaled) {
  struct Case {
    int ns;
    std::array<real, 2> x;
    bool scaled;
  };
  const Case cases[] = {
      {2, {1.0f, 0.0f}, false}, {2, {0.0f, -1.0f}, false}, {1, {-1.0f, 0.0f}, false},
      {2, {0.9f, 0.3f}, false}, {2, {1.0f, 0.5f}, true},   {1, {1.0000001f, 0.0f}, true},
      {2, {-3.0f, 4.0f}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x[0] << ',' << k.x[1]);
    Basis tb;
    const int nserv = serve(st, k.ns, {k.x}, tb);
    Coef c;
    start_values(st, 1, nserv, tb, c, lapack);
    if (!k.scaled) {
      EXPECT_EQ(c(1, 1), k.x[0]);
      if (k.ns == 2) {
        EXPECT_EQ(c(1, 2), k.x[1]);
      }
      continue;
    }
    double r = 0;
    for (int d = 0; d < k.ns; ++d)
      r += static_cast<double>(k.x[static_cast<std::size_t>(d)]) *
           static_cast<double>(k.x[static_cast<std::size_t>(d)]);
    r = std::sqrt(r);
    for (int d = 1; d <= k.ns; ++d)
      EXPECT_NEAR(c(1, d), 0.75 * static_cast<double>(k.x[static_cast<std::size_t>(d - 1)]) / r, 1e-7);
  }
}

}  // namespace
}  // namespace kestal
