// Speed of the cutting plane of one roll call as the roll-call phase starts
// it (normal (1, 0)): a congress of 440 rows in two dimensions, uniform on the
// unit disk, and 64 roll calls with random normals and cuts whose votes follow
// the plane with errors that grow near it and about 5% abstentions (fixed
// seed). Most of them misclassify votes along the first axis, so the search
// runs its iterations. Also the sort of the projections alone, rsort against
// sort_projections, on the projections along random normals.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "cutting/cutting.hpp"
#include "cutting/plane_classify.hpp"
#include "cutting/projection_sort.hpp"

namespace {

using namespace kestal;

constexpr int kRows = 440;
constexpr int kRollCalls = 64;

// Uniform on [0, 1) from the 24 high bits of one word.
double uniform(std::mt19937& g) { return static_cast<double>(g() >> 8) * 0x1.0p-24; }

struct Setup {
  Mat1<real> x;
  std::vector<std::vector<int>> codes;     // per roll call: 1, 6 or 0 per row
  std::vector<std::vector<real>> normals;  // random unit normals for the sort benchmarks
  Setup() {
    std::mt19937 g(20261220u);
    x.assign(kRows, 2);
    for (int i = 1; i <= kRows; ++i) {
      double a = 0, b = 0;
      do {
        a = 2 * uniform(g) - 1;
        b = 2 * uniform(g) - 1;
      } while (a * a + b * b > 1);
      x(i, 1) = static_cast<real>(a);
      x(i, 2) = static_cast<real>(b);
    }
    for (int j = 0; j < kRollCalls; ++j) {
      const double t = 6.283185307179586 * uniform(g);
      const double n1 = std::cos(t), n2 = std::sin(t), c = 0.6 * uniform(g) - 0.3;
      std::vector<int> v(kRows);
      for (int i = 1; i <= kRows; ++i) {
        const double d = n1 * static_cast<double>(x(i, 1)) + n2 * static_cast<double>(x(i, 2)) - c;
        const bool yea = d + 0.15 * (uniform(g) + uniform(g) - 1) < 0;
        v[static_cast<std::size_t>(i - 1)] = uniform(g) < 0.05 ? 0 : (yea ? 1 : 6);
      }
      codes.push_back(v);
      normals.push_back({static_cast<real>(n1), static_cast<real>(n2)});
    }
  }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

void BM_cutting_plane(benchmark::State& state) {
  const Setup& s = setup();
  CutScratch scratch;
  const real start[2] = {1, 0};
  std::size_t j = 0;
  for (auto _ : state) {
    const CutPlane p = cutting_plane(kRows, 2, s.x, start, s.codes[j].data(), scratch);
    benchmark::DoNotOptimize(p.cut);
    j = (j + 1) % kRollCalls;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_cutting_plane);

// The projections along each random normal, as classify_plane forms them.
std::vector<std::vector<real>> projections(const Setup& s) {
  std::vector<std::vector<real>> ys;
  for (const std::vector<real>& z : s.normals) {
    std::vector<real> y(kRows);
    project(kRows, 2, s.x, z.data(), y.data());
    ys.push_back(y);
  }
  return ys;
}

void BM_sort_rsort(benchmark::State& state) {
  const Setup& s = setup();
  const std::vector<std::vector<real>> ys = projections(s);
  std::vector<real> keys(kRows);
  std::vector<int> idx(kRows), vsort(kRows);
  std::size_t j = 0;
  for (auto _ : state) {
    keys = ys[j];
    for (int i = 0; i < kRows; ++i) idx[static_cast<std::size_t>(i)] = i + 1;
    rsort(keys.data(), kRows, idx.data());
    for (std::size_t p = 0; p < kRows; ++p) {
      const int code = s.codes[j][static_cast<std::size_t>(idx[p] - 1)];
      vsort[p] = code == 0 ? 9 : code;
    }
    benchmark::DoNotOptimize(vsort.data());
    j = (j + 1) % kRollCalls;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_sort_rsort);

void BM_sort_projections(benchmark::State& state) {
  const Setup& s = setup();
  const std::vector<std::vector<real>> ys = projections(s);
  CutScratch::Plane pw;
  std::size_t j = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sort_projections(kRows, ys[j].data(), s.codes[j].data(), pw));
    benchmark::DoNotOptimize(pw.vsort.data());
    j = (j + 1) % kRollCalls;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_sort_projections);

}  // namespace

BENCHMARK_MAIN();
