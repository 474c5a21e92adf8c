// estimate_legislator for one legislator: 10 served congresses of 500 roll calls each, two
// dimensions, degree 1 (phases 0 and 1). Reports evaluations (legislator_loglik calls) and
// votes evaluated per second.
#include <benchmark/benchmark.h>

#include <array>

#include "legislator/legislator.hpp"
#include "likelihood/likelihood.hpp"
#include "support/drifting_legislator.hpp"

namespace {

using kestal::real;

// Legislator 1 in congresses 1..10, his votes drawn at a true position
// moving from (-0.16, 0.28) by (0.04, -0.02) a congress.
void build_store(kestal::Store& st) {
  kestal::testing::SimSpec s;
  s.ns = 2;
  s.ndeg = 1;
  for (int c = 1; c <= 10; ++c) s.served.push_back(c);
  s.nrc = 500;
  s.x0 = {-0.16f, 0.28f};
  s.drift = {0.04f, -0.02f};
  s.stored = std::array<real, 2>{0.1f, 0.1f};
  s.other = {0.0f, 0.0f};
  s.seed = 2024;
  kestal::testing::simulate(s).build(st);
}

void BM_xint(benchmark::State& state) {
  kestal::Store st;
  build_store(st);
  kestal::build_normal_tables(st.tab);
  st.nfirst = 1;
  st.nlast = 10;
  st.ndeg = 1;
  kestal::LegislatorEstimate r;
  kestal::LegislatorScratch scratch;
  kestal::LegislatorNotes notes;
  long evals = 0, votes = 0;
  // estimate_legislator reads the store only: every call starts from the same positions.
  for (auto _ : state) {
    kestal::estimate_legislator(st, 1, r, scratch, notes);
    benchmark::DoNotOptimize(r.lldeg);
    evals += r.nevals;
    votes += r.nevals * r.nvote;
  }
  state.counters["evals_per_call"] = static_cast<double>(r.nevals);
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(evals), benchmark::Counter::kIsRate);
  state.counters["votes/s"] = benchmark::Counter(static_cast<double>(votes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_xint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
