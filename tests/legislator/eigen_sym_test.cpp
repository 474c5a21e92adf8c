// The symmetric eigen-decomposition wrapper.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "legislator/legislator.hpp"

namespace kestal {
namespace {

// The second-difference matrix of order 3, embedded with leading dimension 5
// and with junk above the diagonal (only the lower triangle may be read).
// Its eigenvalues are 2 - sqrt 2, 2, 2 + sqrt 2 (by hand).
TEST(EigenSym, SecondDifferenceMatrix) {
  const int n = 3, lda = 5;
  std::vector<real> a(static_cast<std::size_t>(lda * n), 0.0f);
  auto A = [&](int p, int q) -> real& { return a[static_cast<std::size_t>((q - 1) * lda + p - 1)]; };
  const real m[3][3] = {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}};
  for (int p = 1; p <= n; ++p)
    for (int q = 1; q <= p; ++q) A(p, q) = m[p - 1][q - 1];
  A(1, 2) = 77.0f;
  A(1, 3) = -5.0f;
  A(2, 3) = 13.0f;
  const std::vector<real> before = a;

  real lambda[3], z[9];
  ASSERT_EQ(eigen_sym(n, a.data(), lda, lambda, z), 0);
  EXPECT_EQ(a, before);
  const double expect[3] = {2 - std::sqrt(2.0), 2.0, 2 + std::sqrt(2.0)};
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(lambda[k], expect[k], 1e-5);
    const real* zk = z + k * n;
    for (int p = 0; p < n; ++p) {
      double mz = 0;
      for (int q = 0; q < n; ++q) mz += m[p][q] * zk[q];
      EXPECT_NEAR(mz, lambda[k] * zk[p], 1e-5);
    }
    for (int l = 0; l < n; ++l) {
      double dot = 0;
      for (int p = 0; p < n; ++p) dot += static_cast<double>(zk[p]) * z[l * n + p];
      EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, 1e-6);
    }
  }
}

// An order beyond the leading dimension computes nothing and reports 10 n.
TEST(EigenSym, OrderBeyondLeadingDimension) {
  std::vector<real> a(16, 1.0f);
  real lambda[5] = {7, 7, 7, 7, 7};
  real z[25];
  EXPECT_EQ(eigen_sym(5, a.data(), 4, lambda, z), 50);
  EXPECT_EQ(lambda[0], 7.0f);
}

}  // namespace
}  // namespace kestal
