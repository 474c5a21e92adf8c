// The roll-call estimation: the two phases, the choice of the kept trial and
// the whole search.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cutting/cutting.hpp"
#include "generated_congress.hpp"
#include "likelihood/likelihood.hpp"
#include "rollcall/rollcall_search.hpp"
#include "rollcall_support.hpp"
#include "support/test_run.hpp"

namespace kestal::testing {
namespace {

RcContext context(Store& st, int jj) {
  tables(st);
  RcContext ctx;
  ctx.rc = RollCall::of(st, 1, jj);
  return ctx;
}

struct Estimate {
  int nv = 0;
  real loglik = 0;
  real mid[2] = {}, spr[2] = {};
  long evals = 0;
};

Estimate estimate(Store& st, int jj, const real* mid0, const real* spr0) {
  Estimate e;
  for (int d = 0; d < 2; ++d) {
    e.mid[d] = mid0[d];
    e.spr[d] = spr0[d];
  }
  tables(st);
  const RcEstimate r = estimate_rollcall(RollCall::of(st, 1, jj), e.mid, e.spr);
  e.nv = r.nv;
  e.loglik = r.loglik;
  e.evals = r.evals;
  return e;
}

double norm(const real* v, int ns) {
  double s = 0;
  for (int d = 0; d < ns; ++d) s += static_cast<double>(v[d]) * static_cast<double>(v[d]);
  return std::sqrt(s);
}

// ---- The kept trial ----

struct ChoiceCase {
  const char* name;
  std::vector<real> g;
  int chosen;
};

class TrialChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(TrialChoice, LastAfterTheSharedSort) {
  std::vector<real> g = GetParam().g;
  EXPECT_EQ(sort_keep_last(g.data(), static_cast<int>(g.size())), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Trials, TrialChoice,
    ::testing::Values(
        // Equal keys stay in trial order: the farthest trial is kept.
        ChoiceCase{"all_25_equal", std::vector<real>(25, 0.625f), 25},
        ChoiceCase{"projected_at_trial_9_all_equal", std::vector<real>(9, 0.5f), 9},
        ChoiceCase{"single_trial", {0.7f}, 1},
        ChoiceCase{
            "interior_maximum", {0.60f, 0.61f, 0.62f, 0.63f, 0.64f, 0.65f, 0.66f, 0.64f, 0.62f, 0.60f}, 7}),
    [](const ::testing::TestParamInfo<ChoiceCase>& i) { return std::string(i.param.name); });

// ---- Spread phase ----

struct FloorCase {
  const char* name;
  real start[2];
  real after[2];
};

class SpreadFloor : public testing::RunTest, public ::testing::WithParamInterface<FloorCase> {};

// Every voter sits at the midpoint, so the spread direction is exactly zero:
// the spread phase ends after its first evaluation with the spreads as step 1
// left them (|spread| <= 0.001 replaced by 0.03, others kept).
TEST_P(SpreadFloor, SmallStartSpreadsReplacedBeforeFirstEvaluation) {
  const FloorCase& p = GetParam();
  StoreBuilder b;
  const char votes[] = {'1', '6', '6', '1', '6', '9'};
  for (int i = 0; i < 6; ++i) {
    StoreBuilder::Row r;
    r.id = i + 1;
    r.x = {0.2f, -0.35f};
    r.votes = std::string(1, votes[i]);
    b.rows.push_back(r);
  }
  b.rcs.push_back({});
  b.build(st);
  real mid[2] = {0.2f, -0.35f};
  real spr[2] = {p.start[0], p.start[1]};
  RcContext ctx = context(st, 1);
  RcPhaseTrace tr;
  rc_spread_phase(ctx, mid, spr, &tr);
  EXPECT_TRUE(tr.stopped_on_dir);
  EXPECT_EQ(tr.niter, 0);
  EXPECT_EQ(ctx.evals, 1);
  EXPECT_EQ(ctx.last.nv, 5);
  EXPECT_EQ(spr[0], p.after[0]);
  EXPECT_EQ(spr[1], p.after[1]);
  EXPECT_EQ(mid[0], 0.2f);
  EXPECT_EQ(mid[1], -0.35f);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, SpreadFloor,
    ::testing::Values(FloorCase{"zero", {0.0f, 0.0f}, {0.03f, 0.03f}},
                      FloorCase{"at_floor", {0.001f, -0.001f}, {0.03f, 0.03f}},
                      FloorCase{"inside_floor", {-0.0005f, 0.4f}, {0.03f, 0.4f}},
                      FloorCase{"just_above_floor", {0.0011f, -0.0011f}, {0.0011f, -0.0011f}},
                      FloorCase{"ordinary", {-0.25f, 0.3f}, {-0.25f, 0.3f}}),
    [](const ::testing::TestParamInfo<FloorCase>& i) { return std::string(i.param.name); });

// ---- Searches on generated congresses, one and two dimensions ----

class Search : public testing::RunTest, public ::testing::WithParamInterface<int> {};

// With beta = 0 every z is 0, so every trial has the same geometric mean
// (0.5 up to the rounding of the running sum) while the directions are not zero: each line search keeps trial
// 25, and each phase stops at iteration 3, the first that tests the gain.
TEST_P(Search, EqualTrialsKeepTheFarthestAndStopAtIterationThree) {
  const int ns = GetParam();
  build_generated_congress(st, ns, 50, 2, 555u + static_cast<unsigned>(ns), 0.0f, 0.05);
  real mid[2] = {0.0f, 0.0f};
  real spr[2] = {0.2f, -0.3f};
  RcContext ctx = context(st, 1);
  RcPhaseTrace sp, mp;
  rc_spread_phase(ctx, mid, spr, &sp);
  rc_midpoint_phase(ctx, mid, spr, &mp);
  for (const RcPhaseTrace* t : {&sp, &mp}) {
    EXPECT_FALSE(t->stopped_on_dir);
    ASSERT_EQ(t->niter, 3);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(t->ntrial[k], 25);
      EXPECT_EQ(t->chosen[k], 25);
      EXPECT_FALSE(t->reset[k]);
      EXPECT_EQ(t->best[k], t->best[0]);  // the same single-precision sum every time
      EXPECT_NEAR(t->best[k], 0.5f, 1e-5);
    }
  }
  // Each kept trial lies 24 steps of 0.01 from its base.
  EXPECT_NEAR(norm(mp.mid[0], ns), 0.24, 1e-5);
  EXPECT_EQ(ctx.evals, 2 * 3 * 26);
}

// A start midpoint outside the unit sphere is pulled onto it by trial 1 of
// the first midpoint iteration, which is that line search's only trial; every
// later iteration ends inside or on the sphere.
TEST_P(Search, OutsideStartMidpointProjectedInOneTrial) {
  const int ns = GetParam();
  build_generated_congress(st, ns, 80, 1, 31u + static_cast<unsigned>(ns), 5.0f, 0.05);
  const real start[2] = {ns == 1 ? -1.6f : 0.9f, 1.2f};
  real mid[2] = {start[0], start[1]};
  real spr[2] = {0.3f, 0.2f};
  RcContext ctx = context(st, 1);
  RcPhaseTrace tr;
  rc_midpoint_phase(ctx, mid, spr, &tr);
  ASSERT_GE(tr.niter, 1);
  EXPECT_EQ(tr.ntrial[0], 1);
  EXPECT_EQ(tr.chosen[0], 1);
  const double r0 = norm(start, ns);
  EXPECT_NEAR(norm(tr.mid[0], ns), 1.0, 1e-6);
  for (int d = 0; d < ns; ++d) EXPECT_NEAR(tr.mid[0][d], static_cast<double>(start[d]) / r0, 1e-6);
  for (int k = 0; k < tr.niter; ++k) EXPECT_LE(norm(tr.mid[k], ns), 1.0 + 1e-6) << "iteration " << k + 1;
  EXPECT_EQ(spr[0], 0.3f);  // the midpoint phase leaves the spreads alone
  EXPECT_EQ(spr[1], 0.2f);

  const Estimate e = estimate(st, 1, start, spr);
  EXPECT_LE(norm(e.mid, ns), 1.0 + 1e-6);
}

// Zero spreads make every z zero and gmid exactly zero: the midpoint phase
// has no line to search and ends without moving.
TEST_P(Search, ZeroMidpointDirectionEndsMidpointPhaseInPlace) {
  const int ns = GetParam();
  build_generated_congress(st, ns, 40, 1, 8u + static_cast<unsigned>(ns), 5.0f, 0.0);
  real mid[2] = {0.1f, -0.4f};
  real spr[2] = {0.0f, 0.0f};
  RcContext ctx = context(st, 1);
  RcPhaseTrace tr;
  rc_midpoint_phase(ctx, mid, spr, &tr);
  EXPECT_TRUE(tr.stopped_on_dir);
  EXPECT_EQ(tr.niter, 0);
  EXPECT_EQ(ctx.evals, 1);
  EXPECT_EQ(mid[0], 0.1f);
  EXPECT_EQ(mid[1], -0.4f);
}

// The whole search from ordinary starts: the geometric mean probability of
// the estimate is never below that of the start (which is inside the ball,
// with spreads above the floor), the returned loglik, nv and counters are the
// kernel's at the estimate, and the work stays within 2605 evaluations.
TEST_P(Search, EstimateNeverLowersGeometricMeanOfStart) {
  const int ns = GetParam();
  const int nrc = 12;
  const GeneratedCongress g =
      build_generated_congress(st, ns, 120, nrc, 2024u + static_cast<unsigned>(ns), 5.0f, 0.05);
  Uniform01 u(4242u);
  int improved = 0;
  for (int jj = 1; jj <= nrc; ++jj) {
    SCOPED_TRACE("jj=" + std::to_string(jj));
    real mid0[2] = {0, 0}, spr0[2] = {0, 0};
    for (int d = 0; d < ns; ++d) {
      const std::size_t j = static_cast<std::size_t>(jj - 1), k = static_cast<std::size_t>(d);
      mid0[d] = g.mid[j][k] + static_cast<real>(u.in(-0.3, 0.3));
      spr0[d] = g.spr[j][k] * static_cast<real>(u.in(0.3, 1.5));
    }
    const double r = norm(mid0, ns);
    if (r > 0.95)
      for (int d = 0; d < ns; ++d) mid0[d] = static_cast<real>(static_cast<double>(mid0[d]) * (0.95 / r));
    const KernelResult k0 = kernel(st, jj, mid0, spr0);
    const real g0 = gmp(k0.loglik, k0.nv);

    const Estimate e = estimate(st, jj, mid0, spr0);
    const KernelResult k = kernel(st, jj, e.mid, e.spr);
    const real g1 = gmp(e.loglik, e.nv);
    EXPECT_GE(g1, g0);
    improved += g1 > g0 + 0.001f;
    EXPECT_EQ(e.nv, k0.nv);
    EXPECT_EQ(e.loglik, k.loglik);
    EXPECT_LE(e.evals, 2605);
    EXPECT_LE(norm(e.mid, ns), 1.0 + 1e-6);
    for (int d = 0; d < ns; ++d) EXPECT_GT(std::fabs(e.spr[d]), 0.001f);
    // The counters are the ones the kernel leaves at the estimate.
    kernel(st, jj, mid0, spr0);
    real mid[2] = {mid0[0], mid0[1]}, spr[2] = {spr0[0], spr0[1]};
    const RcEstimate est = estimate_rollcall(RollCall::of(st, 1, jj), mid, spr);
    const Counts& got = est.counts;
    EXPECT_EQ(est.loglik, e.loglik);
    EXPECT_EQ(got.ncorr, k.ncorr);
    EXPECT_EQ(got.ncyea, k.ncyea);
    EXPECT_EQ(got.nwyea, k.nwyea);
    EXPECT_EQ(got.nwnay, k.nwnay);
    EXPECT_EQ(got.ncnay, k.ncnay);
  }
  EXPECT_GE(improved, nrc / 2);  // the searches did move
}

// Start spreads at or below the floor act exactly as the reset value 0.03.
TEST_P(Search, FloorStartSpreadsSearchAsFromResetValue) {
  const int ns = GetParam();
  build_generated_congress(st, ns, 100, 3, 606u + static_cast<unsigned>(ns), 5.0f, 0.05);
  for (int jj = 1; jj <= 3; ++jj) {
    const real mid0[2] = {0.1f, 0.1f};
    const real floor_start[2] = {0.0f, -0.0008f};
    const real reset_start[2] = {0.03f, 0.03f};
    const Estimate a = estimate(st, jj, mid0, floor_start);
    const Estimate b = estimate(st, jj, mid0, reset_start);
    EXPECT_EQ(a.loglik, b.loglik);
    EXPECT_EQ(a.evals, b.evals);
    for (int d = 0; d < ns; ++d) {
      EXPECT_EQ(a.mid[d], b.mid[d]);
      EXPECT_EQ(a.spr[d], b.spr[d]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OneAndTwo, Search, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::to_string(i.param) + "d";
                         });

}  // namespace
}  // namespace kestal::testing
