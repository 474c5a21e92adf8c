// The merge's interval kinds, bias and parties' statistics: each kind against
// values worked by hand on small made-up replicates, the alignment of a
// replicate to the run, the extended columns after the default ones, and
// bootstrap_parties.csv against a direct computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bootstrap/bootstrap.hpp"
#include "bootstrap/intervals.hpp"
#include "bootstrap/parties_stats.hpp"
#include "bootstrap/replicate_file.hpp"
#include "support/fixture.hpp"
#include "tidy/tidy.hpp"

namespace {

namespace fs = std::filesystem;
using kestal::IntervalKind;
using kestal::real;
using kestal::testing::read_file;
using kestal::testing::read_lines;
using kestal::testing::TempDir;
namespace boot = kestal::boot;

const double kNaN = std::nan("");

std::size_t at(IntervalKind k) { return static_cast<std::size_t>(k); }

// NaN equals NaN here: a value the kind cannot give.
void expect_value(double got, double want, const std::string& what) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
  } else {
    EXPECT_NEAR(got, want, 1e-12) << what;
  }
}

// With q the type-7 percentile of the n finite values (h = (n - 1) p, from
// the first): percentile [q(0.025), q(0.975)], basic [2 est - q(0.975),
// 2 est - q(0.025)], aligned the percentiles of the aligned values; the
// bias the mean minus the estimate.
TEST(IntervalKinds, HandComputedOnSmallReplicates) {
  struct Case {
    const char* what;
    double est;
    std::vector<double> values, aligned;
    int n;
    double sd, bias, pct_lo, pct_hi, basic_lo, basic_hi, al_lo, al_hi;
  };
  const Case cases[] = {
      // h = 0.1 and 3.9: 1.1 and 4.9; mean 3.
      {"five values", 2.5, {1, 2, 3, 4, 5}, {}, 5, std::sqrt(2.5), 0.5, 1.1, 4.9, 0.1, 3.9, kNaN, kNaN},
      // Order does not matter; NaN (not estimated) counted out: 0.2, 0.4, h =
      // 0.025 and 0.975.
      {"a replicate without it",
       0.5,
       {0.4, kNaN, 0.2},
       {},
       2,
       std::sqrt(0.02),
       -0.2,
       0.205,
       0.395,
       0.605,
       0.795,
       kNaN,
       kNaN},
      {"one replicate", 0.5, {0.7}, {}, 1, kNaN, 0.2, 0.7, 0.7, 0.3, 0.3, kNaN, kNaN},
      {"none", 0.5, {kNaN, kNaN}, {}, 0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN},
      // A run's value that is NA: no bias and no reflection.
      {"no estimate", kNaN, {1, 3}, {}, 2, std::sqrt(2.0), kNaN, 1.05, 2.95, kNaN, kNaN, kNaN, kNaN},
      // A shifted replicate distribution: the percentile interval misses
      // the estimate, the basic one holds it; the aligned values 1, 2, 3
      // (h = 0.05 and 1.95).
      {"shifted", 0, {0.3, 0.4, 0.5}, {3, 1, 2}, 3, 0.1, 0.4, 0.305, 0.495, -0.495, -0.305, 1.05, 2.95},
  };
  for (const Case& c : cases) {
    const boot::ValueStats s = boot::value_stats(c.est, c.values, c.aligned);
    EXPECT_EQ(s.n, c.n) << c.what;
    expect_value(s.sd, c.sd, std::string(c.what) + " sd");
    expect_value(s.bias, c.bias, std::string(c.what) + " bias");
    expect_value(s.lo[at(IntervalKind::kPercentile)], c.pct_lo, std::string(c.what) + " percentile lo");
    expect_value(s.hi[at(IntervalKind::kPercentile)], c.pct_hi, std::string(c.what) + " percentile hi");
    expect_value(s.lo[at(IntervalKind::kBasic)], c.basic_lo, std::string(c.what) + " basic lo");
    expect_value(s.hi[at(IntervalKind::kBasic)], c.basic_hi, std::string(c.what) + " basic hi");
    expect_value(s.lo[at(IntervalKind::kAligned)], c.al_lo, std::string(c.what) + " aligned lo");
    expect_value(s.hi[at(IntervalKind::kAligned)], c.al_hi, std::string(c.what) + " aligned hi");
  }
}

