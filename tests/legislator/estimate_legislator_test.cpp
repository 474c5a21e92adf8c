// The coefficient-phase search of one legislator and its covariances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lapack_work.hpp"
#include "legislator_fixture.hpp"
#include "records/records.hpp"
#include "support/test_run.hpp"

namespace kestal {
namespace {

using testing::lapack;

using testing::block_nonzero;
using testing::StoreBuilder;
using testing::tables;

struct PhaseCase {
  const char* name;
  int ns, nserv, ndeg;
  int last_phase;  // M: the highest phase that runs
};

class XintPhases : public testing::RunTest, public ::testing::WithParamInterface<PhaseCase> {};

// Which phases run, and what they leave: lldeg equal from M on, cov0 and
// cov[M] filled and every other array zero, the higher start rows untouched,
// the rows' time values set only when a linear term was estimated.
TEST_P(XintPhases, PhasesAndCovariances) {
  const PhaseCase& k = GetParam();
  testing::SimSpec s;
  s.ns = k.ns;
  s.served = testing::range(1, k.nserv);
  s.drift = {0.05f, -0.04f};
  s.seed = 17;
  testing::simulate(s).build(st);
  // Start positions that move, so the start regression is not trivial.
  for (int c = 1; c <= k.nserv; ++c) {
    st.xleg(st.rowof(1, c), 1) = 0.1f + 0.03f * static_cast<real>(c);
    st.xleg(st.rowof(1, c), 2) = -0.2f + 0.01f * static_cast<real>(c * c % 5);
  }
  Basis tb;
  const int nserv = time_basis(st, 1, tb);
  ASSERT_EQ(nserv, k.nserv);
  Coef start;
  start_values(st, 1, nserv, tb, start, lapack);

  LegislatorEstimate r;
  testing::estimate(st, 1, st.nfirst, st.nlast, k.ndeg, r);
  const int M = k.last_phase;
  const int ns = k.ns;

  EXPECT_EQ(r.nvote, k.nserv * s.nrc);
  for (int m = M; m <= 3; ++m) EXPECT_EQ(r.lldeg[static_cast<std::size_t>(m)], r.lldeg[3]) << m;
  for (int m = 1; m <= M; ++m)
    EXPECT_LE(r.lldeg[static_cast<std::size_t>(m - 1)], r.lldeg[static_cast<std::size_t>(m)]);
  EXPECT_LT(r.lldeg[0], 0.0f);
  double rows = 0;
  for (int c = 1; c <= k.nserv; ++c) rows += static_cast<double>(st.llleg(st.rowof(1, c), 1));
  EXPECT_NEAR(rows, r.lldeg[static_cast<std::size_t>(M)], 1e-3);

  EXPECT_TRUE(block_nonzero(r.cov[0], ns));
  for (int m = 1; m <= 3; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(block_nonzero(r.cov[static_cast<std::size_t>(m)], 4 * ns), m == M);
  }
  for (int j = M + 2; j <= 4; ++j)
    for (int d = 1; d <= ns; ++d) EXPECT_EQ(r.coef(j, d), start(j, d)) << j;

  for (int l = 1; l <= nserv; ++l) {
    const int i = st.rowof(1, l);
    EXPECT_EQ(st.xleg(i, ns + 1), M >= 1 ? tb(l, 2) : 0.0f);
    if (M == 0) {
      EXPECT_EQ(st.xleg(i, 1), r.coef(1, 1));
    }
  }

  // The covariances are the inverses of the outer-product sums at the final
  // estimate (full rank here): S * cov = I.
  Grad lg;
  CovArrays S;
  for (auto& m : S) m.assign(kCovDim, kCovDim, 0.0f);
  EXPECT_EQ(testing::evaluate(st, 1, tb, r.coef, M, lg, S).L, r.lldeg[3]);
  for (int m : {0, M}) {
    const int n = (m + 1) * ns;
    const auto& C = r.cov[static_cast<std::size_t>(m)];
    const auto& Sm = S[static_cast<std::size_t>(m)];
    for (int p = 1; p <= n; ++p)
      for (int q = 1; q <= n; ++q) {
        double e = 0;
        for (int t = 1; t <= n; ++t) e += static_cast<double>(Sm(p, t)) * static_cast<double>(C(t, q));
        EXPECT_NEAR(e, p == q ? 1.0 : 0.0, 2e-3) << "cov" << m << ' ' << p << ',' << q;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, XintPhases,
    ::testing::Values(PhaseCase{"serv1", 2, 1, 3, 0}, PhaseCase{"serv2", 2, 2, 3, 0},
                      PhaseCase{"serv3", 1, 3, 3, 0}, PhaseCase{"serv4", 2, 4, 3, 0},
                      PhaseCase{"ndeg0", 2, 9, 0, 0}, PhaseCase{"ndeg1serv7", 2, 7, 1, 1},
                      PhaseCase{"ndeg1serv7one", 1, 7, 1, 1}, PhaseCase{"ndeg2serv5", 2, 5, 2, 1},
                      PhaseCase{"ndeg3serv6", 2, 6, 3, 2}, PhaseCase{"ndeg3serv8", 2, 8, 3, 3}),
    [](const auto& tp) { return std::string(tp.param.name); });

using XintSearch = testing::RunTest;

// The search moves uphill from poor start values: a legislator drifting
// right, starting from the same far position in every row, ends near the
// true path (constant -0.02, slope 0.28 in the time value).
TEST_F(XintSearch, FindsDriftingPath) {
  testing::SimSpec s;
  s.ns = 1;
  s.served = testing::range(1, 8);
  s.nrc = 60;
  s.x0 = {-0.3f, 0.0f};
  s.drift = {0.08f, 0.0f};
  s.seed = 23;
  testing::simulate(s).build(st);
  for (int c = 1; c <= 8; ++c) st.xleg(st.rowof(1, c), 1) = 0.5f;
  LegislatorEstimate r;
  testing::estimate(st, 1, 1, 8, 1, r);
  EXPECT_NEAR(r.coef(1, 1), -0.02, 0.15);
  EXPECT_NEAR(r.coef(2, 1), 0.28, 0.15);
}

// A phase 0 trial that leaves the unit circle is pulled back onto it and
// ends its iteration. Every vote pulls the legislator (start 0.9, one
// dimension) towards +2.5: iteration 1 evaluates its start and trials 1..12
// (trial 11 lands on 1.0 exactly, 12 outside); iterations 2 and 3 their start
// and trials 1, 2 (2 outside); no gain, so the search ends; then the final
// evaluation: 20 in all, where trials going on past the circle would need 79.
TEST_F(XintSearch, TrialOutsideUnitCircleEndsIteration) {
  StoreBuilder b;
  b.ns = 1;
  b.rows = {{.cong = 1, .id = 1, .x = {0.9f, 0}, .votes = "1111111111"},
            {.cong = 1, .id = 2, .x = {0, 0}, .votes = "6666666666"}};
  for (int k = 0; k < 10; ++k) b.rcs.push_back({.cong = 1, .spr = {-1.0f, 0}, .mid = {1.5f, 0}});
  b.build(st);
  LegislatorEstimate r;
  testing::estimate(st, 1, 1, 1, 3, r);
  EXPECT_EQ(r.coef(1, 1), 1.0f);
  EXPECT_EQ(st.xleg(1, 1), 1.0f);
  EXPECT_EQ(r.nevals, 20);
}

// No direction: without a usable cast vote (N = 0), or with every gradient
// sum zero (every roll call has zero spreads, so z = 0 whatever the
// position), the start values are kept, the rows hold one evaluation at
// them, and the log-likelihoods and covariances are zero.
TEST_F(XintSearch, NoDirectionKeepsStartValues) {
  struct Case {
    const char* name;
    char vote;  // legislator 1's vote on every roll call
    real spr;   // spreads of every roll call
    int nvote;
  };
  const Case cases[] = {{"no cast vote", '0', 0.3f, 0}, {"zero gradient", '1', 0.0f, 56}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    StoreBuilder b;
    for (int c = 1; c <= 7; ++c) {
      const real x = 0.1f * static_cast<real>(c);
      b.rows.push_back({.cong = c, .id = 1, .x = {x, -x}, .votes = std::string(8, k.vote)});
      b.rows.push_back({.cong = c, .id = 2, .x = {}, .votes = "16161616"});
      b.rows.push_back({.cong = c, .id = 3, .x = {}, .votes = "61616161"});
      for (int j = 0; j < 8; ++j) b.rcs.push_back({.cong = c, .spr = {k.spr, k.spr}, .mid = {0.2f, 0.1f}});
    }
    b.build(st);
    Basis tb;
    Coef start;
    start_values(st, 1, time_basis(st, 1, tb), tb, start, lapack);

    LegislatorEstimate r;
    for (auto& m : r.cov) m.fill(3.0f);  // left over from an earlier legislator
    testing::estimate(st, 1, 1, 7, 3, r);
    EXPECT_EQ(r.nvote, k.nvote);
    EXPECT_EQ(r.coef.v, start.v);
    for (real ll : r.lldeg) EXPECT_EQ(ll, 0.0f);
    for (const auto& m : r.cov) EXPECT_FALSE(block_nonzero(m, 8));
    EXPECT_EQ(r.nevals, 2);
    const real ln_half = tables(st).zlogcdf(tables(st).ntab);
    for (int c = 1; c <= 7; ++c) {
      const int i = st.rowof(1, c);
      EXPECT_EQ(st.xleg(i, 1), start(1, 1));
      EXPECT_EQ(st.xleg(i, 2), start(1, 2));
      EXPECT_EQ(st.xleg(i, 3), 0.0f);
      EXPECT_EQ(st.nvleg(i, 1), k.nvote / 7);
      EXPECT_NEAR(st.llleg(i, 1), k.nvote / 7 * static_cast<double>(ln_half), 1e-5);
    }
  }
}

// The covariance is the pseudo-inverse of the outer-product sums: every term
// z_p z_q / lambda_k formed in double, the terms summed in double from
// k = n down to 1, the sum rounded once. On this matrix the sum from k = 1 up
// rounds differently in some elements, so the order is pinned bit for bit.
TEST(XintPseudoInverse, SumsTermsFromTheLastEigenvalueDown) {
  const int n = 3;
  const real m[3][3] = {{4.0f, 0.75f, 1.5f}, {0.75f, 4.0f, 2.0f}, {1.5f, 2.0f, 4.0f}};
  Mat1<real> cov(kCovDim, kCovDim, 7.0f);  // 7: outside the block, left alone
  for (int q = 1; q <= n; ++q)
    for (int p = 1; p <= n; ++p) cov(p, q) = m[p - 1][q - 1];
  real lambda[3], z[9];
  ASSERT_EQ(eigen_sym(n, cov.col(1), kCovDim, lambda, z, lapack), 0);

  pseudo_inverse(n, cov.col(1), kCovDim, 0.0001f, SumOrder::kLastFirst, "xint", cov.col(1), kCovDim, lapack);
  int order_shows = 0;
  for (int q = 1; q <= n; ++q) {
    for (int p = 1; p <= n; ++p) {
      const auto term = [&](int k) {
        const real* zk = z + (k - 1) * n;
        return static_cast<double>(zk[p - 1]) * static_cast<double>(zk[q - 1]) /
               static_cast<double>(lambda[k - 1]);
      };
      double down = 0, up = 0;
      for (int k = n; k >= 1; --k) down += term(k);
      for (int k = 1; k <= n; ++k) up += term(k);
      EXPECT_EQ(cov(p, q), static_cast<real>(down)) << p << ',' << q;
      order_shows += static_cast<real>(up) != static_cast<real>(down);
    }
  }
  EXPECT_GT(order_shows, 0) << "the fixture no longer tells the two orders apart";
  EXPECT_EQ(cov(n + 1, 1), 7.0f);
  EXPECT_EQ(cov(1, n + 1), 7.0f);
}

// Phase 0: the message goes to the console and the run log once per
// dimension (the caller writes the lines estimate_legislator hands back), and the run goes
// on.
TEST(XintMajorError, PhaseZeroWritesPerDimension) {
  for (int ns : {1, 2}) {
    std::vector<std::string> lines;
    major_error(123, 0, lines, ns);
    EXPECT_EQ(lines, std::vector<std::string>(static_cast<std::size_t>(ns), " MAJOR ERROR   123"));
  }
}

// Phases 1-3: the run stops with one console line (status 1).
TEST(XintMajorError, LaterPhaseStopsRun) {
  for (int m = 1; m <= 3; ++m) {
    SCOPED_TRACE(m);
    std::vector<std::string> lines;
    try {
      major_error(4567, m, lines, 2);
      ADD_FAILURE() << "no stop";
    } catch (const Stop& s) {
      EXPECT_EQ(s.status(), 1);
      EXPECT_EQ(s.kind, Stop::kConsole);
      EXPECT_EQ(s.message, " MAJOR ERROR  4567");
    }
    EXPECT_TRUE(lines.empty());
  }
}

}  // namespace
}  // namespace kestal
