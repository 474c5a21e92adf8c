// The convergence figures and rule, and --converge: a run that stops at the
// first pass meeting the rule writes what a run of exactly that many passes
// writes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "driver/convergence.hpp"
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
  char line9[64];
  std::snprintf(line9, sizeof line9, "%5d%5d%5d%5d%5d%5d", 2, 1, 101, 108, 1, passes);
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

nlohmann::json record(const fs::path& dir) { return nlohmann::json::parse(read_file(dir / "run.json")); }

TEST(Converge, StopsAtTheFirstPassMeetingTheRuleWithTheFilesOfARunThatLong) {
  // At tolerance 0.01 the example meets the rule at pass 3 of 8.
  TempDir conv, fixed;
  example_in(conv.path(), 8);
  const RunResult a = testing::run_in(conv.path(), KESTAL_BIN, "--converge 0.01");
  ASSERT_EQ(a.status, 0) << a.err;
  const nlohmann::json ra = record(conv.path());
  ASSERT_EQ(ra["passes_run"], 3) << ra.dump();
  EXPECT_EQ(ra["converged"], true);
  EXPECT_EQ(ra["converge_tolerance"], 0.01);
  EXPECT_EQ(ra["status"], "finished");
  EXPECT_EQ(ra["exit_status"], 0);
  EXPECT_EQ(ra["control"]["passes"], 8);
  EXPECT_NE(a.err.find("done: 3 passes in "), std::string::npos) << a.err;
  EXPECT_NE(a.err.find(", converged at pass 3 (tolerance 0.01)"), std::string::npos) << a.err;

  example_in(fixed.path(), 3);
  const RunResult b = testing::run_in(fixed.path(), KESTAL_BIN, "--quiet");
  ASSERT_EQ(b.status, 0) << b.err;
  const auto want = results(fixed.path()), got = results(conv.path());
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(want.count("LEGRESULT.DAT") && want.count("fort.27") && want.count("fit.csv"));
  for (const auto& [name, text] : want) {
    ASSERT_TRUE(got.count(name)) << name;
    EXPECT_TRUE(got.at(name) == text) << name << " differs";
  }
  // The run of three passes is judged at the default tolerance.
  EXPECT_EQ(record(fixed.path())["converged"], false);
  EXPECT_TRUE(record(fixed.path())["converge_tolerance"].is_null());
}

TEST(Converge, ARunThatNeverMeetsTheRuleRunsEveryPassAndSaysSo) {
  TempDir dir;
  example_in(dir.path(), 3);
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--converge 1e-9");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(record(dir.path())["passes_run"], 3);
  EXPECT_EQ(record(dir.path())["converged"], false);
  EXPECT_NE(r.err.find("done: 3 passes in "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(", not converged (tolerance 1e-09: last change "), std::string::npos) << r.err;
  // The figures of every pass, the first without a previous one.
  EXPECT_NE(r.err.find("pass 1/3  loglik -"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("  change NA  r previous NA\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("pass 3/3  loglik -"), std::string::npos) << r.err;
}

TEST(Converge, ToleranceOutsideItsRangeIsBadUsage) {
  for (const char* t : {"0", "-1", "x", "0.9"}) {
    TempDir dir;
    example_in(dir.path(), 2);
    const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, std::string("--converge ") + t);
    EXPECT_EQ(r.status, 2) << t;
    EXPECT_FALSE(fs::exists(dir / "run.json")) << t;
    EXPECT_FALSE(fs::exists(dir / "LEGRESULT.DAT")) << t;
  }
}

// A run stopped by the model (the two vote files disagree) records how it
// ended; a run that cannot start leaves an earlier record alone.
TEST(RunRecord, StoppedAndUnstartedRuns) {
  TempDir dir;
  example_in(dir.path(), 2);
  ASSERT_EQ(testing::run_in(dir.path(), KESTAL_BIN, "--quiet").status, 0);
  const std::string finished = read_file(dir / "run.json");
  fs::remove(dir / "CONGRESS.DAT");
  EXPECT_EQ(testing::run_in(dir.path(), KESTAL_BIN, "--quiet").status, 2);
  EXPECT_EQ(read_file(dir / "run.json"), finished);

  TempDir bad;
  example_in(bad.path(), 2);
  // One digit of the roll-call vote file changed: a mismatch in the roll-call phase.
  std::vector<std::string> rc = testing::read_lines(bad / "RCVOTES.DAT");
  char& digit = rc[3][10];
  digit = digit == '1' ? '6' : '1';
  std::string text;
  for (const auto& l : rc) text += l + "\n";
  testing::write_file(bad / "RCVOTES.DAT", text);
  const RunResult r = testing::run_in(bad.path(), KESTAL_BIN, "--quiet");
  ASSERT_EQ(r.status, 1) << r.err;
  const nlohmann::json rec = record(bad.path());
  EXPECT_EQ(rec["status"], "stopped");
  EXPECT_EQ(rec["exit_status"], 1);
  EXPECT_EQ(rec["passes_run"], 0);
  EXPECT_TRUE(rec["converged"].is_null());
  EXPECT_FALSE(rec["ended"].is_null());
}

}  // namespace
}  // namespace kestal