// The alignment: a replicate that is the run shifted and stretched (each
// dimension its own way) comes back onto the run's positions, and its
// midpoints, spreads and path coefficients with them; a replicate with
// another order of the rows gets the least-squares map (est 0, 1, 2 on x 0,
// 2, 1: b = 1/2, a = 1/2, so 0.5, 1.5, 1); a row the replicate did not
// estimate stays out of the fit and out of the values.
TEST(IntervalKinds, AlignmentMapsTheReplicateOntoTheRunsCentreAndScale) {
  const std::vector<double> est = {0, 0.3, 1, -0.2, 2, 0.5};  // rows 0-2, two dimensions
  // Dimension 1: x = 0.1 + 1.25 est; dimension 2: x = -0.05 + 0.8 est.
  std::vector<real> x(6), coef(8), rc(4);
  for (std::size_t r = 0; r < 3; ++r) {
    x[2 * r] = static_cast<real>(0.1 + 1.25 * est[2 * r]);
    x[2 * r + 1] = static_cast<real>(-0.05 + 0.8 * est[2 * r + 1]);
  }
  // A path (constant 0.35, slope 0.2 in dimension 1) and a roll call
  // (spread 0.5, midpoint 0.6 in dimension 1), in the replicate's space.
  coef = {static_cast<real>(0.1 + 1.25 * 0.35), static_cast<real>(1.25 * 0.2), 0, 0, 0, 0, 0, 0};
  rc = {static_cast<real>(1.25 * 0.5), static_cast<real>(0.1 + 1.25 * 0.6), 0, 0};
  const boot::Aligned a = boot::align_replicate(2, est, x, coef, rc);
  EXPECT_NEAR(a.map[0].b, 0.8, 1e-6);
  EXPECT_NEAR(a.map[0].a, -0.08, 1e-6);
  EXPECT_NEAR(a.map[1].b, 1.25, 1e-6);
  for (std::size_t i = 0; i < est.size(); ++i) EXPECT_NEAR(a.x[i], est[i], 1e-6) << i;
  EXPECT_NEAR(a.coef[0], 0.35, 1e-6);
  EXPECT_NEAR(a.coef[1], 0.2, 1e-6);
  EXPECT_NEAR(a.rc[0], 0.5, 1e-6);
  EXPECT_NEAR(a.rc[1], 0.6, 1e-6);

  const std::vector<double> est1 = {0, kNaN, 1, kNaN, 2, kNaN, 7, kNaN};
  const std::vector<real> x1 = {0, 0, 2, 0, 1, 0, std::nanf(""), 0};
  const boot::Aligned b = boot::align_replicate(1, est1, x1, {}, {});
  EXPECT_DOUBLE_EQ(b.map[0].b, 0.5);
  EXPECT_DOUBLE_EQ(b.map[0].a, 0.5);
  EXPECT_DOUBLE_EQ(b.x[0], 0.5);
  EXPECT_DOUBLE_EQ(b.x[2], 1.5);
  EXPECT_DOUBLE_EQ(b.x[4], 1.0);
  EXPECT_TRUE(std::isnan(b.x[6]));
  EXPECT_TRUE(std::isnan(b.x[1])) << "a dimension beyond the run's";
  // One pair only: no map, no aligned values.
  const boot::Affine none = boot::fit_affine({1, kNaN}, {2, 3});
  EXPECT_TRUE(std::isnan(none.b));
}

