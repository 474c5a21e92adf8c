// The start regression and its eigenvalue pseudo-inverse.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "lapack_work.hpp"
#include "legislator/legislator.hpp"

namespace kestal {
namespace {

using testing::lapack;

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
  regress_on_basis(5, 2, X, y, B, lapack);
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
  regress_on_basis(4, 2, X, y, B, lapack);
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
    regress_on_basis(1, 1, X, &c.y, B, lapack);
    EXPECT_NEAR(B[0], c.b, 1e-5);
  }
}

// The pseudo-inverse of X'X sums its terms z_p z_q / lambda_k in double from
// k = 1 up (estimate_legislator's sums from k = n down). Observations 1-3 are the unit rows,
// so with Y the unit vector of observation q, B is column q of (X'X)+ as the
// sum left it, bit for bit. Here X'X = I + r4 r4' + r5 r5' (exact), on which
// summing from k = 3 down rounds differently in some elements.
TEST(Rega, PseudoInverseSumsFromTheFirstEigenvalueUp) {
  const int np = 3, nobs = 5;
  const real rows[nobs][np] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, -0.5f, 1}, {0.5f, -0.5f, -0.5f}};
  Basis X;
  for (int k = 1; k <= nobs; ++k)
    for (int q = 1; q <= np; ++q) X(k, q) = rows[k - 1][q - 1];
  const real A[9] = {2.25f, -0.75f, 0.75f, -0.75f, 1.5f, -0.25f, 0.75f, -0.25f, 2.25f};  // X'X by hand
  real lambda[3], z[9];
  ASSERT_EQ(eigen_sym(np, A, np, lambda, z, lapack), 0);

  int order_shows = 0;
  for (int q = 1; q <= np; ++q) {
    real y[nobs] = {};
    y[q - 1] = 1.0f;
    std::array<real, 4> B{};
    regress_on_basis(nobs, np, X, y, B, lapack);
    for (int p = 1; p <= np; ++p) {
      const auto term = [&](int k) {
        const real* zk = z + (k - 1) * np;
        return static_cast<double>(zk[q - 1]) * static_cast<double>(zk[p - 1]) /
               static_cast<double>(lambda[k - 1]);
      };
      double up = 0, down = 0;
      for (int k = 1; k <= np; ++k) up += term(k);
      for (int k = np; k >= 1; --k) down += term(k);
      EXPECT_EQ(B[static_cast<std::size_t>(p - 1)], static_cast<real>(up)) << p << ',' << q;
      order_shows += static_cast<real>(up) != static_cast<real>(down);
    }
  }
  EXPECT_GT(order_shows, 0) << "the fixture no longer tells the two orders apart";
}

}  // namespace
}  // namespace kestal
