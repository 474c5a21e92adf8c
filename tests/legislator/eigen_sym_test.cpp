// The symmetric eigen-decomposition wrapper.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lapack_work.hpp"
#include "legislator/legislator.hpp"

namespace kestal {
namespace {

using testing::lapack;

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
  ASSERT_EQ(eigen_sym(n, a.data(), lda, lambda, z, lapack), 0);
  EXPECT_EQ(a, before);
  const double expect[3] = {2 - std::sqrt(2.0), 2.0, 2 + std::sqrt(2.0)};
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(lambda[k], expect[k], 1e-5);
    const real* zk = z + k * n;
    for (int p = 0; p < n; ++p) {
      double mz = 0;
      for (int q = 0; q < n; ++q) mz += static_cast<double>(m[p][q]) * static_cast<double>(zk[q]);
      EXPECT_NEAR(mz, lambda[k] * zk[p], 1e-5);
    }
    for (int l = 0; l < n; ++l) {
      double dot = 0;
      for (int p = 0; p < n; ++p) dot += static_cast<double>(zk[p]) * static_cast<double>(z[l * n + p]);
      EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, 1e-6);
    }
  }
}

// The LAPACK the program is linked with, pinned bit for bit: ssyev's
// eigenvalues and eigenvectors (signs included) of a fixed matrix, as
// Debian's reference LAPACK 3.11 gives them (recorded from it). Another
// build, or an optimised BLAS behind it, changes last bits, and with them
// the searches and every result file; this fails first.
TEST(LapackBuild, SsyevBitForBit) {
  const int n = 4;
  // Column-major; only the lower triangle is read.
  const real a[16] = {4.0f, 1.0f, -2.0f, 0.5f, 0.0f, 3.0f, 0.25f, -1.0f,
                      0.0f, 0.0f, 2.0f,  1.5f, 0.0f, 0.0f, 0.0f,  1.0f};
  const real want_lambda[4] = {-0x1.08682ep+0f, 0x1.2fc332p+1f, 0x1.8f426p+1f, 0x1.629742p+2f};
  const real want_z[16] = {-0x1.6e10ccp-2f, 0x1.28e9dep-2f,  -0x1.2d456ep-1f, 0x1.5459fep-1f,
                           -0x1.a80e92p-2f, -0x1.62613p-3f,  -0x1.2e91a4p-1f, -0x1.5734e8p-1f,
                           0x1.04f74ap-2f,  -0x1.c4b6d2p-1f, -0x1.05ee54p-2f, 0x1.2f6becp-2f,
                           -0x1.983dcep-1f, -0x1.4a7cc2p-2f, 0x1.f4b7ep-2f,   0x1.289624p-3f};
  real lambda[4], z[16];
  ASSERT_EQ(eigen_sym(n, a, n, lambda, z, lapack), 0);
  for (int k = 0; k < n; ++k) EXPECT_EQ(lambda[k], want_lambda[k]) << "eigenvalue " << k + 1;
  for (int k = 0; k < n * n; ++k)
    EXPECT_EQ(z[k], want_z[k]) << "vector " << k / n + 1 << " element " << k % n + 1;
}

// An order beyond the leading dimension computes nothing and reports 10 n.
TEST(EigenSym, OrderBeyondLeadingDimension) {
  std::vector<real> a(16, 1.0f);
  real lambda[5] = {7, 7, 7, 7, 7};
  real z[25];
  EXPECT_EQ(eigen_sym(5, a.data(), 4, lambda, z, lapack), 50);
  EXPECT_EQ(lambda[0], 7.0f);
}

}  // namespace
}  // namespace kestal
