#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "likelihood_support.hpp"
#include "parallel/workers.hpp"
#include "simulate/simulate.hpp"
#include "support/store_builder.hpp"
#include "support/test_run.hpp"

namespace kestal {
namespace {

using testing::StoreBuilder;
using testing::tables;

// ---- The step search with a scripted objective ----
//
// Dyadic start points and steps keep every move exact, so the positions of
// the trials are known by hand.

struct SearchCase {
  const char* what;
  std::function<double(real)> f;
  real p0, d0;
  int evals;    // objective evaluations
  int records;  // "(2F15.3)" console records
  real final_p;
};

std::ostream& operator<<(std::ostream& os, const SearchCase& c) { return os << c.what; }

class WeightSearch : public testing::RunTest, public ::testing::WithParamInterface<SearchCase> {
 protected:
  // Runs the search on a stored weight and returns the trial positions; the
  // steps it reports go to `steps` (best so far, the step's value).
  std::vector<real> run(const SearchCase& c) {
    std::vector<real> trials;
    found = weight_search(
        c.p0, c.d0,
        [&](real p) {
          trials.push_back(p);
          return c.f(p);
        },
        [&](ext best, ext trial) { steps.emplace_back(best, trial); });
    return trials;
  }
  std::vector<std::pair<ext, ext>> steps;
  real found = 0;  // the weight the search returned
};

TEST_P(WeightSearch, EvaluationsRecordsAndEndPoint) {
  const SearchCase& c = GetParam();
  const std::vector<real> trials = run(c);
  EXPECT_EQ(static_cast<int>(trials.size()), c.evals) << c.what;
  EXPECT_EQ(static_cast<int>(steps.size()), c.records) << c.what;
  EXPECT_EQ(found, c.final_p) << c.what;
  ASSERT_GE(trials.size(), 3u);
  EXPECT_EQ(trials[0], c.p0);
  EXPECT_EQ(trials[1], c.p0 + c.d0);
  EXPECT_EQ(trials[2], c.p0 - c.d0);
  // Each step reported: best value so far, then this step's trial value.
  double best = c.f(c.p0 + c.d0);
  for (std::size_t s = 0; s < steps.size(); ++s) {
    const double l = c.f(trials[4 + s]);
    best = std::max(best, l);
    EXPECT_EQ(steps[s].first, best) << c.what << " step " << s + 1;
    EXPECT_EQ(steps[s].second, l) << c.what << " step " << s + 1;
  }
}

double peak_at(real p, double at) { return -(double(p) - at) * (double(p) - at); }

INSTANTIATE_TEST_SUITE_P(
    Likelihood, WeightSearch,
    ::testing::Values(SearchCase{"neither neighbour improves", [](real p) { return peak_at(p, 1.0); }, 1.0f,
                                 0.125f, 3, 0, 1.0f},
                      // Downward from p0 - D with step D: 16 steps of 0.125 below 1.
                      SearchCase{"only the lower neighbour improves", [](real p) { return -double(p); }, 1.0f,
                                 0.125f, 19, 0, -1.0f},
                      SearchCase{"only the upper neighbour improves", [](real p) { return double(p); }, 1.0f,
                                 0.125f, 19, 15, 3.0f},
                      // Equal values neither step back nor halve: p walks 15 steps of D.
                      SearchCase{"equal values keep moving", [](real p) { return p > 1.0f ? 1.0 : 0.0; },
                                 1.0f, 0.125f, 19, 15, 3.0f},
                      SearchCase{"equal values keep moving downward",
                                 [](real p) { return p < 1.0f ? 1.0 : 0.0; }, 1.0f, 0.125f, 19, 0, -1.0f},
                      // Exact ties with the start: a neighbour only as good is no reason to
                      // search (Lp > L0, Lm > L0 strictly).
                      SearchCase{"upper neighbour equal", [](real p) { return p >= 1.0f ? 0.0 : -1.0; }, 1.0f,
                                 0.125f, 3, 0, 1.0f},
                      SearchCase{"lower neighbour equal", [](real p) { return p <= 1.0f ? 0.0 : -1.0; }, 1.0f,
                                 0.125f, 3, 0, 1.0f},
                      // The downward search runs only if Lm beats the best of the upward
                      // search, not merely L0: here it equals it.
                      SearchCase{"lower neighbour equal to the upward best",
                                 [](real p) { return p > 1.0f || p == 0.875f ? 1.0 : 0.0; }, 1.0f, 0.125f, 19,
                                 15, 3.0f},
                      // Upward finds nothing beyond 1.125 and halves 15 times; the isolated
                      // value at 0.875 beats it, so the downward search starts one current
                      // step below 1.125 and fails from there on.
                      SearchCase{"both searches run",
                                 [](real p) { return p == 0.875f ? 110.0 : 100.0 + peak_at(p, 1.125); }, 1.0f,
                                 0.125f, 35, 15, 1.125f - 0.125f / 32768.0f}));

TEST_F(WeightSearch, FailedStepStaysAndHalves) {
  // Maximum at 1.5: trials 1.25, 1.375, 1.5 improve; 1.625 fails, so the next
  // trial is 1.5 + 0.0625, and every later one halves again.
  const SearchCase c{"peak", [](real p) { return peak_at(p, 1.5); }, 1.0f, 0.125f, 19, 15, 1.5f};
  const std::vector<real> trials = run(c);
  ASSERT_EQ(trials.size(), 19u);
  const std::vector<real> head = {1.0f, 1.125f, 0.875f, 1.125f, 1.25f, 1.375f, 1.5f, 1.625f};
  for (std::size_t k = 0; k < head.size(); ++k) EXPECT_EQ(trials[k], head[k]) << "trial " << k;
  real step = 0.0625f;
  for (std::size_t k = head.size(); k < trials.size(); ++k, step *= 0.5f) {
    EXPECT_EQ(trials[k], 1.5f + step) << "trial " << k;
  }
  EXPECT_EQ(found, 1.5f);
}

TEST_F(WeightSearch, DownwardStartsFromTheEndOfTheUpwardSearch) {
  // Upward: 1.25 fails (step 0.0625), then 1.1875 improves to the end value;
  // the downward search begins one current step below where p stands.
  const auto f = [](real p) {
    if (p == 0.875f) return 10.0;
    return p <= 1.1875f ? double(p) : -double(p);
  };
  std::vector<real> trials;
  weight_search(1.0f, 0.125f, [&](real p) {
    trials.push_back(p);
    return f(p);
  });
  ASSERT_EQ(trials.size(), 35u);
  EXPECT_EQ(trials[4], 1.25f);
  EXPECT_EQ(trials[5], 1.1875f);
  // Upward ends at 1.1875 with step 0.0625 / 2^13 after the later failures.
  const real up_step = 0.0625f / 8192.0f;
  EXPECT_EQ(trials[19], 1.1875f - up_step);
}

// ---- Real searches on a small store ----

// Votes drawn from the model itself with a larger beta than the start value,
// so the search for beta climbs. Fixed seed.
StoreBuilder model_store(int ns) {
  StoreBuilder b;
  b.ns = ns;
  sim::Rng rng(20240611);
  const auto u = [&rng] { return static_cast<float>(rng.uniform(-0.8, 0.8)); };
  const int nrows = 30, nrc = 40;
  for (int j = 0; j < nrc; ++j) {
    StoreBuilder::RollCall r;
    for (int d = 0; d < ns; ++d)
      r.mid[static_cast<std::size_t>(d)] = u(), r.spr[static_cast<std::size_t>(d)] = 0.5f * u();
    b.rcs.push_back(r);
  }
  for (int i = 0; i < nrows; ++i) {
    StoreBuilder::Row row;
    row.id = i + 1;
    for (int d = 0; d < ns; ++d) row.x[static_cast<std::size_t>(d)] = u();
    for (const auto& r : b.rcs) {
      double uy = 0, un = 0;
      for (int d = 0; d < ns; ++d) {
        const double wd = d == 0 ? 1.0 : 0.5;
        const double dy = row.x[static_cast<std::size_t>(d)] - r.mid[static_cast<std::size_t>(d)] +
                          r.spr[static_cast<std::size_t>(d)];
        const double dn = row.x[static_cast<std::size_t>(d)] - r.mid[static_cast<std::size_t>(d)] -
                          r.spr[static_cast<std::size_t>(d)];
        uy -= wd * wd * dy * dy;
        un -= wd * wd * dn * dn;
      }
      const double z = 8.0 * (std::exp(uy) - std::exp(un)) + rng.normal();
      row.votes += (rng.normal() > 2.0) ? '0' : (z > 0 ? '1' : '6');
    }
    b.rows.push_back(row);
  }
  b.weights = ns == 2 ? std::vector<real>{1.0f, 0.5f, 2.0f} : std::vector<real>{1.0f, 2.0f};
  return b;
}

// What a search reported, in order: a fit ('F', its objective) or a step
// ('S', the step's value).
struct Event {
  char kind;
  ext value;
};

SearchObserver recorder(std::vector<Event>& events) {
  return SearchObserver{[&events](const LoglikFit& f, std::span<const real>) {
                          events.push_back({'F', static_cast<ext>(f.rounded)});
                        },
                        [&events](ext, ext trial) {
                          events.push_back({'S', trial});
                        }};
}

// A test's store and a one-thread team.
class WeightSearches : public testing::RunTest {
 protected:
  Workers workers{1};
};

TEST_F(WeightSearches, SigmasClimbsAndReportsEachStepAfterItsEvaluation) {
  model_store(2).build(st);
  tables(st);
  const real start = total_loglik(st, workers).rounded;
  const real beta0 = st.w(3);

  std::vector<Event> ev;
  const WeightsFound found = search_beta(loglik_data(st), st.weights(), workers, recorder(ev));
  const LoglikFit& last = found.last;
  int evals = 0;
  for (const Event& e : ev) evals += e.kind == 'F';
  EXPECT_TRUE(evals == 19 || evals == 35) << evals;
  ASSERT_EQ(ev.size(), static_cast<std::size_t>(evals + 15));
  // Four evaluations before the first step; then each step is reported
  // right after its evaluation, with that evaluation's value.
  for (int s = 0; s < 15; ++s) {
    const Event& f = ev[static_cast<std::size_t>(4 + 2 * s)];
    const Event& k = ev[static_cast<std::size_t>(5 + 2 * s)];
    EXPECT_EQ(f.kind, 'F');
    EXPECT_EQ(k.kind, 'S');
    EXPECT_EQ(k.value, f.value);
  }
  EXPECT_EQ(static_cast<ext>(last.rounded), ev.back().value);
  // The store is only read; the weights found come back.
  EXPECT_EQ(st.w(3), beta0);
  ASSERT_EQ(found.w.size(), 3u);
  EXPECT_GT(found.w[2], 2.0f);
  EXPECT_EQ(found.w[0], 1.0f);
  EXPECT_EQ(found.w[1], 0.5f);
  st.w(3) = found.w[2];
  EXPECT_GT(total_loglik(st, workers).rounded, start);
}

TEST_F(WeightSearches, WintMovesOnlyTheSecondWeight) {
  StoreBuilder b = model_store(2);
  b.weights = {1.0f, 0.3f, 8.0f};
  b.build(st);
  tables(st);
  const real start = total_loglik(st, workers).rounded;
  std::vector<Event> ev;
  const WeightsFound found = search_weight2(loglik_data(st), st.weights(), workers, recorder(ev));
  int evals = 0;
  for (const Event& e : ev) evals += e.kind == 'F';
  EXPECT_TRUE(evals == 3 || evals == 19 || evals == 35) << evals;
  ASSERT_EQ(found.w.size(), 3u);
  EXPECT_EQ(found.w[0], 1.0f);
  EXPECT_EQ(found.w[2], 8.0f);
  EXPECT_NE(found.w[1], 0.3f);
  EXPECT_EQ(st.w(2), 0.3f);  // the store is only read
  st.w(2) = found.w[1];
  EXPECT_GE(total_loglik(st, workers).rounded, start);
}

}  // namespace
}  // namespace kestal
