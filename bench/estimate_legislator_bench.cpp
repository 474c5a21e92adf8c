// estimate_legislator for one legislator: 10 served congresses of 500 roll calls each, two
// dimensions, degree 1 (phases 0 and 1). Reports evaluations (legislator_loglik calls) and
// votes evaluated per second.
#include <benchmark/benchmark.h>

#include <cmath>

#include "legislator/legislator.hpp"
#include "likelihood/likelihood.hpp"
#include "simulate/simulate.hpp"
#include "support/store_builder.hpp"

namespace {

using kestal::real;

void build_store(kestal::Store& st) {
  kestal::testing::StoreBuilder b;
  b.ns = 2;
  b.ndeg = 1;
  // The simulator's generator and transforms: the same store everywhere.
  kestal::sim::Rng rng(2024);
  for (int c = 1; c <= 10; ++c) {
    const double xt[2] = {-0.2 + 0.04 * c, 0.3 - 0.02 * c};
    std::string v1, v2;
    for (int k = 0; k < 500; ++k) {
      kestal::testing::StoreBuilder::RollCall rc;
      rc.cong = c;
      for (int d = 0; d < 2; ++d) {
        rc.mid[static_cast<std::size_t>(d)] = static_cast<real>(0.8 * rng.uniform(-1.0, 1.0));
        rc.spr[static_cast<std::size_t>(d)] = static_cast<real>(0.5 * rng.uniform(-1.0, 1.0));
      }
      double uy = 0, un = 0;
      for (int d = 0; d < 2; ++d) {
        const double w2 = d == 0 ? 1.0 : 0.25;
        const double ya = xt[d] - static_cast<double>(rc.mid[static_cast<std::size_t>(d)] -
                                                      rc.spr[static_cast<std::size_t>(d)]);
        const double na = xt[d] - static_cast<double>(rc.mid[static_cast<std::size_t>(d)] +
                                                      rc.spr[static_cast<std::size_t>(d)]);
        uy -= w2 * ya * ya;
        un -= w2 * na * na;
      }
      const bool yea = 5.0 * (std::exp(uy) - std::exp(un)) + rng.normal() > 0;
      v1 += yea ? '1' : '6';
      v2 += yea ? '6' : '1';
      b.rcs.push_back(rc);
    }
    b.rows.push_back({.cong = c, .id = 1, .x = {0.1f, 0.1f}, .votes = v1});
    b.rows.push_back({.cong = c, .id = 2, .x = {0.0f, 0.0f}, .votes = v2});
  }
  b.build(st);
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
