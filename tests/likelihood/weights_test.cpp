#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "likelihood_support.hpp"
#include "simulate/simulate.hpp"
#include "support/store_builder.hpp"

namespace kestal {
namespace {

using testing::cols;
using testing::lines_of;
using testing::MemoryFiles;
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

class WeightSearch : public MemoryFiles, public ::testing::WithParamInterface<SearchCase> {
 protected:
  // Runs the search on a stored weight and returns the trial positions.
  std::vector<real> run(const SearchCase& c) {
    st.w(2) = c.p0;
    std::vector<real> trials;
    weight_search(files, st.w(2), c.d0, [&]() {
      trials.push_back(st.w(2));
      return c.f(st.w(2));
    });
    return trials;
  }
};

TEST_P(WeightSearch, EvaluationsRecordsAndEndPoint) {
  const SearchCase& c = GetParam();
  const std::vector<real> trials = run(c);
  EXPECT_EQ(static_cast<int>(trials.size()), c.evals) << c.what;
  const auto con = lines_of(files.console.text());
  EXPECT_EQ(static_cast<int>(con.size()), c.records) << c.what;
  EXPECT_EQ(st.w(2), c.final_p) << c.what;
  ASSERT_GE(trials.size(), 3u);
  EXPECT_EQ(trials[0], c.p0);
  EXPECT_EQ(trials[1], c.p0 + c.d0);
  EXPECT_EQ(trials[2], c.p0 - c.d0);
  // Each record: best value so far, then this step's trial value.
  double best = c.f(c.p0 + c.d0);
  for (std::size_t s = 0; s < con.size(); ++s) {
    const double l = c.f(trials[4 + s]);
    best = std::max(best, l);
    char want[64];
    std::snprintf(want, sizeof want, "%15.3f%15.3f", best, l);
    EXPECT_EQ(con[s], want) << c.what << " step " << s + 1;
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
  EXPECT_EQ(st.w(2), 1.5f);
}

TEST_F(WeightSearch, DownwardStartsFromTheEndOfTheUpwardSearch) {
  // Upward: 1.25 fails (step 0.0625), then 1.1875 improves to the end value;
  // the downward search begins one current step below where p stands.
  const auto f = [](real p) {
    if (p == 0.875f) return 10.0;
    return p <= 1.1875f ? double(p) : -double(p);
  };
  st.w(2) = 1.0f;
  std::vector<real> trials;
  weight_search(files, st.w(2), 0.125f, [&]() {
    trials.push_back(st.w(2));
    return f(st.w(2));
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

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

TEST_F(MemoryFiles, SigmasClimbsAndInterleavesItsRecords) {
  model_store(2).build();
  real loglik = 0;
  WorkVector grad{};
  plog(st, files, test_workers(), loglik, grad, 1, 1, tables());
  const real start = loglik;
  files.console.close();
  files.console.open_memory();

  sigmas(st, files, test_workers(), loglik, grad, 1, 1, tables());
  const auto con = lines_of(files.console.text());
  const int evals = count_prefix(con, " LNL");
  EXPECT_TRUE(evals == 19 || evals == 35) << evals;
  ASSERT_EQ(con.size(), static_cast<std::size_t>(evals + 15));
  // Four evaluations before the first step; then each step's plog line comes
  // before its "(2F15.3)" record.
  for (int s = 0; s < 15; ++s) {
    EXPECT_EQ(con[static_cast<std::size_t>(4 + 2 * s)].rfind(" LNL", 0), 0u);
    EXPECT_EQ(con[static_cast<std::size_t>(5 + 2 * s)].size(), 30u);
    // Its second field is that plog call's total.
    EXPECT_NEAR(std::stod(cols(con[static_cast<std::size_t>(5 + 2 * s)], 16, 30)),
                std::stod(cols(con[static_cast<std::size_t>(4 + 2 * s)], 25, 39)), 0.0015);
  }
  EXPECT_EQ(lines_of(files.log.text()).size(), 2u * (1 + static_cast<std::size_t>(evals)));
  EXPECT_EQ(lines_of(files.grad.text()).size(), 2u * (1 + static_cast<std::size_t>(evals)));
  EXPECT_GT(st.w(3), 2.0f);
  EXPECT_EQ(st.w(1), 1.0f);
  EXPECT_EQ(st.w(2), 0.5f);
  plog(st, files, test_workers(), loglik, grad, 1, 1, tables());
  EXPECT_GT(loglik, start);
}

TEST_F(MemoryFiles, WintMovesOnlyTheSecondWeight) {
  StoreBuilder b = model_store(2);
  b.weights = {1.0f, 0.3f, 8.0f};
  b.build();
  real loglik = 0;
  WorkVector grad{};
  plog(st, files, test_workers(), loglik, grad, 1, 1, tables());
  const real start = loglik;
  wint(st, files, test_workers(), loglik, grad, 1, 1, tables());
  const int evals = count_prefix(lines_of(files.console.text()), " LNL") - 1;
  EXPECT_TRUE(evals == 3 || evals == 19 || evals == 35) << evals;
  EXPECT_EQ(st.w(1), 1.0f);
  EXPECT_EQ(st.w(3), 8.0f);
  EXPECT_NE(st.w(2), 0.3f);
  plog(st, files, test_workers(), loglik, grad, 1, 1, tables());
  EXPECT_GE(loglik, start);
}

}  // namespace
}  // namespace kestal
