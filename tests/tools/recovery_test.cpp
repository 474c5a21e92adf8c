// kestal on legislatures drawn by kestal-simulate: the estimates against the
// truth the simulator wrote beside the input files, and two runs on the same
// input writing the same files.
//
// The result files are read here by column with plain string conversions, not
// with the program's own record reader, so that a fault there cannot hide
// itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/fixture.hpp"
#include "tools/truth_csv.hpp"

namespace {

namespace fs = std::filesystem;
using kestal::testing::read_csv;
using kestal::testing::read_file;
using kestal::testing::read_lines;
using kestal::testing::run_in;
using kestal::testing::TempDir;

// ---- Reading ----

// Columns first..last (1-based, inclusive) of a line; blanks beyond its end.
std::string cols(const std::string& line, std::size_t first, std::size_t last) {
  if (line.size() < first) return std::string(last - first + 1, ' ');
  std::string s = line.substr(first - 1, last - first + 1);
  s.resize(last - first + 1, ' ');
  return s;
}

// A fixed-column number: the field must hold a number and nothing else.
std::optional<double> number_in(const std::string& field) {
  const auto b = field.find_first_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  const std::string t = field.substr(b);
  std::size_t used = 0;
  double v = 0;
  try {
    v = std::stod(t, &used);
  } catch (...) {
    return std::nullopt;
  }
  if (used != t.size()) return std::nullopt;
  return v;
}

// True when `field` is a real written with exactly `decimals` decimals.
bool is_fixed(const std::string& field, std::size_t decimals) {
  const auto dot = field.rfind('.');
  return number_in(field).has_value() && dot != std::string::npos && field.size() - dot - 1 == decimals;
}

// Identity of a legislator-congress row.
using RowKey = std::pair<int, int>;  // (congress, identification number)

struct Truth {
  int dims = 0;
  double weight2 = 0, beta = 0;
  std::map<RowKey, std::pair<double, double>> position;  // true (x1, x2) of every row
  // True (spr1, mid1, spr2, mid2) of the roll calls of each congress, in file order.
  std::map<int, std::vector<std::array<double, 4>>> rollcalls;
};

Truth read_truth(const fs::path& dir) {
  Truth t;
  const auto params = read_csv(dir / "TRUTH_PARAMS.csv");  // dims,degree,weight2,beta,...
  if (params.size() != 1 || params[0].size() < 4) {
    ADD_FAILURE() << "TRUTH_PARAMS.csv unreadable";
    return t;
  }
  t.dims = static_cast<int>(params[0][0]);
  t.weight2 = params[0][2];
  t.beta = params[0][3];
  for (const auto& r : read_csv(dir / "TRUTH_LEGISLATORS.csv"))  // congress,id,party,t,x1,x2
    t.position[{static_cast<int>(r.at(0)), static_cast<int>(r.at(1))}] = {r.at(4), r.at(5)};
  for (const auto& r : read_csv(dir / "TRUTH_ROLLCALLS.csv"))  // congress,rcnum,spr1,mid1,spr2,mid2
    t.rollcalls[static_cast<int>(r.at(0))].push_back({r.at(2), r.at(3), r.at(4), r.at(5)});
  return t;
}

// A row of the legislator vote file: identity and one digit per roll call.
struct VoteRow {
  RowKey key;
  std::string votes;
};

std::vector<VoteRow> read_votes(const fs::path& p) {
  std::vector<VoteRow> rows;
  for (const auto& line : read_lines(p)) {
    if (line.empty()) continue;
    rows.push_back({{std::stoi(cols(line, 1, 4)), std::stoi(cols(line, 5, 10))},
                    line.size() > 40 ? line.substr(40) : std::string()});
  }
  return rows;
}

bool is_yea(char d) { return d >= '1' && d <= '3'; }
bool is_nay(char d) { return d >= '4' && d <= '6'; }

// Classification of the recorded votes by the true positions, roll calls and
// weights: a vote is correct when the outcome chosen is at least as close as
// the other in weighted squared distance (weight 1 on dimension 1). Roll calls
// whose minority share falls below 0.025 are left out, as the program leaves
// them out of its likelihood, so that `votes` counts the same votes as the
// program's N.
struct Classification {
  long votes = 0;
  long correct = 0;
  double share() const { return votes ? static_cast<double>(correct) / static_cast<double>(votes) : 0.0; }
};

Classification classify_by_truth(const Truth& truth, const std::vector<VoteRow>& rows) {
  // Tallies per roll call, to find the lopsided ones.
  std::map<int, std::vector<std::array<long, 2>>> tally;
  for (const auto& row : rows) {
    auto& t = tally[row.key.first];
    t.resize(row.votes.size(), {0, 0});
    for (std::size_t jj = 0; jj < row.votes.size(); ++jj) {
      t[jj][0] += is_yea(row.votes[jj]);
      t[jj][1] += is_nay(row.votes[jj]);
    }
  }
  const double w2 = truth.dims == 2 ? truth.weight2 : 0.0;
  Classification c;
  for (const auto& row : rows) {
    const auto pos = truth.position.find(row.key);
    const auto rcs = truth.rollcalls.find(row.key.first);
    if (pos == truth.position.end() || rcs == truth.rollcalls.end()) {
      ADD_FAILURE() << "no truth for row " << row.key.first << " " << row.key.second;
      continue;
    }
    const auto [x1, x2] = pos->second;
    for (std::size_t jj = 0; jj < row.votes.size() && jj < rcs->second.size(); ++jj) {
      const char d = row.votes[jj];
      if (!is_yea(d) && !is_nay(d)) continue;
      const auto& t = tally[row.key.first][jj];
      const double share = static_cast<double>(std::min(t[0], t[1])) / static_cast<double>(t[0] + t[1]);
      if (share < static_cast<double>(0.025f)) continue;
      const auto& rc = rcs->second[jj];  // spr1, mid1, spr2, mid2
      const double y1 = rc[1] - rc[0], n1 = rc[1] + rc[0];
      const double y2 = rc[3] - rc[2], n2 = rc[3] + rc[2];
      const double dyea = (x1 - y1) * (x1 - y1) + w2 * (x2 - y2) * (x2 - y2);
      const double dnay = (x1 - n1) * (x1 - n1) + w2 * (x2 - n2) * (x2 - n2);
      ++c.votes;
      c.correct += is_yea(d) ? dyea <= dnay : dnay <= dyea;
    }
  }
  return c;
}

// The last block of the legislator result file: first-dimension position of
// every row, by identity.
std::map<RowKey, double> last_positions(const std::vector<std::string>& lines, std::size_t nrows) {
  std::map<RowKey, double> x;
  if (lines.size() < nrows) return x;
  for (std::size_t n = lines.size() - nrows; n < lines.size(); ++n) {
    const auto& l = lines[n];
    const auto v = number_in(cols(l, 41, 47));
    if (!v) {
      ADD_FAILURE() << "legislator result line without a position: " << l;
      continue;
    }
    x[{std::stoi(cols(l, 1, 4)), std::stoi(cols(l, 5, 10))}] = *v;
  }
  return x;
}

// What the run log says about the run.
struct RunLog {
  std::vector<double> weights;  // the last weights line: w(1), w(2) if ns = 2, beta
  struct Fit {
    double q = 0, g = 0;  // proportion correct and geometric mean probability (last " LOG-L")
    long n = 0;           // votes counted by that " LOG-L"
    double slb = 0;       // log-likelihood of the totals line
  };
  std::vector<Fit> passes;  // one per totals line
};

RunLog read_run_log(const fs::path& p) {
  RunLog log;
  std::optional<RunLog::Fit> last_plog;
  for (const auto& line : read_lines(p)) {
    if (line.rfind(" LOG-L", 0) == 0) {
      // (' LOG-L',2I10,10F8.5): N, ncorr, then q and g.
      RunLog::Fit f;
      f.n = static_cast<long>(number_in(cols(line, 7, 16)).value_or(-1));
      f.q = number_in(cols(line, 27, 34)).value_or(-1);
      f.g = number_in(cols(line, 35, 42)).value_or(-1);
      last_plog = f;
      continue;
    }
    // Weights line (10X,10F10.6): ten blanks, then two or three 10-column reals.
    if (line.size() >= 30 && line.size() <= 40 && (line.size() - 10) % 10 == 0 &&
        line.compare(0, 10, std::string(10, ' ')) == 0) {
      std::vector<double> w;
      for (std::size_t c = 11; c + 9 <= line.size(); c += 10)
        if (const std::string f = cols(line, c, c + 9); is_fixed(f, 6)) w.push_back(*number_in(f));
      if (w.size() == (line.size() - 10) / 10) log.weights = w;
      continue;
    }
    // Totals line (I9,4F15.3): N and the two log-likelihood sums, 39 columns.
    if (line.size() == 39 && number_in(cols(line, 1, 9)) && is_fixed(cols(line, 10, 24), 3) &&
        is_fixed(cols(line, 25, 39), 3)) {
      RunLog::Fit f = last_plog.value_or(RunLog::Fit{-1, -1, -1, 0});
      f.slb = *number_in(cols(line, 25, 39));
      log.passes.push_back(f);
    }
  }
  return log;
}

double abs_correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = static_cast<double>(a.size());
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= n, mb /= n;
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return std::fabs(sab / std::sqrt(saa * sbb));
}

