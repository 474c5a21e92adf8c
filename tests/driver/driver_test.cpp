// The driver: the pass-1 start-value rules, and whole runs of the program on
// small fixtures (the passes, the order of the files' records, the stops of
// the roll-call phase, restarting from result files, determinism).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "driver/phases.hpp"
#include "driver/run_record.hpp"
#include "support/fixture.hpp"
#include "support/text_match.hpp"

namespace kestal {
namespace {

using testing::Fixture;
using testing::read_file;
using testing::read_lines;
using testing::RunResult;
using testing::TempDir;

TEST(StartValues, CuttingPointsInOneDimension) {
  struct Case {
    ext p1, p2;
    real cut1, cut2;
    real spr, mid;
  };
  const Case cases[] = {
      {80, 70, 0.3f, -0.2f, 0.5f, 0.3f},    // (1, 6) better
      {60, 70, 0.3f, -0.2f, -0.5f, -0.2f},  // (6, 1) better
      {70, 70, 0.3f, -0.2f, 0.5f, 0.3f},    // equal: (1, 6), spread +0.5
      {90, 10, 1.7f, 0.0f, 0.5f, 1.0f},     // beyond 1: its sign
      {10, 90, 0.0f, -1.2f, -0.5f, -1.0f}, {90, 10, 1.0f, 0.0f, 0.5f, 1.0f},
  };
  for (const Case& c : cases) {
    real spr = 9, mid = 9;
    start_from_cutpoints(c.p1, c.p2, c.cut1, c.cut2, spr, mid);
    EXPECT_EQ(spr, c.spr);
    EXPECT_EQ(mid, c.mid);
  }
}

TEST(StartValues, CuttingPlaneReversesANegativeNormal) {
  struct Case {
    real z1, z2, cut;
    int below, above;
    real mid1, mid2, spr1, spr2;
    real out_cut;
  };
  const Case cases[] = {
      // Positive first component: kept; yea below the cut gives spread +0.5 z.
      {0.6f, 0.8f, 0.5f, 1, 6, 0.3f, 0.4f, 0.3f, 0.4f, 0.5f},
      // Negative: normal, cut and polarity reversed first.
      {-0.6f, 0.8f, 0.5f, 1, 6, -0.3f, 0.4f, -0.3f, 0.4f, -0.5f},
      // Exactly 0 is left alone.
      {0.0f, -1.0f, 0.25f, 6, 1, 0.0f, -0.25f, 0.0f, 0.5f, 0.25f},
  };
  for (const Case& c : cases) {
    CutPlane plane;
    plane.normal[0] = c.z1;
    plane.normal[1] = c.z2;
    plane.cut = c.cut;
    plane.below_code = c.below;
    plane.above_code = c.above;
    real mid[2] = {9, 9}, spr[2] = {9, 9};
    start_from_cutplane(2, plane, mid, spr);
    EXPECT_FLOAT_EQ(mid[0], c.mid1);
    EXPECT_FLOAT_EQ(mid[1], c.mid2);
    EXPECT_FLOAT_EQ(spr[0], c.spr1);
    EXPECT_FLOAT_EQ(spr[1], c.spr2);
    EXPECT_EQ(plane.cut, c.out_cut);
  }
  // A midpoint outside the unit circle is pulled onto it.
  CutPlane plane;
  plane.normal[0] = 0.6f;
  plane.normal[1] = 0.8f;
  plane.cut = 2.0f;
  plane.below_code = 6;
  plane.above_code = 1;
  real mid[2], spr[2];
  start_from_cutplane(2, plane, mid, spr);
  EXPECT_NEAR(mid[0] * mid[0] + mid[1] * mid[1], 1.0, 1e-6);
  EXPECT_FLOAT_EQ(spr[0], -0.3f);
}

// 10 blanks, then one or more fields of blanks, an optional minus sign,
// digits, a point and six digits.
bool is_weights_line(std::string_view l) {
  if (l.substr(0, 10) != std::string(10, ' ')) return false;
  std::size_t k = 10;
  int fields = 0;
  while (k < l.size()) {
    while (k < l.size() && l[k] == ' ') ++k;
    if (k < l.size() && l[k] == '-') ++k;
    const std::size_t int_start = k;
    while (k < l.size() && testing::is_digit(l[k])) ++k;
    if (k == int_start || k >= l.size() || l[k] != '.') return false;
    ++k;
    for (int d = 0; d < 6; ++d, ++k)
      if (k >= l.size() || !testing::is_digit(l[k])) return false;
    ++fields;
  }
  return fields > 0;
}

// Lines of the run log that are weights lines: 10 blanks, then F10.6 fields.
int weights_lines(const std::filesystem::path& log) {
  int n = 0;
  for (const auto& l : read_lines(log)) n += is_weights_line(l);
  return n;
}

TEST(Run, WeightsLinesPerPass) {
  for (int ns : {1, 2}) {
    SCOPED_TRACE(ns);
    TempDir dir;
    Fixture f = Fixture::small(2, 10, 8);
    f.ns = ns;
    f.npass2 = 2;
    f.write(dir.path());
    const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(weights_lines(dir / "KESTL21.DAT"), 2 * ns);
  }
}

TEST(Run, ExistingResultFilesAreReplaced) {
  TempDir dir;
  Fixture::small().write(dir.path());
  for (const char* name : {"KESTL21.DAT", "KESTL26.DAT", "KESTL28.DAT", "KESTL29.DAT", "KESTL40.DAT",
                           "RCRESULT.DAT", "LEGRESULT.DAT", "fort.27"})
    testing::write_file(dir / name, "OLD CONTENT OF A PREVIOUS RUN\n");
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"KESTL21.DAT", "KESTL26.DAT", "KESTL28.DAT", "KESTL29.DAT", "KESTL40.DAT",
                           "RCRESULT.DAT", "LEGRESULT.DAT", "fort.27"}) {
    const std::string text = read_file(dir / name);
    EXPECT_FALSE(text.empty()) << name;
    EXPECT_EQ(text.find("OLD CONTENT"), std::string::npos) << name;
  }
}

