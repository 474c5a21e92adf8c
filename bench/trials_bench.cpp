// The trial points of one line search evaluated one at a time (the value
// pass per point) against all together in one sweep (rollcall_loglik_trials,
// legislator_loglik_trials). Roll call: a synthetic congress of 440 rows with about 5%
// abstentions, 25 trial points along a spread line. Legislator: 10 served
// congresses of 500 roll calls, 25 trial constants (phase 0) or 10 trial
// slopes (phase 1). Argument: dimensions. Reported: votes evaluated per
// second (trial points times votes).

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "../tests/rollcall/generated_congress.hpp"
#include "legislator/legislator.hpp"
#include "legislator/legislator_trials.hpp"
#include "likelihood/likelihood.hpp"
#include "rollcall/rollcall.hpp"
#include "rollcall/rollcall_trials.hpp"
#include "support/drifting_legislator.hpp"
#include "support/store_builder.hpp"
#include "support/tables.hpp"

namespace {

using namespace kestal;

constexpr int kRows = 440;
constexpr int kRollCalls = 16;
constexpr int kTrialCount = 25;

using kestal::testing::tables;

// ---- Roll call ----

std::vector<RcTrialPoints> rc_setup(Store& st, int ns) {
  const kestal::testing::GeneratedCongress g =
      kestal::testing::build_generated_congress(st, ns, kRows, kRollCalls, 20240601u, 5.0f, 0.05);
  std::vector<RcTrialPoints> lines;
  for (int j = 0; j < kRollCalls; ++j) {
    RcTrialPoints p;
    p.n = kTrialCount;
    for (int t = 0; t < kTrialCount; ++t)
      for (int d = 0; d < ns; ++d) {
        p.mid[d][t] = g.mid[static_cast<std::size_t>(j)][static_cast<std::size_t>(d)];
        p.spr[d][t] = g.spr[static_cast<std::size_t>(j)][static_cast<std::size_t>(d)] *
                      (0.7f + 0.025f * static_cast<real>(t));
      }
    lines.push_back(p);
  }
  return lines;
}

void report(benchmark::State& state, long votes) {
  state.counters["votes_per_s"] = benchmark::Counter(static_cast<double>(votes), benchmark::Counter::kIsRate);
}

void BM_rc_trials_one_at_a_time(benchmark::State& state) {
  const int ns = static_cast<int>(state.range(0));
  Store st;
  const std::vector<RcTrialPoints> lines = rc_setup(st, ns);
  tables(st);
  long votes = 0;
  int jj = 0;
  for (auto _ : state) {
    const RcTrialPoints& p = lines[static_cast<std::size_t>(jj)];
    for (int t = 0; t < p.n; ++t) {
      const real mid[2] = {p.mid[0][t], p.mid[1][t]};
      const real spr[2] = {p.spr[0][t], p.spr[1][t]};
      const RcKernelFit f = rollcall_loglik_value(RollCall::of(st, 1, jj + 1), mid, spr);
      benchmark::DoNotOptimize(f.loglik);
      votes += f.nv;
    }
    jj = (jj + 1) % kRollCalls;
  }
  report(state, votes);
}
BENCHMARK(BM_rc_trials_one_at_a_time)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void rc_trials_batched(benchmark::State& state, int ns, LaneIsa isa) {
  if (!lane_isa_available(isa)) {
    state.SkipWithError("instruction set not available");
    return;
  }
  Store st;
  const std::vector<RcTrialPoints> lines = rc_setup(st, ns);
  long votes = 0;
  int jj = 0;
  for (auto _ : state) {
    RcVoters v;
    v.ns = ns;
    v.nl = st.nlegc(1);
    v.codes = st.lcol(1, jj + 1);
    for (int d = 0; d < ns; ++d) v.x[d] = st.xleg.col(d + 1) + st.loff(1);
    for (int d = 0; d <= ns; ++d) v.w[d] = st.w(d + 1);
    real ll[kMaxTrialPoints];
    const RcTrialSums r = rollcall_loglik_trials(v, lines[static_cast<std::size_t>(jj)], tables(st), ll, isa);
    benchmark::DoNotOptimize(ll);
    votes += static_cast<long>(r.nv) * kTrialCount;
    jj = (jj + 1) % kRollCalls;
  }
  report(state, votes);
}

// Argument: dimensions; the kernels built for the widest instruction set this
// machine runs.
void BM_rc_trials_batched(benchmark::State& state) {
  rc_trials_batched(state, static_cast<int>(state.range(0)), lane_isa());
}
BENCHMARK(BM_rc_trials_batched)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Two dimensions, the kernels of each build: argument 0 baseline, 1 AVX2,
// 2 AVX-512 (skipped where the machine lacks it).
void BM_rc_trials_batched_isa(benchmark::State& state) {
  rc_trials_batched(state, 2, static_cast<LaneIsa>(state.range(0)));
}
BENCHMARK(BM_rc_trials_batched_isa)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// ---- Legislator ----

struct LegSetup {
  Basis tb;
  std::vector<LegServedRow> rows;
  LegVotes v;
  LegTrialCoefs trials;
};

// Legislator 1 in congresses 1..10 of st (votes drawn from the model), trials
// along a line in coefficient row mdeg + 1.
LegSetup leg_setup(Store& st, int ns, int mdeg) {
  kestal::testing::SimSpec spec;  // as estimate_legislator_bench's
  spec.ns = ns;
  spec.ndeg = 1;
  for (int c = 1; c <= 10; ++c) spec.served.push_back(c);
  spec.nrc = 500;
  spec.x0 = {-0.16f, 0.28f};
  spec.drift = {0.04f, -0.02f};
  spec.stored = std::array<real, 2>{0.1f, 0.1f};
  spec.other = {0.0f, 0.0f};
  spec.seed = 2024;
  kestal::testing::simulate(spec).build(st);

  LegSetup s;
  time_basis(st, 1, s.tb);
  for (int c = 1; c <= 10; ++c) {
    LegServedRow r;
    r.codes = st.lrow(st.rowof(1, c));
    r.roff = st.roff(c);
    r.nrc = st.kcong(c, 2);
    for (int jo = 1; jo <= 4; ++jo) r.tb[jo - 1] = s.tb(c, jo);
    s.rows.push_back(r);
  }
  s.v.ns = ns;
  s.v.mdeg = mdeg;
  s.v.nserv = 10;
  s.v.rows = s.rows.data();
  s.v.rcok = st.rcok.data();
  for (int d = 0; d < ns; ++d) {
    s.v.mid[d] = st.mid.col(d + 1);
    s.v.spr[d] = st.spr.col(d + 1);
  }
  for (int d = 0; d <= ns; ++d) s.v.w[d] = st.w(d + 1);
  s.trials.n = mdeg == 0 ? kTrialCount : 10;
  for (int t = 0; t < s.trials.n; ++t)
    for (int d = 0; d < ns; ++d) {
      s.trials.coef[t][0][d] = 0.1f - 0.01f * static_cast<real>(t);
      if (mdeg == 1) s.trials.coef[t][1][d] = 0.02f * static_cast<real>(t);
    }
  return s;
}

void BM_leg_trials_one_at_a_time(benchmark::State& state) {
  const int ns = static_cast<int>(state.range(0));
  const int mdeg = static_cast<int>(state.range(1));
  Store st;
  const LegSetup s = leg_setup(st, ns, mdeg);
  tables(st);
  LegislatorEstimate scratch;
  Grad lgrad;
  long votes = 0;
  for (auto _ : state) {
    for (int t = 0; t < s.trials.n; ++t) {
      Coef c;
      for (int jo = 1; jo <= mdeg + 1; ++jo)
        for (int d = 1; d <= ns; ++d) c(jo, d) = s.trials.coef[t][jo - 1][d - 1];
      const LegFit f =
          legislator_loglik(Legislator{&st, 1, &s.tb}, c, mdeg, scratch.rows, lgrad, scratch.cov);
      benchmark::DoNotOptimize(f.L);
      votes += f.N;
    }
  }
  report(state, votes);
}
BENCHMARK(BM_leg_trials_one_at_a_time)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_leg_trials_batched(benchmark::State& state) {
  const int ns = static_cast<int>(state.range(0));
  const int mdeg = static_cast<int>(state.range(1));
  Store st;
  const LegSetup s = leg_setup(st, ns, mdeg);
  long votes = 0;
  for (auto _ : state) {
    real L[kMaxTrialPoints];
    const LegTrialSums r = legislator_loglik_trials(s.v, s.trials, tables(st), L);
    benchmark::DoNotOptimize(L);
    votes += static_cast<long>(r.nv) * s.trials.n;
  }
  report(state, votes);
}
BENCHMARK(BM_leg_trials_batched)->Args({1, 0})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
