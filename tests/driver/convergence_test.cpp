// The convergence figures and rule, and --converge: a run that stops at the
// first pass meeting the rule writes what a run of exactly that many passes
// writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "codec/control_file.hpp"
#include "driver/convergence.hpp"
#include "store/store.hpp"
#include "support/fixture.hpp"
#include "support/text_match.hpp"

namespace kestal {
namespace {

using testing::read_file;
using testing::RunResult;
using testing::TempDir;
namespace fs = std::filesystem;

constexpr ext kNaN = std::numeric_limits<ext>::quiet_NaN();

TEST(Convergence, RuleNeedsBothFiguresWithinTheTolerance) {
  struct Case {
    ext change, r;
    bool meets;
  } cases[] = {
      {5e-4, 0.9995, true},    // both within 1e-3
      {-5e-4, 0.9995, true},   // a fall of the log-likelihood counts by its size
      {1e-3, 0.999, true},     // the bounds themselves
      {2e-3, 0.99999, false},  // the log-likelihood still moves
      {1e-5, 0.998, false},    // the positions still move
      {kNaN, 1.0, false},      // the first pass: nothing to compare
      {1e-5, kNaN, false},     // no spread of the positions
  };
  for (const Case& c : cases) {
    PassFigures f;
    f.loglik_change = c.change;
    f.r_previous = c.r;
    EXPECT_EQ(meets_rule(f, 1e-3), c.meets) << c.change << " " << c.r;
  }
}

// A run of one dimension whose rows sit at x and whose beta is `beta`.
void store_at(Store& st, const std::vector<real>& x, real beta, real weight = 0.5f) {
  st.ns = weight > 0 ? 2 : 1;
  st.nfirst = 1;
  st.nlast = 1;
  size_rows(st, static_cast<int>(x.size()));
  for (int i = 1; i <= st.nlegtot; ++i) {
    st.lcong(i) = 1;
    st.xleg(i, 1) = at1(x, i);
    st.xleg(i, 2) = -at1(x, i);
  }
  st.w(1) = 1;
  if (st.ns == 2) st.w(2) = weight;
  st.w(st.ns + 1) = beta;
}

// The window's figures and their projection: positions that move by a
// constant share of the previous window's move are projected to the sum of
// the geometric series; a window whose change does not shrink is projected
// at the largest ratio.
TEST(Verdict, WindowFiguresAreProjectedGeometrically) {
  Store st;
  ConvergenceTrack track;
  PassFigures f;
  const int passes = 2 * kVerdictWindow + 1;
  for (int p = 0; p < passes; ++p) {
    // Every row moves by 0.01 a pass over the first window, then 0.005.
    const double x = p <= kVerdictWindow ? 0.01 * p : 0.01 * kVerdictWindow + 0.005 * (p - kVerdictWindow);
    store_at(st, {static_cast<real>(x), static_cast<real>(0.2 + x), static_cast<real>(-0.3 + x)}, 7.0f);
    f = track.end_pass(st, p + 1, -1000.0 + p, 100000);
    if (p < kVerdictWindow) {
      EXPECT_EQ(f.window, 0) << p;
    }
  }
  ASSERT_EQ(f.window, kVerdictWindow);
  const double move = 0.005 * kVerdictWindow;  // this window; the previous one moved twice as far
  EXPECT_NEAR(f.move[0], move, 1e-5);
  EXPECT_NEAR(f.move_projected[0], move / (1 - 0.5), 1e-4);
  EXPECT_NEAR(f.gain, kVerdictWindow, 1e-9);
  // The log-likelihood gains as much in this window as in the last: the largest ratio.
  EXPECT_NEAR(f.gain_projected, kVerdictWindow / (1 - kMaxWindowRatio), 1e-6);
  EXPECT_EQ(f.beta_move, 0);
  EXPECT_EQ(f.beta_projected, 0);
}

TEST(Verdict, NamesWhatStillMoves) {
  const auto figures = [] {
    PassFigures f;
    f.pass = 61;
    f.ns = 2;
    f.votes = 1000000;  // the log-likelihood's tolerance at 0.005: 1.0
    f.window = kVerdictWindow;
    f.beta = 8;
    f.weight = 0.5;
    return f;
  };
  struct Case {
    const char* what;
    void (*set)(PassFigures&);
    const char* named;  // the start of what the verdict names; null: converged
  } cases[] = {
      {"all still", [](PassFigures&) {}, nullptr},
      {"no window yet", [](PassFigures& f) { f.window = 0; }, "everything"},
      {"positions", [](PassFigures& f) { f.move_projected[1] = 0.006; }, "positions (dimension 2"},
      {"positions at the bound", [](PassFigures& f) { f.move_projected[0] = 0.005; }, nullptr},
      {"log-likelihood", [](PassFigures& f) { f.gain_projected = 1.5; }, "log-likelihood"},
      {"beta relative to itself", [](PassFigures& f) { f.beta_projected = 0.041; }, "beta (8.000"},
      {"beta within", [](PassFigures& f) { f.beta_projected = 0.039; }, nullptr},
      {"the weight", [](PassFigures& f) { f.weight_projected = 0.01; }, "the weight"},
      {"the weight in one dimension",
       [](PassFigures& f) {
         f.ns = 1;
         f.weight_projected = 0.01;
       },
       nullptr},
  };
  for (const Case& c : cases) {
    PassFigures f = figures();
    c.set(f);
    const Verdict v = judge(f, kDefaultTolerance);
    EXPECT_EQ(v.converged, c.named == nullptr) << c.what;
    if (c.named) {
      ASSERT_EQ(v.drifting.size(), 1u) << c.what;
      EXPECT_EQ(v.drifting[0].rfind(c.named, 0), 0u) << c.what << ": " << v.drifting[0];
    }
  }
}

TEST(Convergence, CorrelationOfPositions) {
  const std::vector<real> a{0.1f, -0.4f, 0.7f, 0.2f};
  const std::vector<real> flipped{-0.1f, 0.4f, -0.7f, -0.2f};
  const std::vector<real> shifted{0.6f, 0.1f, 1.2f, 0.7f};  // a + 0.5: correlation 1
  const std::vector<real> flat{0.3f, 0.3f, 0.3f, 0.3f};
  EXPECT_NEAR(correlation(a, shifted), 1.0, 1e-12);
  EXPECT_NEAR(correlation(a, flipped), -1.0, 1e-12);
  EXPECT_TRUE(std::isnan(correlation(a, flat)));
  EXPECT_TRUE(std::isnan(correlation(std::vector<real>{1.0f}, std::vector<real>{2.0f})));
  // By hand: x = (1, 2, 3), y = (1, 3, 2): sxy = 0.5 * 2 ... r = 0.5.
  EXPECT_NEAR(correlation(std::vector<real>{1, 2, 3}, std::vector<real>{1, 3, 2}), 0.5, 1e-12);
}

// The shipped example with `passes` passes in the control file.
void example_in(const fs::path& dir, int passes) {
  const fs::path src = fs::path(KESTAL_SOURCE_DIR) / "examples";
  for (const auto& e : fs::directory_iterator(src))
    if (e.path().extension() == ".DAT") fs::copy_file(e.path(), dir / e.path().filename());
  const std::string line9 = kestal::codec::encode(kestal::codec::RunParameters{2, 1, 101, 108, 1, passes});
  testing::replace_line(dir / "KESTALSTART.DAT", 9, line9);
}

// Every file the run wrote but its record, the time lines masked, and the
// echo of control line 9 (its npass2 is what differs) in the run log and on
// the console.
std::map<std::string, std::string> results(const fs::path& dir) {
  const std::string line9 = testing::read_lines(dir / "KESTALSTART.DAT").at(8) + "\n";
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "run.json" || name == "console.err" || name == "KESTALSTART.DAT") continue;
    std::string text = testing::mask_time_lines(read_file(e.path()), "<time>");
    if (name == "KESTL21.DAT" || name == "console.out") {
      const std::size_t at = text.find("\n" + line9);
      if (at != std::string::npos) text.replace(at + 1, line9.size(), "<control line 9>\n");
    }
    out[name] = text;
  }
  return out;
}