// A degree outside 0-3 is legal: the legislators are estimated up to the
// cubic term as their service allows, and no time-path record is written.
TEST(Run, DegreeOutsideZeroToThreeWritesNoTimePaths) {
  for (int ndeg : {-1, 5}) {
    SCOPED_TRACE(ndeg);
    TempDir dir;
    Fixture f = Fixture::small(9, 8, 6);  // most members serve all nine congresses
    f.ndeg = ndeg;
    f.nlast = 9;
    f.write(dir.path());
    const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "KESTL26.DAT"), "");
    EXPECT_EQ(read_lines(dir / "LEGRESULT.DAT").size(), 72u);
  }
}

TEST(Run, RollCallPhaseMismatchesStop) {
  struct Case {
    const char* what;
    std::string message;
  };
  const Case cases[] = {{"roll calls", " MISMATCH ON ROLL CALL NUMBERS    2    9    8"},
                        {"missing", " MISMATCH ON MISSING DATA    2    3    4"},
                        {"non-missing", " MISMATCH ON NON-MISSING DATA    2    3    4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Fixture f = Fixture::small(2, 6, 8);
    f.write(dir.path());
    const std::string what = c.what;
    if (what == "roll calls") {
      testing::replace_line(dir / "CONGRESS.DAT", 2, "  2   9   6");
    } else {
      // Roll call 3 of congress 2 is record 11 of the roll-call vote file;
      // legislator 4's digit is column 14.
      auto lines = read_lines(dir / "RCVOTES.DAT");
      std::string& l = lines[10];
      const char old = l[13];
      l[13] = what == "missing" ? (old == '9' ? '1' : '9') : (old == '1' ? '6' : '1');
      std::string s;
      for (const auto& x : lines) s += x + "\n";
      testing::write_file(dir / "RCVOTES.DAT", s);
      if (what == "non-missing" && old == '9') GTEST_SKIP() << "fixture digit is not cast";
    }
    const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.message + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "kestal: " + c.message.substr(1) + "\n");  // also seen when the console is not
    // The run's record keeps what it said, for the wrappers.
    const auto record = nlohmann::json::parse(read_file(dir / "run.json"));
    EXPECT_EQ(record["status"], "stopped");
    EXPECT_EQ(record["exit_status"], 1);
    EXPECT_EQ(record["message"], c.message.substr(1));
    // Congress 1 of the pass is already in the result files.
    EXPECT_NE(read_file(dir / "KESTL29.DAT").find("   1    8"), std::string::npos);
  }
}

// run.json that cannot be written whole (a file size limit stands for a full
// disk; SIGXFSZ ignored so that the write fails) stops with the reason and
// leaves the previous record as it was, and no temporary.
TEST(RunRecordFile, AFailedCommitLeavesThePreviousRecord) {
  TempDir dir;
  testing::write_file(dir / "run.json", "THE PREVIOUS RECORD\n");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    RunRecord r;
    r.command.assign(1, std::string(8192, 'x'));
    try {
      write_run_record(dir.path(), r);
    } catch (const Stop& s) {
      const bool said = s.message == "cannot write " + (dir / "run.json").string() +
                                         ": File too large (the previous file is left as it was)";
      _exit(said ? 0 : 3);
    }
    _exit(1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(read_file(dir / "run.json"), "THE PREVIOUS RECORD\n");
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename(), "run.json") << e.path();
}

}  // namespace
}  // namespace kestal
