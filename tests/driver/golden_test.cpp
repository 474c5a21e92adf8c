// Golden runs: two small fixed legislatures (one and two dimensions, degree 1,
// two passes) whose every result file and console output were recorded, and
// must come out the same to the byte, the time-of-day lines masked. They
// guard every refactoring and speed-up: a faster program writes the same
// files. On a difference the run's directory is kept for inspection.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.hpp"
#include "support/text_match.hpp"

namespace kestal {
namespace {

using testing::read_lines;
using testing::TempDir;

// The two time lines (start and elapsed) are the only lines that differ from
// run to run.
std::vector<std::string> masked(std::vector<std::string> lines) {
  for (auto& l : lines)
    if (testing::is_time_line(l)) l = "<time of day>";
  return lines;
}

class Golden : public ::testing::TestWithParam<const char*> {};

TEST_P(Golden, ResultFilesMatchTheRecordedRun) {
  const std::filesystem::path base =
      std::filesystem::path(KESTAL_SOURCE_DIR) / "tests" / "driver" / "golden" / GetParam();
  TempDir dir;
  for (const auto& e : std::filesystem::directory_iterator(base / "input"))
    std::filesystem::copy_file(e.path(), dir / e.path().filename().string());
  const testing::RunResult r = testing::run_in(dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  bool same = true;
  for (const auto& e : std::filesystem::directory_iterator(base / "expected")) {
    const std::string name = e.path().filename().string();
    const std::string got_name = name == "console.txt" ? "console.out" : name;
    const auto want = masked(read_lines(e.path()));
    const auto got = masked(read_lines(dir / got_name));
    EXPECT_EQ(got.size(), want.size()) << name;
    for (std::size_t q = 0; q < std::min(got.size(), want.size()); ++q) {
      if (got[q] != want[q]) {
        ADD_FAILURE() << name << " line " << q + 1 << "\n  want: " << want[q] << "\n  got:  " << got[q];
        same = false;
        break;
      }
    }
    same = same && got.size() == want.size();
  }
  if (!same) {
    dir.keep();
    std::cerr << "output kept in " << dir.path() << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, Golden, ::testing::Values("1d", "2d"),
                         [](const auto& tp) { return std::string("dims") + tp.param[0]; });

}  // namespace
}  // namespace kestal
