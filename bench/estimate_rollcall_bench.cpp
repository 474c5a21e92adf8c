// Speed of the roll-call estimation and of its kernel on a synthetic congress
// of 440 rows in two dimensions with about 5% abstentions (votes drawn from
// the voting model, fixed seed). Reported rates: kernel evaluations and votes
// evaluated per second.

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "../tests/rollcall/generated_congress.hpp"
#include "likelihood/likelihood.hpp"
#include "rollcall/rollcall.hpp"
#include "rollcall/rollcall_search.hpp"

namespace {

using namespace kestal;

// Times the full estimation of a roll call and a single kernel evaluation on the same generated
// congress. Both benchmarks share one constant Setup, built on the first call of setup() and so
// before any timed loop, and step through its roll calls in turn. The start values are disturbed
// copies of the generating ones, which leaves the estimation some distance to cover.
constexpr int kRows = 440;
constexpr int kRollCalls = 32;

struct Setup {
  Store st;
  kestal::testing::GeneratedCongress truth;
  std::vector<std::array<real, 2>> mid0, spr0;  // start values off the truth
  Setup() {
    truth = kestal::testing::build_generated_congress(st, 2, kRows, kRollCalls, 20240601u, 5.0f, 0.05);
    build_normal_tables(st.tab);
    kestal::testing::Uniform01 u(7u);
    for (int j = 0; j < kRollCalls; ++j) {
      std::array<real, 2> m{}, s{};
      for (std::size_t d = 0; d < 2; ++d) {
        // Each midpoint coordinate shifts by at most 0.2. The spread is scaled by a positive
        // factor from 0.5 to 1.5 instead, so it keeps its sign and the yea and nay sides do not
        // swap.
        m[d] = truth.mid[static_cast<std::size_t>(j)][d] + static_cast<real>(u.in(-0.2, 0.2));
        s[d] = truth.spr[static_cast<std::size_t>(j)][d] * static_cast<real>(u.in(0.5, 1.5));
      }
      mid0.push_back(m);
      spr0.push_back(s);
    }
  }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

void BM_rcint2(benchmark::State& state) {
  const Setup& s = setup();
  long evals = 0, votes = 0;
  int jj = 0;
  for (auto _ : state) {
    const std::size_t j = static_cast<std::size_t>(jj);
    // Fresh copies in each iteration: whatever the call leaves in these arrays, the next visit to
    // the roll call starts from the same values.
    real mid[2] = {s.mid0[j][0], s.mid0[j][1]};
    real spr[2] = {s.spr0[j][0], s.spr0[j][1]};
    const RcEstimate r = estimate_rollcall(RollCall::of(s.st, 1, jj + 1), mid, spr);
    benchmark::DoNotOptimize(r.loglik);
    evals += r.evals;
    votes += r.evals * r.nv;
    jj = (jj + 1) % kRollCalls;
  }
  state.counters["evals_per_s"] = benchmark::Counter(static_cast<double>(evals), benchmark::Counter::kIsRate);
  state.counters["votes_per_s"] = benchmark::Counter(static_cast<double>(votes), benchmark::Counter::kIsRate);
  // An average over the iterations, since roll calls may need different numbers of evaluations.
  state.counters["evals_per_call"] =
      benchmark::Counter(static_cast<double>(evals) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_rcint2)->Unit(benchmark::kMillisecond);

void BM_prollc2(benchmark::State& state) {
  const Setup& s = setup();
  long evals = 0, votes = 0;
  int jj = 0;
  for (auto _ : state) {
    const std::size_t j = static_cast<std::size_t>(jj);
    // The point stays at the start values, so an iteration is exactly one evaluation, and f.nv
    // adds the votes of the roll call at hand.
    const RcKernelFit f = rollcall_loglik(RollCall::of(s.st, 1, jj + 1), s.mid0[j].data(), s.spr0[j].data());
    benchmark::DoNotOptimize(f.loglik);
    benchmark::DoNotOptimize(f.gmid);
    ++evals;
    votes += f.nv;
    jj = (jj + 1) % kRollCalls;
  }
  state.counters["evals_per_s"] = benchmark::Counter(static_cast<double>(evals), benchmark::Counter::kIsRate);
  state.counters["votes_per_s"] = benchmark::Counter(static_cast<double>(votes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_prollc2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