// A small simulated legislature (four congresses of 30 members and 40 roll
// calls, two dimensions) with `passes` passes in its control file: a pass
// takes a few milliseconds, so runs of a hundred passes stay short.
void simulated_in(const fs::path& dir, int passes) {
  const std::string cmd = "cd '" + dir.string() + "' && '" + KESTAL_SIMULATE_BIN +
                          "' --seed 3 --congresses 4 --legislators 30 --rollcalls 40 >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  for (const char* truth :
       {"TRUTH_LEGISLATORS.csv", "TRUTH_ROLLCALLS.csv", "TRUTH_PATHS.csv", "TRUTH_PARAMS.csv"})
    fs::remove(dir / truth);
  const std::string line9 = kestal::codec::encode(kestal::codec::RunParameters{2, 1, 1, 4, 1, passes});
  testing::replace_line(dir / "KESTALSTART.DAT", 9, line9);
}

nlohmann::json record(const fs::path& dir) { return nlohmann::json::parse(read_file(dir / "run.json")); }

TEST(Converge, StopsAtTheFirstPassMeetingTheRuleWithTheFilesOfARunThatLong) {
  // At the loosest tolerance the simulated case meets the rule once two
  // windows of passes lie behind it, well before its last pass.
  TempDir conv, fixed;
  const int most = 2 * kVerdictWindow + 40;
  simulated_in(conv.path(), most);
  const RunResult a = testing::run_in(conv.path(), KESTAL_BIN, "--converge=0.5");
  ASSERT_EQ(a.status, 0) << a.err;
  const nlohmann::json ra = record(conv.path());
  const int at = ra["passes_run"].get<int>();
  ASSERT_GT(at, kVerdictWindow) << ra.dump();
  ASSERT_LT(at, most) << ra.dump();
  EXPECT_EQ(ra["converged"], true);
  EXPECT_TRUE(ra["still_moving"].empty());
  EXPECT_EQ(ra["converge_tolerance"], 0.5);
  EXPECT_EQ(ra["status"], "finished");
  EXPECT_EQ(ra["exit_status"], 0);
  EXPECT_EQ(ra["control"]["passes"], most);
  EXPECT_NE(a.err.find("done: " + std::to_string(at) + " passes in "), std::string::npos) << a.err;
  EXPECT_NE(a.err.find(", converged at pass " + std::to_string(at) + " (tolerance 0.5)"), std::string::npos)
      << a.err;

  simulated_in(fixed.path(), at);
  const RunResult b = testing::run_in(fixed.path(), KESTAL_BIN, "--quiet");
  ASSERT_EQ(b.status, 0) << b.err;
  const auto want = results(fixed.path()), got = results(conv.path());
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(want.count("LEGRESULT.DAT") && want.count("fort.27") && want.count("fit.csv"));
  for (const auto& [name, text] : want) {
    ASSERT_TRUE(got.count(name)) << name;
    EXPECT_TRUE(got.at(name) == text) << name << " differs";
  }
  // The run without --converge is judged at the default tolerance.
  EXPECT_TRUE(record(fixed.path())["converge_tolerance"].is_null());
  EXPECT_EQ(record(fixed.path())["verdict_tolerance"], kDefaultTolerance);
}

