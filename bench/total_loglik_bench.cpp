// total_loglik over a synthetic store: 100 congresses x 112 rows x 200 roll calls
// (2.24 million row-roll-call pairs, about 10% abstentions, so about 2 million
// votes), two dimensions.
#include <cmath>

#include <benchmark/benchmark.h>

#include "likelihood/likelihood.hpp"
#include "parallel/workers.hpp"
#include "records/records.hpp"
#include "simulate/simulate.hpp"
// The benchmark targets see src/ and bench/ only; the test store builder is
// reached by its path in the tree.
#include "../tests/support/store_builder.hpp"

namespace {

using kestal::real;

void build_store(kestal::Store& st) {
  constexpr int kCongresses = 100, kRows = 112, kRollCalls = 200;
  kestal::testing::StoreBuilder b;
  b.ns = 2;
  // The simulator's generator and transforms: the same store everywhere.
  kestal::sim::Rng rng(7);
  const auto u = [&rng] { return static_cast<float>(rng.uniform(-0.9, 0.9)); };
  for (int c = 1; c <= kCongresses; ++c) {
    const std::size_t first_rc = b.rcs.size();
    for (int j = 0; j < kRollCalls; ++j) {
      kestal::testing::StoreBuilder::RollCall r;
      r.cong = c;
      r.mid = {u(), u()};
      r.spr = {0.4f * u(), 0.4f * u()};
      b.rcs.push_back(r);
    }
    for (int k = 0; k < kRows; ++k) {
      kestal::testing::StoreBuilder::Row row;
      row.cong = c;
      row.id = k + 1;
      row.x = {u(), u()};
      row.votes.reserve(kRollCalls);
      for (int j = 0; j < kRollCalls; ++j) {
        const auto& r = b.rcs[first_rc + static_cast<std::size_t>(j)];
        double uy = 0, un = 0;
        for (std::size_t d = 0; d < 2; ++d) {
          const double wd = d == 0 ? 1.0 : 0.5;
          const double dy = double(row.x[d]) - double(r.mid[d]) + double(r.spr[d]);
          const double dn = double(row.x[d]) - double(r.mid[d]) - double(r.spr[d]);
          uy -= wd * wd * dy * dy;
          un -= wd * wd * dn * dn;
        }
        const double z = 5.0 * (std::exp(uy) - std::exp(un)) + rng.normal();
        row.votes += rng.uniform() < 0.1 ? '9' : (z > 0 ? '1' : '6');
      }
      b.rows.push_back(row);
    }
  }
  b.build(st, 1, kCongresses);
  kestal::build_normal_tables(st.tab);
}

// Argument: the threads of the team.
void BM_plog(benchmark::State& state) {
  kestal::Store st;
  build_store(st);
  kestal::Workers team(static_cast<int>(state.range(0)));
  long long votes_per_call = 0;
  for (auto _ : state) {
    const kestal::LoglikFit fit = kestal::total_loglik(st, team);
    benchmark::DoNotOptimize(fit.rounded);
    votes_per_call = fit.votes;
  }
  state.counters["votes"] = benchmark::Counter(static_cast<double>(votes_per_call));
  state.counters["votes_per_s"] =
      benchmark::Counter(static_cast<double>(votes_per_call) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_plog)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