// Hand-made replicates on disk, merged.
class MergeKinds : public ::testing::Test {
 protected:
  // Replicate k of `rows` values per row (one dimension), "NA" where not
  // estimated; beta k.
  void write_replicates(const std::vector<std::vector<std::string>>& rows) {
    for (std::size_t k = 0; k < rows.front().size(); ++k) {
      boot::ReplicateMeta m{4, static_cast<int>(k + 1), "f", 2, "original", 0, {}, {}, -1, 0, 0};
      boot::ReplicateValues v;
      for (const auto& row : rows) v.rows.push_back({row[k] != "NA", {row[k], "NA"}});
      v.beta = std::to_string(k + 1);
      const fs::path d = boot::replicate_dir(t_.path(), static_cast<int>(k + 1));
      fs::create_directories(d);
      boot::write_replicate_file(d, m, v);
    }
  }
  boot::FittedRun run() {
    boot::FittedRun r;
    r.dir = t_.path();
    r.fingerprint = "f";
    r.control.ns = 1;
    r.control.lines.assign(9, "");
    r.control.lines[7] = "US SENATE, MADE UP";
    r.fitted.beta = 5.0F;
    return r;
  }
  TempDir t_;
};

// The default merge and one with --interval basic,aligned: the same default
// columns, then per value its bias and the two kinds' intervals. Two rows:
// the affine map of each replicate onto them is exact, so the aligned
// interval of each row is its estimate (the replicates' drift removed
// whole); replicate 2, without the second row, has no map and stays out of
// it. The alignment leaves the weights as they are.
TEST_F(MergeKinds, ExtendedColumnsFollowTheDefaultOnes) {
  boot::FittedRun r = run();
  r.fitted.rows = {{1, "7", "A", "100", {0.5F, 0}}, {1, "8", "B", "200", {-0.5F, 0}}};
  write_replicates({{"1", "2", "3", "4", "5"}, {"0.25", "NA", "0.25", "0.5", "0"}});
  ASSERT_EQ(boot::merge_replicates(r, 5), 5);
  std::map<std::string, std::vector<std::string>> plain;
  for (const char* f : {"bootstrap.csv", "bootstrap_weights.csv", "bootstrap_parties.csv"})
    plain[f] = read_lines(t_ / f);
  boot::MergeOptions o;
  o.extended = true;
  o.kinds = {IntervalKind::kBasic, IntervalKind::kPercentile, IntervalKind::kAligned, IntervalKind::kBasic};
  ASSERT_EQ(boot::merge_replicates(r, 5, o), 5);
  for (const auto& [f, lines] : plain) {
    const std::vector<std::string> ext = read_lines(t_ / f);
    ASSERT_EQ(ext.size(), lines.size()) << f;
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(ext[i].substr(0, lines[i].size() + 1), lines[i] + ",") << f << " line " << i + 1;
  }
  const kestal::CsvTable b = kestal::read_csv(t_ / "bootstrap.csv");
  const std::vector<std::string> added(b.header.begin() + 13, b.header.end());
  EXPECT_EQ(added, (std::vector<std::string>{"dim1_bias", "dim1_basic_lo", "dim1_basic_hi", "dim1_aligned_lo",
                                             "dim1_aligned_hi", "dim2_bias", "dim2_basic_lo", "dim2_basic_hi",
                                             "dim2_aligned_lo", "dim2_aligned_hi"}));
  // Row 1: values 1..5 (mean 3, q 1.1 and 4.9), estimate 0.5.
  EXPECT_NEAR(b.number(0, b.column("dim1_bias")), 2.5, 1e-12);
  EXPECT_NEAR(b.number(0, b.column("dim1_basic_lo")), 1 - 4.9, 1e-12);
  EXPECT_NEAR(b.number(0, b.column("dim1_basic_hi")), 1 - 1.1, 1e-12);
  EXPECT_NEAR(b.number(0, b.column("dim1_aligned_lo")), 0.5, 1e-12);
  EXPECT_NEAR(b.number(0, b.column("dim1_aligned_hi")), 0.5, 1e-12);
  // Row 2: 0.25, 0.25, 0.5, 0 (mean 0.25), estimate -0.5.
  EXPECT_NEAR(b.number(1, b.column("dim1_bias")), 0.75, 1e-12);
  EXPECT_NEAR(b.number(1, b.column("dim1_aligned_lo")), -0.5, 1e-12);
  EXPECT_EQ(b.text(1, b.column("dim2_bias")), "NA");
  const kestal::CsvTable w = kestal::read_csv(t_ / "bootstrap_weights.csv");
  EXPECT_EQ(w.header.back(), "aligned_hi");
  EXPECT_NEAR(w.number(0, w.column("bias")), -2, 1e-12);
  EXPECT_NEAR(w.number(0, w.column("basic_lo")), 10 - 4.9, 1e-12);
  EXPECT_NEAR(w.number(0, w.column("aligned_lo")), 1.1, 1e-12) << "the alignment leaves beta as it is";
}