int simulate(const fs::path& dir, const std::vector<std::string>& args) {
  std::string cmd = std::string("'") + KESTAL_SIMULATE_BIN + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " --out '" + dir.string() + "' > '" + (dir / "simulate.out").string() + "' 2>&1";
  const int raw = std::system(cmd.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// ---- Recovery ----

// A small legislature: 6 congresses from 101, 45 seats, 70 roll calls each,
// 3 passes, roll calls started from the cutting planes and legislators from
// their true positions with noise of s.d. 0.2. beta starts at 4 for a true 5,
// so that its search has ground to make up. w(2) starts at its true 0.5: the
// second-dimension coordinates absorb a change of w(2) almost freely (only
// the bound on the positions pins their scale), and from a start of 0.3 or 0.7
// the search moves by at most 0.03 in ten passes, so a displaced start would
// test the start rather than the estimate.
struct RecoveryCase {
  const char* name;
  int dims;
  int degree;
  int seed;
};

std::string case_name(const ::testing::TestParamInfo<RecoveryCase>& info) { return info.param.name; }
void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name << " seed " << c.seed; }

constexpr int kPasses = 3;

std::vector<std::string> simulate_args(int dims, int degree, int seed) {
  return {"--seed",           std::to_string(seed),
          "--congresses",     "6",
          "--first-congress", "101",
          "--legislators",    "45",
          "--rollcalls",      "70",
          "--dims",           std::to_string(dims),
          "--degree",         std::to_string(degree),
          "--beta",           "5",
          "--weight2",        "0.5",
          "--start-beta",     "4",
          "--start-weight2",  "0.5",
          "--start",          "0.2",
          "--passes",         std::to_string(kPasses)};
}

class SimulatedLegislature : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(SimulatedLegislature, EstimatesAgreeWithTheSimulatedTruth) {
  const RecoveryCase& c = GetParam();
  TempDir dir;
  ASSERT_EQ(simulate(dir.path(), simulate_args(c.dims, c.degree, c.seed)), 0)
      << read_file(dir / "simulate.out");
  const Truth truth = read_truth(dir.path());
  ASSERT_EQ(truth.dims, c.dims);

  const auto t0 = std::chrono::steady_clock::now();
  const auto run = run_in(dir.path());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_EQ(run.status, 0) << run.err;

  // Positions: the last block of the legislator result file, one line per
  // row of the legislator file, after kPasses blocks in all.
  const auto votes = read_votes(dir / "LEGVOTES.DAT");
  const auto result_lines = read_lines(dir / "LEGRESULT.DAT");
  ASSERT_EQ(result_lines.size(), kPasses * votes.size());
  const auto x = last_positions(result_lines, votes.size());
  std::vector<double> est, tru;
  for (const auto& [key, x1] : x) {
    const auto p = truth.position.find(key);
    ASSERT_NE(p, truth.position.end()) << "row " << key.first << " " << key.second << " not simulated";
    est.push_back(x1);
    tru.push_back(p->second.first);
  }
  ASSERT_EQ(est.size(), truth.position.size());
  const double corr = abs_correlation(est, tru);

  const RunLog log = read_run_log(dir / "KESTL21.DAT");
  ASSERT_EQ(log.weights.size(), static_cast<std::size_t>(c.dims + 1)) << "no final weights line";
  ASSERT_EQ(log.passes.size(), static_cast<std::size_t>(kPasses));
  const double beta = log.weights.back();
  const double w2 = c.dims == 2 ? log.weights[1] : 0.0;

  const Classification by_truth = classify_by_truth(truth, votes);
  const RunLog::Fit& first = log.passes.front();
  const RunLog::Fit& last = log.passes.back();

  std::cout << std::fixed << std::setprecision(4) << "[ recovery ] " << c.name << " seed " << c.seed
            << ": |corr x1| " << corr << ", beta " << beta << " (true " << truth.beta << ")";
  if (c.dims == 2) std::cout << ", w2 " << w2 << " (true " << truth.weight2 << ")";
  std::cout << ", correct " << last.q << " (truth " << by_truth.share() << ", " << by_truth.votes
            << " votes), g " << first.g << " -> " << last.g << ", " << std::setprecision(2) << seconds
            << " s\n";
  RecordProperty("abs_correlation_x1", std::to_string(corr));
  RecordProperty("beta", std::to_string(beta));
  RecordProperty("weight2", std::to_string(w2));
  RecordProperty("correct_estimated", std::to_string(last.q));
  RecordProperty("correct_truth", std::to_string(by_truth.share()));
  RecordProperty("seconds", std::to_string(seconds));

  // The true-parameter classification counts exactly the votes the program
  // counts: votes cast on roll calls that are not lopsided.
  EXPECT_EQ(by_truth.votes, last.n);

  // The start coordinates alone correlate at about 0.90-0.91 (noise of s.d. 0.2),
  // so this asks the estimation to have moved the legislators toward the truth.
  EXPECT_GE(corr, 0.95);

  // Bands on the weights, from seeds 1-8 and the seeds above, all four cases:
  // beta came out at 4.70-5.35 (true 5, start 4) and w(2) at 0.510-0.535
  // (true and start 0.5).
  // beta in [4.5, 5.8] fails a search that stays near its start or runs on
  // (it may move 1.5 a pass); w(2) in [0.45, 0.60] fails one that wanders off
  // the truth it started at by more than a few of its 0.01 steps.
  EXPECT_GE(beta, 4.5);
  EXPECT_LE(beta, 5.8);
  if (c.dims == 2) {
    EXPECT_GE(w2, 0.45);
    EXPECT_LE(w2, 0.60);
  }

  // Proportion correctly classified, by the estimates against the truth on the
  // same votes. The estimates are fitted to these votes and classify better
  // than the truth: by 0.003-0.010 in one dimension and 0.019-0.029 in two
  // over the same seeds. They may not fall below the truth by more than 0.01, nor
  // exceed it by more than 0.05.
  EXPECT_GE(last.q, by_truth.share() - 0.01);
  EXPECT_LE(last.q, by_truth.share() + 0.05);

  // The fit, as the geometric mean probability and the log-likelihood after
  // the legislator phase, does not fall from the first pass to the last.
  EXPECT_GE(last.g, first.g);
  EXPECT_GE(last.slb, first.slb);

  if (HasFailure()) dir.keep();
}

INSTANTIATE_TEST_SUITE_P(Recovery, SimulatedLegislature,
                         ::testing::Values(RecoveryCase{"OneDimDegree0", 1, 0, 11},
                                           RecoveryCase{"OneDimDegree1", 1, 1, 12},
                                           RecoveryCase{"TwoDimDegree0", 2, 0, 13},
                                           RecoveryCase{"TwoDimDegree1", 2, 1, 14}),
                         case_name);

// ---- Determinism ----

const char* const kResultFiles[] = {"KESTL21.DAT", "KESTL26.DAT",  "KESTL28.DAT",   "KESTL29.DAT",
                                    "KESTL40.DAT", "RCRESULT.DAT", "LEGRESULT.DAT", "fort.27"};

// The run log without its last two lines, the start and end times of day.
std::string without_time_lines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  EXPECT_GE(lines.size(), 2u);
  if (lines.size() < 2) return log;
  EXPECT_EQ(lines[lines.size() - 1].rfind(" ELAPSED TIME OF JOB  ", 0), 0u) << lines.back();
  EXPECT_EQ(lines[lines.size() - 2].find_first_not_of(' '), 22u) << lines[lines.size() - 2];
  std::string s;
  for (std::size_t n = 0; n + 2 < lines.size(); ++n) s += lines[n] + '\n';
  return s;
}

