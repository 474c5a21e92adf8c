// The likelihood of one legislator's votes under a time path.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "legislator_fixture.hpp"
#include "support/test_run.hpp"
#include "support/tolerance.hpp"

namespace kestal {
namespace {

using testing::StoreBuilder;
using testing::tables;

struct ProxOut {
  real L = 0;
  int N = 0;
  Grad lgrad;
  CovArrays cov;
  ProxOut() {
    for (auto& m : cov) m.assign(kCovDim, kCovDim, 0.0f);
  }
};

void run_prox(Store& st, int id, const Basis& tb, const Coef& c, int mdeg, ProxOut& o) {
  const LegFit f = testing::evaluate(st, id, tb, c, mdeg, o.lgrad, o.cov);
  o.L = f.L;
  o.N = f.N;
}

// Log-likelihood of legislator 1's votes in double with the exact normal
// distribution function (no table), positions from all four coefficient rows.
double smooth_loglik(const Store& st, const Basis& tb, const Coef& c) {
  const int ns = st.ns;
  double L = 0;
  int l = 0;
  for (int cg = st.nfirst; cg <= st.nlast; ++cg) {
    if (!st.present(1, cg)) continue;
    ++l;
    const int i = st.rowof(1, cg);
    double x[2] = {0, 0};
    for (int d = 1; d <= ns; ++d)
      for (int j = 1; j <= 4; ++j) x[d - 1] += static_cast<double>(c(j, d)) * static_cast<double>(tb(l, j));
    for (int jj = 1; jj <= st.kcong(cg, 2); ++jj) {
      const int j = st.roff(cg) + jj;
      if (!st.rcok(j) || st.lmiss(i, jj)) continue;
      double uc = 0, uo = 0;
      for (int d = 1; d <= ns; ++d) {
        const double w2 = static_cast<double>(st.w(d)) * static_cast<double>(st.w(d));
        const double ya = x[d - 1] - static_cast<double>(st.mid(j, d)) + static_cast<double>(st.spr(j, d));
        const double na = x[d - 1] - static_cast<double>(st.mid(j, d)) - static_cast<double>(st.spr(j, d));
        const bool yea = st.lyea(i, jj);
        uc -= w2 * (yea ? ya * ya : na * na);
        uo -= w2 * (yea ? na * na : ya * ya);
      }
      const double z = static_cast<double>(st.w(ns + 1)) * (std::exp(uc) - std::exp(uo));
      L += std::log(0.5 * std::erfc(-z / std::sqrt(2.0)));
    }
  }
  return L;
}

class ProxGradient : public testing::RunTest, public ::testing::WithParamInterface<int> {};

// Oracle: a central finite difference of the smooth log-likelihood. lgrad is
// that derivative times -sqrt(2 pi) / (2 beta), for every order whatever mdeg
// is, up to the grid rounding of z in the table lookup (seen: below 0.0006
// absolute on sums of order 60).
TEST_P(ProxGradient, MatchesFiniteDifference) {
  const int mdeg = GetParam();
  testing::SimSpec s;
  s.served = testing::range(1, 7);
  s.nrc = 30;
  s.seed = 11;
  testing::simulate(s).build(st);
  Basis tb;
  ASSERT_EQ(time_basis(st, 1, tb), 7);

  sim::Rng rng(5);
  Coef c;
  for (int j = 1; j <= 4; ++j)
    for (int d = 1; d <= 2; ++d) c(j, d) = j <= mdeg + 1 ? static_cast<real>(rng.uniform(-0.3, 0.3)) : 0.0f;
  Coef given = c;  // rows beyond mdeg + 1 must not be read
  for (int j = mdeg + 2; j <= 4; ++j)
    for (int d = 1; d <= 2; ++d) given(j, d) = 9.0f;

  ProxOut o;
  run_prox(st, 1, tb, given, mdeg, o);
  ASSERT_EQ(o.N, 7 * 30);
  EXPECT_NEAR(o.L, smooth_loglik(st, tb, c), 0.02);

  const double beta = st.w(3);
  const double scale = -std::sqrt(2 * M_PI) / (2 * beta);
  const double h = 1e-5;
  for (int j = 1; j <= 4; ++j) {
    for (int d = 1; d <= 2; ++d) {
      Coef cp = c, cm = c;
      cp(j, d) = static_cast<real>(static_cast<double>(c(j, d)) + h);
      cm(j, d) = static_cast<real>(static_cast<double>(c(j, d)) - h);
      const double dh = static_cast<double>(cp(j, d)) - static_cast<double>(cm(j, d));
      const double deriv = (smooth_loglik(st, tb, cp) - smooth_loglik(st, tb, cm)) / dh;
      EXPECT_TRUE(testing::near_rel(o.lgrad(j, d), deriv * scale, 1e-4, 50.0))
          << "order " << j << " dimension " << d;
    }
  }
}

// The outer-product sums: cov0 is the constant-term block of cov[mdeg] (the
// same terms in the same order, so bit for bit), both symmetric with a
// non-negative diagonal; every other array is zero on its leading block.
TEST_P(ProxGradient, OuterProductArrays) {
  const int mdeg = GetParam();
  testing::SimSpec s;
  s.served = testing::range(1, 7);
  s.seed = 3;
  testing::simulate(s).build(st);
  Basis tb;
  time_basis(st, 1, tb);
  Coef c;
  c(1, 1) = 0.2f, c(1, 2) = -0.1f, c(2, 1) = 0.1f, c(3, 2) = -0.05f, c(4, 1) = 0.02f;
  ProxOut o;
  for (auto& m : o.cov) m.fill(4.0f);  // stale values from an earlier call
  run_prox(st, 1, tb, c, mdeg, o);

  const int n = (mdeg + 1) * 2;
  const Mat1<real>& cm = o.cov[static_cast<std::size_t>(mdeg)];
  for (int q = 1; q <= 8; ++q)
    for (int p = 1; p <= 8; ++p) {
      if (p <= 2 && q <= 2) {
        EXPECT_EQ(o.cov[0](p, q), cm(p, q));
      }
      if (p <= n && q <= n) {
        EXPECT_EQ(cm(p, q), cm(q, p));
      } else {
        EXPECT_EQ(cm(p, q), 0.0f) << p << ',' << q;
      }
      for (int k = 1; k <= 3; ++k)
        if (k != mdeg) {
          EXPECT_EQ(o.cov[static_cast<std::size_t>(k)](p, q), 0.0f) << k;
        }
    }
  for (int p = 1; p <= n; ++p) EXPECT_GT(cm(p, p), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Degrees, ProxGradient, ::testing::Values(0, 1, 2, 3));

using ProxVote = testing::RunTest;

// One vote, by hand: the worked vote of the voting model (w = 1, 0.5, beta 5;
// x = (0.2, -0.1), mid = (0.1, 0), spr = (0.3, 0.2)), the exact tie (spreads
// zero: z = 0, not wrong) and a tiny negative z that still reads the centre
// entry but counts as wrong.
TEST_F(ProxVote, SingleVoteTable) {
  struct Case {
    const char* name;
    std::array<real, 2> x, mid, spr;
    char vote;
    double lp;
    int wrong;
  };
  const Case cases[] = {
      {"worked yea", {0.2f, -0.1f}, {0.1f, 0.0f}, {0.3f, 0.2f}, '1', -1.11646, 1},
      {"worked nay", {0.2f, -0.1f}, {0.1f, 0.0f}, {0.3f, 0.2f}, '6', -0.39666, 0},
      {"tie", {0.2f, -0.1f}, {0.1f, 0.0f}, {0.0f, 0.0f}, '1', -0.6931472, 0},
      {"tiny negative", {0.2f, 0.0f}, {0.0f, 0.0f}, {1e-6f, 0.0f}, '1', -0.6931472, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    StoreBuilder b;
    b.rows = {{.cong = 1, .id = 1, .x = k.x, .votes = std::string(1, k.vote)},
              {.cong = 1, .id = 2, .x = {}, .votes = k.vote == '1' ? "6" : "1"}};
    b.rcs = {{.cong = 1, .spr = k.spr, .mid = k.mid}};
    b.build(st);
    Basis tb;
    time_basis(st, 1, tb);
    Coef c;
    c(1, 1) = k.x[0], c(1, 2) = k.x[1];
    ProxOut o;
    run_prox(st, 1, tb, c, 0, o);
    EXPECT_EQ(o.N, 1);
    EXPECT_NEAR(o.L, k.lp, 1e-5);
    EXPECT_EQ(st.llleg(1, 1), o.L);
    EXPECT_EQ(st.nvleg(1, 1), 1);
    EXPECT_EQ(st.nvleg(1, 3), k.wrong);
  }
}

using ProxAddressing = testing::RunTest;

// Roll-call addressing and the row statistics. Legislator 1 serves 2, 4, 5
// of the range 2..5; congress 1 (below the range) and 3 (not served) have
// roll calls of their own. Every roll call he should read has zero spreads
// (z = 0 exactly, ln 0.5, no gradient); every other one has spreads that
// would change L. His rcok = 0 roll call and his not-voting code count
// nowhere.
TEST_F(ProxAddressing, ReadsOwnRollCallsAndWritesRows) {
  StoreBuilder b;
  const StoreBuilder::RollCall zero{.cong = 0, .spr = {0, 0}, .mid = {0.3f, -0.2f}};
  const StoreBuilder::RollCall far{.cong = 0, .spr = {0.4f, 0.3f}, .mid = {0, 0}};
  struct Cong {
    int c;
    std::vector<StoreBuilder::RollCall> rcs;
    std::string v1, v2, v3;  // votes of legislators 1 (empty: absent), 2, 3
  };
  const std::vector<Cong> congs = {
      {1, {far, far, far}, "", "111", "666"},
      {2, {zero, zero, zero, zero}, "1111", "1661", "6116"},
      {3, {far, far, far, far, far}, "", "11111", "66666"},
      {4, {zero, far}, "61", "11", "61"},  // roll call 2: all yea, not usable
      {5, {zero, far, zero}, "106", "111", "666"},
  };
  for (const Cong& k : congs) {
    for (auto rc : k.rcs) {
      rc.cong = k.c;
      b.rcs.push_back(rc);
    }
    if (!k.v1.empty()) b.rows.push_back({.cong = k.c, .id = 1, .x = {}, .votes = k.v1});
    b.rows.push_back({.cong = k.c, .id = 2, .x = {7, 7}, .votes = k.v2});
    b.rows.push_back({.cong = k.c, .id = 3, .x = {7, 7}, .votes = k.v3});
  }
  b.build(st, 2, 5);
  ASSERT_EQ(st.rcok(st.roff(4) + 2), 0);

  Basis tb;
  ASSERT_EQ(time_basis(st, 1, tb), 3);
  Coef c;
  c(1, 1) = 0.1f, c(1, 2) = -0.2f, c(2, 1) = 0.2f, c(2, 2) = 0.4f;
  ProxOut o;
  run_prox(st, 1, tb, c, 1, o);

  const real ln_half = tables(st).zlogcdf(tables(st).ntab);
  EXPECT_EQ(o.N, 7);
  EXPECT_NEAR(o.L, 7 * static_cast<double>(ln_half), 1e-5);
  for (int j = 1; j <= 4; ++j)
    for (int d = 1; d <= 2; ++d) EXPECT_EQ(o.lgrad(j, d), 0.0f);

  const int counted[3] = {4, 1, 2};
  const int cong[3] = {2, 4, 5};
  const double t[3] = {-1, 0, 1};
  for (int l = 0; l < 3; ++l) {
    SCOPED_TRACE(cong[l]);
    const int i = st.rowof(1, cong[l]);
    EXPECT_EQ(st.nvleg(i, 1), counted[l]);
    EXPECT_EQ(st.nvleg(i, 3), 0);
    EXPECT_EQ(st.llleg(i, 1), static_cast<real>(counted[l] * static_cast<double>(ln_half)));
    EXPECT_EQ(st.xleg(i, 3), static_cast<real>(t[l]));
    EXPECT_EQ(st.xleg(i, 1), static_cast<real>(static_cast<double>(0.1f) + static_cast<double>(0.2f) * t[l]));
    EXPECT_EQ(st.xleg(i, 2),
              static_cast<real>(static_cast<double>(-0.2f) + static_cast<double>(0.4f) * t[l]));
  }
  // Other legislators' rows are not touched.
  EXPECT_EQ(st.xleg(st.rowof(2, 2), 1), 7.0f);
  EXPECT_EQ(st.nvleg(st.rowof(2, 2), 1), 0);

  // Degree 0: the constants everywhere and time value 0.
  run_prox(st, 1, tb, c, 0, o);
  for (int cg : cong) {
    EXPECT_EQ(st.xleg(st.rowof(1, cg), 1), 0.1f);
    EXPECT_EQ(st.xleg(st.rowof(1, cg), 3), 0.0f);
  }
}

}  // namespace
}  // namespace kestal