// R's quantile type 7 written out: h = (n - 1) p + 1 on the 1-based order.
double type7(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const double h = (static_cast<double>(v.size()) - 1) * p + 1;
  const double j = std::floor(h);
  const std::size_t i = static_cast<std::size_t>(j) - 1;
  return i + 1 < v.size() ? v[i] + (h - j) * (v[i + 1] - v[i]) : v[i];
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// bootstrap_parties.csv against the statistics computed here from the
// replicates: two congresses, party 100 (three members in each: the
// largest), 200 (two, then three), 328 (one member, in the first); each
// replicate's party medians, the distance of 100 and 200 and its change,
// with their sd and percentiles; a row one replicate did not estimate left
// out of that replicate's median; the chamber from the title.
TEST_F(MergeKinds, PartiesStatisticsAreThoseOfTheReplicatesPositions) {
  boot::FittedRun r = run();
  // congress, party, estimate
  const std::vector<std::tuple<int, std::string, real>> rows = {
      {1, "100", -0.5F}, {1, "100", -0.3F}, {1, "100", -0.1F}, {1, "200", 0.4F},
      {1, "200", 0.6F},  {1, "328", 0.0F},  {2, "100", -0.6F}, {2, "100", -0.2F},
      {2, "100", -0.4F}, {2, "200", 0.3F},  {2, "200", 0.7F},  {2, "200", 0.5F}};
  for (std::size_t i = 0; i < rows.size(); ++i)
    r.fitted.rows.push_back(
        {std::get<0>(rows[i]), std::to_string(i + 1), "N", std::get<1>(rows[i]), {std::get<2>(rows[i]), 0}});
  // Seven replicates: the estimate moved by a row- and replicate-dependent
  // amount, with row 4 not estimated by replicate 3.
  const int reps = 7;
  std::vector<std::vector<std::string>> values(rows.size());
  std::vector<std::vector<double>> x(reps, std::vector<double>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int k = 0; k < reps; ++k) {
      const double v = static_cast<double>(std::get<2>(rows[i])) +
                       0.01 * std::sin(3.0 * k + 1.7 * static_cast<double>(i)) + 0.02 * (k % 3);
      values[i].push_back(i == 3 && k == 2 ? "NA" : kestal::csv_real(static_cast<real>(v)));
      x[k][i] = i == 3 && k == 2 ? kNaN : static_cast<double>(static_cast<real>(v));
    }
  write_replicates(values);
  ASSERT_EQ(boot::merge_replicates(r, reps), reps);
  const kestal::CsvTable p = kestal::read_csv(t_ / "bootstrap_parties.csv");
  EXPECT_EQ(p.header, (std::vector<std::string>{"congress", "chamber", "party", "statistic", "estimate", "sd",
                                                "lo", "hi", "replicates"}));

  // The statistics here: (congress, party) medians, distance, change.
  const auto stats_of = [&](const std::vector<double>& pos) {
    std::map<std::string, double> s;
    for (int c : {1, 2}) {
      std::map<std::string, std::vector<double>> by;
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (std::get<0>(rows[i]) == c && std::isfinite(pos[i])) by[std::get<1>(rows[i])].push_back(pos[i]);
      for (const auto& [party, v] : by) s[std::to_string(c) + "," + party + ",median_dim1"] = median(v);
      s[std::to_string(c) + ",100/200,distance_dim1"] = std::fabs(median(by["100"]) - median(by["200"]));
    }
    s["NA,100/200,change_dim1"] = s["2,100/200,distance_dim1"] - s["1,100/200,distance_dim1"];
    return s;
  };
  std::vector<double> est(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) est[i] = static_cast<double>(std::get<2>(rows[i]));
  const std::map<std::string, double> want_est = stats_of(est);
  std::vector<std::map<std::string, double>> want_rep;
  for (const auto& xk : x) want_rep.push_back(stats_of(xk));

  ASSERT_EQ(p.rows.size(), want_est.size());
  const std::vector<std::string> order = {
      "1,100,median_dim1", "1,200,median_dim1", "1,328,median_dim1",       "1,100/200,distance_dim1",
      "2,100,median_dim1", "2,200,median_dim1", "2,100/200,distance_dim1", "NA,100/200,change_dim1"};
  for (std::size_t row = 0; row < p.rows.size(); ++row) {
    const std::string key = p.text(row, 0) + "," + p.text(row, 2) + "," + p.text(row, 3);
    EXPECT_EQ(key, order[row]);
    EXPECT_EQ(p.text(row, 1), "Senate");
    std::vector<double> v;
    for (const auto& s : want_rep) v.push_back(s.at(key));
    double mean = 0;
    for (double y : v) mean += y;
    mean /= reps;
    double ss = 0;
    for (double y : v) ss += (y - mean) * (y - mean);
    EXPECT_NEAR(p.number(row, p.column("estimate")), want_est.at(key), 1e-12) << key;
    EXPECT_NEAR(p.number(row, p.column("sd")), std::sqrt(ss / (reps - 1)), 1e-12) << key;
    EXPECT_NEAR(p.number(row, p.column("lo")), type7(v, 0.025), 1e-12) << key;
    EXPECT_NEAR(p.number(row, p.column("hi")), type7(v, 0.975), 1e-12) << key;
    EXPECT_EQ(p.number(row, p.column("replicates")), reps) << key;
  }
}

// The chamber as the title names it, and the parties a run has.
TEST(PartiesStats, ChamberAndParties) {
  struct Case {
    const char* title;
    const char* chamber;
  };
  const Case cases[] = {{"US SENATE CONGRESSES 100-108 (REAL VOTES)", "Senate"},
                        {"IMPORTED FROM members.csv (House)", "House"},
                        {"SIMULATED LEGISLATURE", "NA"},
                        {"HOUSE AND SENATE", "NA"},
                        {"THE WHITEHOUSE PAPERS", "NA"}};
  for (const Case& c : cases) {
    boot::Control ctl;
    ctl.lines.assign(9, "");
    ctl.lines[7] = c.title;
    EXPECT_EQ(boot::chamber_of(ctl), c.chamber) << c.title;
  }
  boot::Fitted f;
  f.rows = {{1, "1", "A", "100", {0.1F, 0}}, {1, "2", "B", "100", {0.2F, 0}}};
  EXPECT_FALSE(boot::PartyStats(f, 1).has_parties());
  f.rows.push_back({2, "3", "C", "200", {0.3F, 0}});
  const boot::PartyStats ps(f, 1);
  EXPECT_TRUE(ps.has_parties());
  EXPECT_EQ(ps.first(), 100);
  EXPECT_EQ(ps.second(), 200);
  // No congress holds both: medians only, no distance and no change.
  EXPECT_EQ(ps.stats().size(), 2U);
}

}  // namespace
