// Whole runs of the shipped example: every result file in one and two
// dimensions and degrees 0 and 1, the layouts of the blocks, restarting from
// the result files; and lopsided and empty roll calls on a fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codec/control_file.hpp"
#include "support/fixture.hpp"

namespace kestal {
namespace {

using testing::Fixture;
using testing::read_lines;
using testing::RunResult;
using testing::TempDir;

// The shipped example: congresses 101-108, 80 roll calls each.
constexpr int kCongresses = 8, kRollCalls = 80, kPasses = 2;

void copy_example(const TempDir& dir) {
  for (const char* f :
       {"KESTALSTART.DAT", "CONGRESS.DAT", "RCSTART.DAT", "RCVOTES.DAT", "LEGSTART.DAT", "LEGVOTES.DAT"})
    std::filesystem::copy_file(std::filesystem::path(KESTAL_SOURCE_DIR) / "examples" / f, dir / f);
}

// Sets control line 9 (ns, ndeg, nfirst, nlast, npass1, npass2).
void set_parameters(const TempDir& dir, int ns, int ndeg, int npass1, int npass2) {
  auto lines = read_lines(dir / "KESTALSTART.DAT");
  const std::string buf =
      kestal::codec::encode(kestal::codec::RunParameters{ns, ndeg, 101, 100 + kCongresses, npass1, npass2});
  lines[8] = buf;
  if (ns == 1) lines[9] = lines[9].substr(0, 8);
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  testing::write_file(dir / "KESTALSTART.DAT", s);
}

struct Config {
  int dims, ndeg, passes;
};

class WholeRun : public ::testing::TestWithParam<Config> {};

TEST_P(WholeRun, WritesEveryResultFileBlockByBlock) {
  const Config cfg = GetParam();
  TempDir dir;
  copy_example(dir);
  set_parameters(dir, cfg.dims, cfg.ndeg, 1, cfg.passes);
  const int passes = cfg.passes;
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // the shipped example runs without a warning
  const int nrc = kCongresses * kRollCalls;
  const auto rc = read_lines(dir / "RCRESULT.DAT");
  ASSERT_EQ(static_cast<int>(rc.size()), passes * nrc);
  for (const auto& l : rc) EXPECT_EQ(static_cast<int>(l.size()), 8 + 14 * cfg.dims) << l;
  const auto leg = read_lines(dir / "LEGRESULT.DAT");
  ASSERT_EQ(leg.size() % passes, 0u);
  for (const auto& l : leg) EXPECT_EQ(static_cast<int>(l.size()), cfg.dims == 1 ? 105 : 140) << l;
  // Time paths: a header and a standard-error line, and a covariance line for
  // degrees 0 and 1, per legislator and pass.
  const auto path = read_lines(dir / "KESTL26.DAT");
  EXPECT_FALSE(path.empty());
  int headers = 0;
  for (const auto& l : path) headers += l.substr(0, 3) != "   ";
  EXPECT_EQ(static_cast<int>(path.size()), headers * 3);
  // Kernel and estimate records in pairs; tally records for every roll call.
  const auto est = read_lines(dir / "KESTL28.DAT");
  EXPECT_EQ(est.size() % 2, 0u);
  EXPECT_EQ(static_cast<int>(read_lines(dir / "KESTL29.DAT").size()), passes * nrc);
  const auto start = read_lines(dir / "KESTL40.DAT");
  EXPECT_EQ(start.size() * (cfg.dims == 1 ? 1 : 2), est.size());
  EXPECT_EQ(read_lines(dir / "fort.27").size() % 2, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Configs, WholeRun, ::testing::Values(Config{1, 0, 1}, Config{1, 1, 1}, Config{2, 0, 1}, Config{2, 1, 2}),
    [](const auto& tp) {
      return "dims" + std::to_string(tp.param.dims) + "_degree" + std::to_string(tp.param.ndeg);
    });

// The last block of the roll-call coordinate result file and columns 1-54 of
// the last block of the two-dimensional legislator result file serve as the
// start files of a later run.
TEST(Restart, ResultFilesServeAsStartFiles) {
  TempDir dir;
  copy_example(dir);
  set_parameters(dir, 2, 1, 1, kPasses);
  ASSERT_EQ(testing::run_in(dir.path()).status, 0);
  const auto rc = read_lines(dir / "RCRESULT.DAT");
  const auto leg = read_lines(dir / "LEGRESULT.DAT");
  const std::size_t nrc = rc.size() / kPasses, nleg = leg.size() / kPasses;
  std::string rs, ls;
  for (std::size_t q = rc.size() - nrc; q < rc.size(); ++q) rs += rc[q] + "\n";
  for (std::size_t q = leg.size() - nleg; q < leg.size(); ++q) ls += leg[q].substr(0, 54) + "\n";
  TempDir again;
  for (const char* f : {"CONGRESS.DAT", "RCVOTES.DAT", "LEGVOTES.DAT", "KESTALSTART.DAT"})
    std::filesystem::copy_file(dir / f, again / f);
  testing::write_file(again / "RCSTART.DAT", rs);
  testing::write_file(again / "LEGSTART.DAT", ls);
  set_parameters(again, 2, 1, 2, 2);  // pass 2 keeps the roll calls' start values
  const RunResult r = testing::run_in(again.path(), KESTAL_BIN, "--quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The second run starts where the first ended: its kernel records show the
  // first run's estimates as start values.
  const auto first_est = read_lines(dir / "KESTL28.DAT");
  const auto second_est = read_lines(again / "KESTL28.DAT");
  ASSERT_FALSE(second_est.empty());
  const std::string last_estimate = first_est[first_est.size() - second_est.size() + 1].substr(44);
  EXPECT_EQ(second_est[0].substr(44), last_estimate);
}

// A lopsided roll call (1 nay, 39 yeas) gets spread and midpoint 0 and only a
// tally record; a roll call without yea or nay votes keeps its values.
TEST(RollCallPhase, LopsidedAndEmptyRollCallsAreNotEstimated) {
  Fixture f;
  f.nlast = 1;
  f.npass1 = f.npass2 = 1;
  const int n = 40;
  f.congresses.push_back({1, 3, n});
  f.rcs.push_back({1, 1, 0.3f, 0.2f, 0.1f, 0.1f});
  f.rcs.push_back({1, 2, 0.4f, -0.3f, 0.2f, 0.1f});
  f.rcs.push_back({1, 3, 0.5f, 0.1f, 0.1f, 0.2f});
  for (int k = 1; k <= n; ++k) {
    Fixture::Row r;
    r.id = k;
    r.x1 = -0.9f + 1.8f * static_cast<float>(k - 1) / (n - 1);
    r.x2 = 0.1f * static_cast<float>(k % 5) - 0.2f;
    r.votes += k == 1 ? '6' : '1';        // 1 nay, 39 yeas: lopsided
    r.votes += '9';                       // nobody votes
    r.votes += r.x1 < 0.05f ? '1' : '6';  // divides
    f.rows.push_back(r);
  }
  TempDir dir;
  f.write(dir.path());
  const RunResult res = testing::run_in(dir.path());
  ASSERT_EQ(res.status, 0) << res.err;
  const auto rc = read_lines(dir / "RCRESULT.DAT");
  ASSERT_EQ(rc.size(), 3u);
  EXPECT_EQ(rc[0], "  1    1  0.000  0.000  0.000  0.000");
  EXPECT_EQ(rc[1], "  1    2  0.400 -0.300  0.200  0.100");
  const auto est = read_lines(dir / "KESTL28.DAT");
  ASSERT_EQ(est.size(), 2u);  // only roll call 3 is estimated
  EXPECT_EQ(est[0].substr(0, 9), "   1    3");
  const auto tally = read_lines(dir / "KESTL29.DAT");
  ASSERT_EQ(tally.size(), 3u);
  EXPECT_EQ(tally[0].substr(0, 21), "   1    1   0  39   1");
  EXPECT_EQ(tally[1].substr(0, 21), "   1    2  40   0   0");
  const auto summary = read_lines(dir / "KESTL21.DAT");
  bool found = false;
  for (const auto& l : summary)
    if (l.rfind(" NUMBER RCs & CLASSIFICATION", 0) == 0) {
      EXPECT_EQ(l.substr(28, 18), "        3        1");
      found = true;
    }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kestal
