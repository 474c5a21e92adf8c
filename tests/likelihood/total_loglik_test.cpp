#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "likelihood_support.hpp"
#include "parallel/workers.hpp"
#include "support/store_builder.hpp"
#include "support/test_run.hpp"
#include "support/tolerance.hpp"

namespace kestal {
namespace {

using testing::Plog;
using testing::StoreBuilder;
using testing::tables;

// ---- One vote ----

struct VoteCase {
  const char* what;
  std::array<real, 3> w;
  std::array<real, 2> x, mid, spr;
  char digit;
  int entry;                    // table entry the vote selects
  int wrong;                    // nvleg(i,4): z < 0
  std::array<int, 5> counters;  // ncorr, ncyea, nwyea, nwnay, ncnay
};

std::ostream& operator<<(std::ostream& os, const VoteCase& c) { return os << c.what; }

// ln Phi(z(w)) of one vote in double with the exact normal distribution: the
// oracle for the gradient terms (a central difference of it).
double vote_loglik(const VoteCase& c, const std::array<double, 3>& w) {
  double uy = 0, un = 0;
  for (int d = 0; d < 2; ++d) {
    const double dy = double(c.x[d]) - double(c.mid[d]) + double(c.spr[d]);
    const double dn = double(c.x[d]) - double(c.mid[d]) - double(c.spr[d]);
    uy -= w[d] * w[d] * dy * dy;
    un -= w[d] * w[d] * dn * dn;
  }
  const bool yea = c.digit == '1';
  const double z = w[2] * (std::exp(yea ? uy : un) - std::exp(yea ? un : uy));
  return std::log(0.5 * std::erfc(-z / std::sqrt(2.0)));
}

class OneVote : public Plog, public ::testing::WithParamInterface<VoteCase> {};

TEST_P(OneVote, ModelLookupAndCounters) {
  const VoteCase& c = GetParam();
  StoreBuilder b;
  b.weights = {c.w[0], c.w[1], c.w[2]};
  b.rows = {{.cong = 1, .id = 1, .x = c.x, .votes = std::string(1, c.digit)}};
  b.rcs = {{.cong = 1, .spr = c.spr, .mid = c.mid}};
  b.build(st);
  st.rcok(1) = 1;  // a lone voter is unanimous; let the vote enter

  const LoglikFit fit = evaluate(1, 1);
  const real loglik = fit.rounded;
  const auto& grad = fit.grad_sums;

  const real lp = tables(st).zlogcdf(c.entry);
  EXPECT_EQ(st.llleg(1, 2), lp) << c.what;
  EXPECT_EQ(loglik, lp);
  EXPECT_EQ(st.nvleg(1, 2), 1);
  EXPECT_EQ(st.nvleg(1, 4), c.wrong);
  EXPECT_EQ((std::array<int, 5>{counts.ncorr, counts.ncyea, counts.nwyea, counts.nwnay, counts.ncnay}),
            c.counters);

  // The one row's gradient sums: g_1, g_2, g_beta, then their squares.
  // The table probability sits on the 0.0001 grid, so the analytic terms
  // agree with the exact derivative to about 1e-4 relative.
  const std::array<double, 3> w0 = {c.w[0], c.w[1], c.w[2]};
  for (int m = 0; m < 3; ++m) {
    std::array<double, 3> hi = w0, lo = w0;
    const double h = 1e-6;
    hi[static_cast<std::size_t>(m)] += h;
    lo[static_cast<std::size_t>(m)] -= h;
    const double fd = (vote_loglik(c, hi) - vote_loglik(c, lo)) / (2 * h);
    EXPECT_TRUE(testing::near_rel(grad[static_cast<std::size_t>(m + 1)], fd, 1e-3, 1e-6))
        << c.what << " m=" << m;
    const double g = grad[static_cast<std::size_t>(m + 1)];
    EXPECT_TRUE(testing::near_rel(grad[static_cast<std::size_t>(m + 4)], g * g, 1e-6, 1e-24))
        << c.what << " m=" << m;
  }
}

// The worked vote: a = (0.16, 0.01), b = (0.04, 0.09); z = -0.446985 for yea.
constexpr std::array<real, 3> kW = {1.0f, 0.5f, 5.0f};
using testing::kMid;
using testing::kSpr;
using testing::kX;
using testing::two_congress_store;

INSTANTIATE_TEST_SUITE_P(
    Plog, OneVote,
    ::testing::Values(
        VoteCase{"worked yea", kW, kX, kMid, kSpr, '1', 45531, 1, {0, 0, 1, 0, 0}},
        VoteCase{"worked nay", kW, kX, kMid, kSpr, '6', 54471, 0, {1, 0, 0, 0, 1}},
        // Halfway between the outcomes: z = 0, a tie counted as correct.
        VoteCase{"tie", kW, {0.0f, 0.5f}, {0.0f, 0.0f}, {0.3f, 0.0f}, '1', 50001, 0, {1, 1, 0, 0, 0}},
        // z = -8.9e-6 rounds to the centre but still counts as predicted wrong.
        VoteCase{"tiny negative z", {1.0f, 0.5f, 0.0001f}, kX, kMid, kSpr, '1', 50001, 1, {0, 0, 1, 0, 0}},
        // beta < 0: the sign of z and the distance classification disagree.
        VoteCase{"negative beta", {1.0f, 0.5f, -5.0f}, kX, kMid, kSpr, '1', 54471, 0, {0, 0, 1, 0, 0}}));

TEST_F(Plog, WorkedVoteProbabilities) {
  // The values the worked vote's entries hold.
  EXPECT_NEAR(tables(st).zcdf(45531), 0.32744, 5e-6);
  EXPECT_NEAR(tables(st).zlogcdf(45531), -1.11646, 5e-6);
  EXPECT_NEAR(tables(st).zcdf(54471), 0.67256, 5e-6);
  EXPECT_NEAR(tables(st).zlogcdf(54471), -0.39666, 5e-6);
}

// ---- Rows and ranges ----

TEST_F(Plog, RowsWithoutUsableVotesAndRowsOutsideTheRange) {
  two_congress_store().build(st, 1, 1);
  ASSERT_EQ(st.rcok(3), 0);
  for (int i = 1; i <= 6; ++i) {
    st.llleg(i, 2) = 7.0f;
    st.nvleg(i, 2) = 7;
    st.nvleg(i, 4) = 7;
  }
  const real loglik = evaluate(1, 1).rounded;

  const real y = tables(st).zlogcdf(45531), n = tables(st).zlogcdf(54471);
  struct RowResult {
    int i;
    real ll;
    int nv, wrong;
  };
  const RowResult expect[] = {{1, sgl(double(y) + double(n)), 2, 1}, {2, 0.0f, 0, 0}, {3, 0.0f, 0, 0},
                              {4, sgl(double(n) + double(y)), 2, 1}, {5, 7.0f, 7, 7}, {6, 7.0f, 7, 7}};
  for (const RowResult& r : expect) {
    EXPECT_EQ(st.llleg(r.i, 2), r.ll) << "row " << r.i;
    EXPECT_EQ(st.nvleg(r.i, 2), r.nv) << "row " << r.i;
    EXPECT_EQ(st.nvleg(r.i, 4), r.wrong) << "row " << r.i;
  }
  EXPECT_EQ(counts.ncorr, 2);
  EXPECT_EQ(counts.nwyea, 2);
  EXPECT_EQ(counts.ncnay, 2);
  // loglik is the extended total rounded once.
  EXPECT_EQ(loglik, sgl((double(y) + double(n)) + (double(n) + double(y))));

  // Congress 2 alone starts at the right offsets and leaves congress 1 alone.
  evaluate(2, 2);
  EXPECT_EQ(st.llleg(1, 2), expect[0].ll);
  EXPECT_EQ(st.llleg(5, 2), sgl(double(y) + double(n)));
  EXPECT_EQ(st.llleg(6, 2), sgl(double(n) + double(y)));
  EXPECT_EQ(counts.ncorr, 2);  // counters recounted, not accumulated
}

TEST_F(Plog, ReturnsTheExtendedTotalNotTheRunningSum) {
  // 2000 equal votes: the double total is exact (2000 lp), the single running
  // sum drifts; the fit carries both (the run log prints both), and the
  // searches' objective is the total.
  constexpr int kVotes = 2000;
  StoreBuilder b;
  b.rows = {{.cong = 1, .id = 1, .x = kX, .votes = std::string(kVotes, '1')}};
  b.rcs.assign(kVotes, {.cong = 1, .spr = kSpr, .mid = kMid});
  b.build(st);
  for (int j = 1; j <= kVotes; ++j) st.rcok(j) = 1;
  const LoglikFit fit = evaluate(1, 1);

  const real lp = tables(st).zlogcdf(45531);
  real running = 0;
  for (int v = 0; v < kVotes; ++v) running = running + lp;
  const double total = kVotes * double(lp);
  ASSERT_NE(double(running), total);
  EXPECT_EQ(fit.rounded, sgl(total));
  EXPECT_EQ(fit.loglik, total);
  EXPECT_EQ(fit.lp_sum, running);
  EXPECT_EQ(st.llleg(1, 2), sgl(total));
}

}  // namespace
}  // namespace kestal