TEST(Converge, ARunThatNeverMeetsTheRuleRunsEveryPassAndSaysSo) {
  TempDir dir;
  example_in(dir.path(), 3);
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--converge 1e-9");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(record(dir.path())["passes_run"], 3);
  EXPECT_EQ(record(dir.path())["converged"], false);
  EXPECT_EQ(record(dir.path())["still_moving"].size(), 1u);
  EXPECT_NE(r.err.find("done: 3 passes in "), std::string::npos) << r.err;
  EXPECT_NE(
      r.err.find(", not converged at pass 3 (tolerance 1e-09; still moving: everything (the verdict needs "),
      std::string::npos)
      << r.err;
  // The figures of every pass, the first without a previous one.
  EXPECT_NE(r.err.find("pass 1/3  loglik -"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  change NA  r previous NA\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pass 3/3  loglik -"), std::string::npos) << r.err;
}

TEST(Converge, ToleranceOrMethodsOutsideTheirRangeAreBadUsage) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"--converge 0", "is not a tolerance: give a number greater than 0 and at most 0.5"},
      {"--converge -1", "is not a tolerance"},
      {"--converge x", "is not a tolerance"},
      {"--converge 0.9", "is not a tolerance"},
      {"--converge nan", "is not a tolerance"},
      {"--converge=-nan", "is not a tolerance"},
      {"--converge inf", "is not a tolerance"},
      {"--converge 0.01x", "is not a tolerance"},
      {"--accelerate", "--accelerate needs --converge"},
      {"--converge --accelerate=fast", "is not a list of methods"},
      {"--converge --accelerate=scale,squarem", "is not a list of methods"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    example_in(dir.path(), 2);
    const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir / "run.json")) << c.args;
    EXPECT_FALSE(fs::exists(dir / "LEGRESULT.DAT")) << c.args;
  }
}

