// The start regression and its eigenvalue pseudo-inverse.
#include <gtest/gtest.h>

#include <vector>

#include "legislator/legislator.hpp"

namespace kestal {
namespace {

// A straight line in the first two basis columns is recovered; unused
// coefficients are exactly zero.
TEST(Rega, RecoversLine) {
  Basis X;
  const real t[5] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
  real y[5];
  for (int k = 1; k <= 5; ++k) {
    X(k, 1) = 1.0f;
    X(k, 2) = t[k - 1];
    y[k - 1] = 2.0f + 3.0f * t[k - 1];
  }
  std::array<real, 4> B{9, 9, 9, 9};
  rega(5, 2, X, y, B);
  EXPECT_NEAR(B[0], 2.0, 1e-6);
  EXPECT_NEAR(B[1], 3.0, 1e-6);
  EXPECT_EQ(B[2], 0.0f);
  EXPECT_EQ(B[3], 0.0f);
}

// Two identical regressors: X'X = [[4,4],[4,4]] has eigenvalues 0 and 8;
// the zero direction is dropped and B is the minimum-norm solution
// (sum Y / 8 in each coefficient), by hand.
TEST(Rega, SingularDirectionDropped) {
  Basis X;
  const real y[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  for (int k = 1; k <= 4; ++k) X(k, 1) = X(k, 2) = 1.0f;
  std::array<real, 4> B{};
  rega(4, 2, X, y, B);
  EXPECT_NEAR(B[0], 1.25, 1e-6);
  EXPECT_NEAR(B[1], 1.25, 1e-6);
}

// One regressor, one observation: X'X = x^2 is kept only above 0.01.
TEST(Rega, CutOffOnEigenvalue) {
  struct Case {
    real x, y;
    double b;
  };
  const Case cases[] = {{0.2f, 1.0f, 5.0}, {0.05f, 1.0f, 0.0}, {-0.5f, 2.0f, -4.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Basis X;
    X(1, 1) = c.x;
    std::array<real, 4> B{};
    rega(1, 1, X, &c.y, B);
    EXPECT_NEAR(B[0], c.b, 1e-5);
  }
}

}  // namespace
}  // namespace kestal
