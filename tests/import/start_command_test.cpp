// kestal start end to end: all-zero start coordinates are warned about by
// the estimation and replaced by computed ones; every column but 41-54 of
// the legislator file stays as it was; bad input stops with exit 2 and
// leaves the file alone.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "import/import_support.hpp"
#include "support/text_match.hpp"

namespace kestal {
namespace {

using testing::read_file;
using testing::read_lines;
using testing::run_kestal;
using testing::RunResult;
using testing::TempDir;
using testing::write_file;

const std::filesystem::path kExamples = std::filesystem::path(KESTAL_SOURCE_DIR) / "examples";

void copy_example(const TempDir& dir, int passes) {
  for (const char* f :
       {"KESTALSTART.DAT", "CONGRESS.DAT", "RCSTART.DAT", "RCVOTES.DAT", "LEGSTART.DAT", "LEGVOTES.DAT"})
    std::filesystem::copy_file(kExamples / f, dir / f);
  testing::replace_line(dir / "KESTALSTART.DAT", 9,
                        "    2    1  101  108    1" + std::string(4, ' ') + std::to_string(passes));
}

// Columns 41-54 of every record set to "  0.000  0.000".
void zero_starts(const std::filesystem::path& legfile) {
  std::string s;
  for (const auto& l : read_lines(legfile)) s += l.substr(0, 40) + "  0.000  0.000" + l.substr(54) + "\n";
  write_file(legfile, s);
}

TEST(Start, ReplacesAllZeroStartCoordinates) {
  TempDir dir;
  copy_example(dir, 1);
  zero_starts(dir / "LEGSTART.DAT");
  RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.err,
      "kestal: warning: the legislator start coordinates of congresses 101-108 are all zero, so the run "
      "starts every legislator there at the origin; `kestal start DIR` computes start coordinates from the "
      "votes\n");

  const auto before = read_lines(dir / "LEGSTART.DAT");
  r = run_kestal(dir.path(), "start .");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto after = read_lines(dir / "LEGSTART.DAT");
  const auto original = read_lines(kExamples / "LEGSTART.DAT");
  ASSERT_EQ(after.size(), before.size());
  double largest = 0, cross = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].substr(0, 40), before[i].substr(0, 40));
    EXPECT_EQ(after[i].substr(54), before[i].substr(54));
    const double a = std::stod(after[i].substr(40, 7)), b = std::stod(after[i].substr(47, 7));
    largest = std::max(largest, std::hypot(a, b));
    cross += a * std::stod(original[i].substr(40, 7));
  }
  EXPECT_NEAR(largest, 0.9, 0.001);
  // The simulator's start coordinates are the truth plus noise: the new
  // ones agree with them in sign on dimension 1.
  EXPECT_GT(cross, 0);
  r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(Start, DimensionsAndOrientationFromTheOptions) {
  TempDir dir;
  copy_example(dir, 1);
  RunResult r = run_kestal(dir.path(), "start . --dims 1 --orient party:100");
  ASSERT_EQ(r.status, 0) << r.err;
  double party100 = 0;
  for (const auto& l : read_lines(dir / "LEGSTART.DAT")) {
    EXPECT_EQ(l.substr(47, 7), "  0.000") << l;
    if (l.substr(24, 4) == " 100") party100 += std::stod(l.substr(40, 7));
  }
  EXPECT_GT(party100, 0);
}

struct StartStop {
  const char* name;
  const char* file;  // file to change ("" for none)
  int line;          // its line to replace (0: remove the file; -1: drop the last line)
  const char* text;
  const char* args;
  const char* pattern;
};

const StartStop kStartStops[] = {
    {"NoControlFile", "KESTALSTART.DAT", 0, "", "start .", "cannot open the control file ./KESTALSTART.DAT"},
    {"MalformedLegislatorRecord", "LEGSTART.DAT", 3,
     " 101 10763  2 1 BELMONT  100 FINVINSON   -0.2x1  0.308    0", "start .",
     "LEGSTART.DAT, line 3, columns 41-47: malformed real field"},
    {"VoteFileShorter", "LEGVOTES.DAT", -1, "", "start .", "LEGVOTES.DAT ends after 479 records"},
    {"OtherRowInTheVoteFile", "LEGVOTES.DAT", 2, " 101 10964  1 2 ARDEN    100 PERDA      6566", "start .",
     "LEGVOTES.DAT, line 2, columns 5-10: identification number 10964 where ./LEGSTART.DAT has 10963"},
    {"NoSuchDirectory", "", 0, "", "start nowhere", "nowhere"},
    {"BadDims", "", 0, "", "start . --dims 3", "--dims"},
    {"OrientationByAnAbsentParty", "", 0, "", "start . --orient party:999",
     "--orient party:999: no member of party 999 among the legislators of congresses"},
};

class StartStops : public ::testing::TestWithParam<StartStop> {};

TEST_P(StartStops, ExitTwoAndTheLegislatorFileUnchanged) {
  const StartStop& s = GetParam();
  TempDir dir;
  copy_example(dir, 1);
  if (std::string(s.file) != "") {
    if (s.line == 0) {
      std::filesystem::remove(dir / s.file);
    } else if (s.line < 0) {
      auto lines = read_lines(dir / s.file);
      lines.pop_back();
      std::string t;
      for (const auto& l : lines) t += l + "\n";
      write_file(dir / s.file, t);
    } else {
      testing::replace_line(dir / s.file, s.line, s.text);
    }
  }
  const std::string legstart = read_file(dir / "LEGSTART.DAT");
  const RunResult r = run_kestal(dir.path(), s.args);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(testing::wildcard_search(r.err, s.pattern)) << r.err;
  EXPECT_EQ(read_file(dir / "LEGSTART.DAT"), legstart);
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();  // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(Stops, StartStops, ::testing::ValuesIn(kStartStops),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace kestal