// The log-likelihood after the legislators of every pass, and of every
// point an extrapolation moved to, from the progress lines.
struct Trace {
  std::vector<double> pass_loglik;
  std::vector<std::pair<std::size_t, double>> steps;  // (after pass k, 1-based; loglik)
};
Trace trace_of(const std::string& err) {
  Trace t;
  std::size_t at = 0;
  while ((at = err.find('\n', at)) != std::string::npos) {
    const std::size_t next = err.find('\n', ++at);
    const std::string line = err.substr(at, next == std::string::npos ? std::string::npos : next - at);
    const std::size_t ll = line.find("  loglik ");
    if (line.rfind("pass ", 0) == 0 && ll != std::string::npos && line.find("  change ") != std::string::npos)
      t.pass_loglik.push_back(std::stod(line.substr(ll + 9)));
    else if (line.rfind("  extrapolated: ", 0) == 0)
      t.steps.emplace_back(t.pass_loglik.size(), std::stod(line.substr(line.rfind("loglik ") + 7)));
  }
  return t;
}

// --accelerate: the same files at every thread count; every extrapolated
// point fits better than the end of the pass it left; and at its verdict the
// fit is at least as good as that of the exact passes at theirs (on this
// case much better: the exact passes stop where the weight searches' first
// steps and the single roll calls' and legislators' searches see no gain).
TEST(Accelerate, DeterministicNeverLowersTheFitAndConvergesAtLeastAsFar) {
  TempDir one, three, exact;
  const int passes = 12;
  simulated_in(one.path(), passes);
  simulated_in(three.path(), passes);
  const std::string args = "--converge 1e-9 --accelerate";
  const RunResult a = testing::run_in(one.path(), KESTAL_BIN, args + " --threads 1");
  const RunResult b = testing::run_in(three.path(), KESTAL_BIN, args + " --threads 3");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const auto ra = results(one.path()), rb = results(three.path());
  ASSERT_EQ(ra.size(), rb.size());
  for (const auto& [name, text] : ra) EXPECT_TRUE(rb.at(name) == text) << name << " differs";
  EXPECT_EQ(record(one.path())["accelerate"], "scale,weights");

  const Trace t = trace_of(a.err);
  ASSERT_EQ(t.pass_loglik.size(), static_cast<std::size_t>(passes)) << a.err;
  ASSERT_FALSE(t.steps.empty()) << a.err;
  EXPECT_EQ(record(one.path())["extrapolations"].get<std::size_t>(), t.steps.size());
  for (const auto& [k, l] : t.steps) EXPECT_GT(l, t.pass_loglik.at(k - 1)) << "after pass " << k;

  TempDir fast;
  simulated_in(fast.path(), 300);
  simulated_in(exact.path(), 300);
  const RunResult f = testing::run_in(fast.path(), KESTAL_BIN, "--converge --accelerate --threads 2");
  const RunResult e = testing::run_in(exact.path(), KESTAL_BIN, "--converge --threads 2");
  ASSERT_EQ(f.status, 0) << f.err;
  ASSERT_EQ(e.status, 0) << e.err;
  ASSERT_EQ(record(fast.path())["converged"], true) << f.err;
  ASSERT_EQ(record(exact.path())["converged"], true) << e.err;
  EXPECT_GE(trace_of(f.err).pass_loglik.back(), trace_of(e.err).pass_loglik.back());
}

}  // namespace
}  // namespace kestal