struct DeterminismCase {
  const char* name;
  int dims;
};

void PrintTo(const DeterminismCase& c, std::ostream* os) { *os << c.name; }

class SameInput : public ::testing::TestWithParam<DeterminismCase> {};

TEST_P(SameInput, TwoRunsOnTheSameInputWriteTheSameFiles) {
  TempDir a, b;
  ASSERT_EQ(simulate(a.path(), simulate_args(GetParam().dims, 1, 21)), 0) << read_file(a / "simulate.out");
  for (const char* f :
       {"KESTALSTART.DAT", "CONGRESS.DAT", "RCSTART.DAT", "RCVOTES.DAT", "LEGSTART.DAT", "LEGVOTES.DAT"})
    fs::copy_file(a / f, b / f);
  ASSERT_EQ(run_in(a.path()).status, 0);
  ASSERT_EQ(run_in(b.path()).status, 0);
  for (const char* f : kResultFiles) {
    SCOPED_TRACE(f);
    std::string fa = read_file(a / f), fb = read_file(b / f);
    ASSERT_FALSE(fa.empty());
    if (std::string(f) == "KESTL21.DAT") fa = without_time_lines(fa), fb = without_time_lines(fb);
    EXPECT_TRUE(fa == fb) << "differs between the runs in " << a.path() << " and " << b.path();
  }
  if (HasFailure()) a.keep(), b.keep();
}

INSTANTIATE_TEST_SUITE_P(Determinism, SameInput,
                         ::testing::Values(DeterminismCase{"OneDim", 1}, DeterminismCase{"TwoDim", 2}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
