// svd_right: the row of V' for the smallest singular value, checked against
// matrices whose singular vectors are known by construction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "simulate/simulate.hpp"

#include "cutting/cutting.hpp"

extern "C" void sgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, float* a,
                        const int* lda, float* s, float* u, const int* ldu, float* vt, const int* ldvt,
                        float* work, const int* lwork, int* info, std::size_t jobu_len,
                        std::size_t jobvt_len);

namespace kestal {
namespace {

// Workspace of the decompositions of this test program.
LapackWork lapack;

// Points spread along (1, 1) with a small offset along (1, -1): the smallest
// singular value belongs to (1, -1) / sqrt(2), the largest to (1, 1) / sqrt(2).
TEST(SvdRight, LastRowIsDirectionOfLeastSpread) {
  const int n = 4, D = 2;
  const real along[4] = {-1.5f, -0.5f, 0.5f, 1.5f};
  const real across[4] = {0.1f, -0.1f, -0.1f, 0.1f};
  std::vector<real> w(static_cast<std::size_t>(n * D));
  for (int i = 0; i < n; ++i) {
    w[static_cast<std::size_t>(i)] = along[i] + across[i];      // column 1
    w[static_cast<std::size_t>(n + i)] = along[i] - across[i];  // column 2
  }
  real vt[4] = {};
  EXPECT_EQ(svd_right(n, D, w.data(), vt, lapack).info, 0);
  const double h = 1.0 / std::sqrt(2.0);
  // vt is column-major D x D: V'(r, c) = vt[(c - 1) * D + (r - 1)].
  EXPECT_NEAR(std::fabs(vt[0]), h, 1e-6);
  EXPECT_NEAR(std::fabs(vt[2]), h, 1e-6);
  EXPECT_NEAR(std::fabs(vt[1]), h, 1e-6);
  EXPECT_NEAR(std::fabs(vt[3]), h, 1e-6);
  EXPECT_GT(vt[0] * vt[2], 0.0f);  // row 1 along (1, 1)
  EXPECT_LT(vt[1] * vt[3], 0.0f);  // row 2 along (1, -1)
}

// The LAPACK the program is linked with, pinned bit for bit: sgesvd's V' of
// a fixed 12 x 3 matrix (exact dyadic entries), as Debian's reference LAPACK
// 3.11 gives it (recorded from it). Another build, or an optimised BLAS
// behind it, changes last bits, and with them the cutting planes and every
// result file; this fails first.
TEST(LapackBuild, SgesvdBitForBit) {
  const int n = 12, D = 3;
  std::vector<real> w(static_cast<std::size_t>(n * D));
  for (int i = 1; i <= n; ++i) {
    const real a = (static_cast<real>(i) - 6.5f) / 4.0f;
    w[static_cast<std::size_t>(i - 1)] = a;
    w[static_cast<std::size_t>(n + i - 1)] = 0.5f * a + static_cast<real>((i * 7) % 5 - 2) / 16.0f;
    w[static_cast<std::size_t>(2 * n + i - 1)] = static_cast<real>((i * 5) % 7 - 3) / 8.0f - 0.25f * a;
  }
  // V', column-major.
  const real want_vt[9] = {0x1.bce7bap-1f, -0x1.89bf8ap-3f, -0x1.d2f674p-2f, 0x1.c1e2cp-2f, -0x1.fdd4d2p-4f,
                           0x1.c780e2p-1f, -0x1.d28bd8p-3f, -0x1.f263e4p-1f, -0x1.8429ep-6f};
  real vt[9];
  ASSERT_EQ(svd_right(n, D, w.data(), vt, lapack).info, 0);
  for (int k = 0; k < D * D; ++k)
    EXPECT_EQ(vt[k], want_vt[k]) << "row " << k % D + 1 << " column " << k / D + 1;
}

// Fewer rows than columns: all D rows of V' are still delivered, orthonormal.
TEST(SvdRight, FewerRowsThanColumnsGivesFullBasis) {
  const int n = 1, D = 3;
  real w[3] = {3, 0, 4};
  real vt[9];
  for (real& v : vt) v = -99;
  EXPECT_EQ(svd_right(n, D, w, vt, lapack).info, 0);
  for (int r = 0; r < D; ++r) {
    for (int s = 0; s < D; ++s) {
      double dot = 0;
      for (int c = 0; c < D; ++c)
        dot += static_cast<double>(vt[c * D + r]) * static_cast<double>(vt[c * D + s]);
      EXPECT_NEAR(dot, r == s ? 1.0 : 0.0, 1e-6) << r << "," << s;
    }
  }
  EXPECT_NEAR(std::fabs(vt[0]), 0.6, 1e-6);  // row 1 along (3, 0, 4) / 5
  EXPECT_NEAR(std::fabs(vt[6]), 0.8, 1e-6);
}

// svd_right leaves the left vectors out; V' must be what the decomposition
// with the left vectors (JOBU = 'S') gives, to the bit, on every path of the
// routine: many rows (QR first), about as many rows as columns, fewer rows,
// nearly dependent columns and coarse dyadic values.
TEST(SvdRight, RightVectorsAsWithLeftVectors) {
  sim::Rng rng(20261222u);
  for (int round = 0; round < 3000; ++round) {
    const int D = round % 5 == 0 ? 1 + rng.below(6) : 2;
    const int n = 1 + rng.below(round % 3 == 0 ? 12 : 480);
    std::vector<real> a(static_cast<std::size_t>(n) * static_cast<std::size_t>(D));
    for (real& v : a) v = static_cast<real>(rng.uniform(-1.0, 1.0));
    if (round % 4 == 1 && D >= 2) {
      for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        a[static_cast<std::size_t>(n) + i] = 0.5f * a[i];
    }
    if (round % 7 == 3) {
      for (real& v : a) v = std::floor(v * 8.0f) / 8.0f;
    }
    std::vector<real> w = a;
    std::vector<real> vt(static_cast<std::size_t>(D * D));
    const int info = svd_right(n, D, w.data(), vt.data(), lapack).info;

    const char jobu = 'S', jobvt = n >= D ? 'S' : 'A';
    const int mn = std::min(n, D), lda = n, ldu = n, ldvt = D, query = -1;
    std::vector<real> s(static_cast<std::size_t>(mn)),
        u(static_cast<std::size_t>(n) * static_cast<std::size_t>(mn));
    std::vector<real> want(static_cast<std::size_t>(D * D));
    float best = 0;
    int want_info = 0;
    sgesvd_(&jobu, &jobvt, &n, &D, a.data(), &lda, s.data(), u.data(), &ldu, want.data(), &ldvt, &best,
            &query, &want_info, 1, 1);
    const int lwork = static_cast<int>(best);
    std::vector<real> work(static_cast<std::size_t>(lwork));
    sgesvd_(&jobu, &jobvt, &n, &D, a.data(), &lda, s.data(), u.data(), &ldu, want.data(), &ldvt, work.data(),
            &lwork, &want_info, 1, 1);
    ASSERT_EQ(info, want_info) << "round " << round;
    ASSERT_EQ(std::memcmp(vt.data(), want.data(), vt.size() * sizeof(real)), 0)
        << "round " << round << " n=" << n << " D=" << D;
  }
}

}  // namespace
}  // namespace kestal
