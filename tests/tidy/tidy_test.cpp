// The tidy CSV files: field formatting, the reader's messages, whole runs
// whose CSV files an independent reader (Python's csv module) checks against
// the fixed-column files, and the replacement of a file that cannot be
// written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "codec/control_file.hpp"
#include "support/child.hpp"
#include "support/fixture.hpp"
#include "support/stops.hpp"
#include "support/store_builder.hpp"
#include "tidy/tidy.hpp"

namespace kestal {
namespace {

using testing::read_file;
using testing::read_lines;
using testing::RunResult;
using testing::TempDir;

TEST(CsvFields, TextIsTrimmedQuotedAndValidUtf8) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"SMITH      ", "SMITH"},
      {"O'NEILL, T.", "\"O'NEILL, T.\""},
      {"SAY \"HI\"", "\"SAY \"\"HI\"\"\""},
      {"M\xC3\xBCLLER    ", "M\xC3\xBCLLER"},        // UTF-8 kept
      {"ABCDEFGHIJ\xC3", "ABCDEFGHIJ\xEF\xBF\xBD"},  // a character cut by the field
      {"\xFF"
       "A",
       "\xEF\xBF\xBD"
       "A"},                                                     // not UTF-8 at all
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},                          // three bytes
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(csv_text(c.in), c.out) << c.in;
}

TEST(CsvFields, NumbersReadBackExactlyAndMissingIsNA) {
  for (const real v : {0.1f, -1234.5677f, 1e-8f, 3.4028235e38f}) EXPECT_EQ(std::stof(csv_real(v)), v);
  for (const ext v : {0.1, -13800.868340569735, 2.0 / 3.0}) EXPECT_EQ(std::stod(csv_double(v)), v);
  EXPECT_EQ(csv_real(std::nanf("")), "NA");
  EXPECT_EQ(csv_double(HUGE_VAL), "NA");
}

TEST(CsvReader, ReadsQuotedFieldsAndKnowsEachRowsLine) {
  TempDir dir;
  testing::write_file(dir / "t.csv", "a,b\n1,\"x, \"\"y\"\"\"\n2,\"two\nlines\"\n3,NA\n");
  const CsvTable t = read_csv(dir / "t.csv");
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.text(0, 1), "x, \"y\"");
  EXPECT_EQ(t.text(1, 1), "two\nlines");
  EXPECT_EQ(t.line[2], 5);
  EXPECT_TRUE(std::isnan(t.number(2, t.column("b"))));
  EXPECT_EQ(t.number(2, t.column("a")), 3);
}

TEST(CsvReader, BadInputStopsNamingTheFileTheLineAndTheColumn) {
  TempDir dir;
  testing::write_file(dir / "short.csv", "a,b\n1,2\n3\n");
  testing::write_file(dir / "word.csv", "a,b\n1,2\n3,x7\n");
  EXPECT_TRUE(testing::stops_with([&] { read_csv(dir / "short.csv"); }, 2,
                                  "short.csv, line 3: 1 fields, the header has 2"));
  EXPECT_TRUE(testing::stops_with([&] { read_csv(dir / "word.csv").number(1, 1); }, 2,
                                  "word.csv, line 3, column 2 (b): not a number: \"x7\""));
  EXPECT_TRUE(testing::stops_with([&] { read_csv(dir / "t.csv").column("c"); }, 2, "cannot open"));
  testing::write_file(dir / "t.csv", "a,b\n");
  EXPECT_TRUE(
      testing::stops_with([&] { read_csv(dir / "t.csv").column("c"); }, 2, "t.csv, line 1: no column \"c\""));
}

// ---- Whole runs ----

void copy_example(const TempDir& dir) {
  for (const char* f :
       {"KESTALSTART.DAT", "CONGRESS.DAT", "RCSTART.DAT", "RCVOTES.DAT", "LEGSTART.DAT", "LEGVOTES.DAT"})
    std::filesystem::copy_file(std::filesystem::path(KESTAL_SOURCE_DIR) / "examples" / f, dir / f);
}

void set_parameters(const TempDir& dir, int ns, int ndeg, int npass) {
  const std::string buf = kestal::codec::encode(kestal::codec::RunParameters{ns, ndeg, 101, 108, 1, npass});
  testing::replace_line(dir / "KESTALSTART.DAT", 9, buf);
  if (ns == 1) testing::replace_line(dir / "KESTALSTART.DAT", 10, "  5.0000");
}

bool have_python() { return std::system("python3 -c 'import csv' > /dev/null 2>&1") == 0; }

struct RunCase {
  int ns, ndeg, passes;
};

class TidyRun : public ::testing::TestWithParam<RunCase> {};

// Every value of the four files equals what the fixed-column files and the
// console of the same run print for the last pass (fit.csv: every pass).
TEST_P(TidyRun, CsvFilesAgreeWithTheFixedColumnFiles) {
  if (!have_python()) GTEST_SKIP() << "python3 with its csv module is not installed";
  const RunCase c = GetParam();
  TempDir dir;
  copy_example(dir);
  set_parameters(dir, c.ns, c.ndeg, c.passes);
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string cmd = "python3 '" + std::string(KESTAL_SOURCE_DIR) + "/tests/tidy/check_csv.py' '" +
                          dir.path().string() + "' " + std::to_string(c.ns) + " " + std::to_string(c.ndeg) +
                          " " + std::to_string(c.passes) + " '" + KESTAL_BIN + "' > '" +
                          (dir / "check.out").string() + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0) << read_file(dir / "check.out");
  if (rc != 0) dir.keep();
}

INSTANTIATE_TEST_SUITE_P(Runs, TidyRun,
                         ::testing::Values(RunCase{2, 1, 2}, RunCase{2, 0, 1}, RunCase{1, 1, 2},
                                           RunCase{2, 2, 1}),
                         [](const auto& tp) {
                           return "dims" + std::to_string(tp.param.ns) + "_degree" +
                                  std::to_string(tp.param.ndeg) + "_passes" + std::to_string(tp.param.passes);
                         });

// Degree 2 keeps no variance terms: the row standard errors are missing, not 0.
TEST(TidyRunValues, RowStandardErrorsAreMissingWithoutVarianceTerms) {
  TempDir dir;
  copy_example(dir);
  set_parameters(dir, 2, 2, 1);
  ASSERT_EQ(testing::run_in(dir.path(), KESTAL_BIN, "--quiet").status, 0);
  const CsvTable t = read_csv(dir / "legislators.csv");
  ASSERT_FALSE(t.rows.empty());
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    EXPECT_EQ(t.text(r, t.column("se1")), "NA");
    EXPECT_EQ(t.text(r, t.column("se2")), "NA");
  }
}

// A file that cannot be replaced stops the run with status 2 and leaves the
// previous file whole.
TEST(TidyRunValues, AFileThatCannotBeWrittenLeavesThePreviousOne) {
  TempDir dir;
  copy_example(dir);
  set_parameters(dir, 2, 1, 1);
  testing::write_file(dir / "rollcalls.csv", "an earlier result\n");
  // The run's temporary name (".rollcalls.csv.PID.tmp") taken before its first pass.
  testing::Child run(dir.path(), "pass-1");
  ASSERT_TRUE(run.reached());
  const std::filesystem::path taken = dir / (".rollcalls.csv." + std::to_string(run.pid()) + ".tmp");
  std::filesystem::create_directory(taken);
  testing::write_file(taken / "x", "");
  EXPECT_EQ(run.wait(), 2);
  const std::string err = read_file(dir / "console.err");
  EXPECT_NE(err.find("kestal: cannot create rollcalls.csv: "), std::string::npos) << err;
  EXPECT_EQ(read_file(dir / "rollcalls.csv"), "an earlier result\n");
  // The fixed-column files of the pass are complete all the same.
  EXPECT_EQ(read_lines(dir / "KESTL29.DAT").size(), 640u);
}

// A malformed members.csv is input like any other: the run stops before it
// replaces a result file, naming the file and the line.
TEST(TidyRunValues, AMalformedMembersFileStopsTheRunAtTheStart) {
  TempDir dir;
  copy_example(dir);
  set_parameters(dir, 2, 1, 1);
  testing::write_file(dir / "members.csv", "congress,id,name\n101,10754,A\n101,x,B\n");
  testing::write_file(dir / "legislators.csv", "an earlier result\n");
  const RunResult r = testing::run_in(dir.path(), KESTAL_BIN, "--quiet");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kestal: members.csv, line 3, column 2 (id): not a number: \"x\"\n");
  EXPECT_EQ(read_file(dir / "legislators.csv"), "an earlier result\n");
}

}  // namespace
}  // namespace kestal

namespace kestal {
namespace {

// `--columns extended` on the example: the standard columns as the default
// run writes them, legislators.csv's degree as paths.csv's, at_bound as the
// radius says, the chamber from members.csv and rollcall_info.csv where
// they have it and NA elsewhere; run.json names the choice only when given.
TEST(TidyRunValues, ExtendedColumnsAddToTheStandardOnes) {
  TempDir std_dir, ext_dir;
  for (const TempDir* d : {&std_dir, &ext_dir}) {
    copy_example(*d);
    set_parameters(*d, 2, 1, 2);
  }
  ASSERT_EQ(testing::run_in(std_dir.path(), KESTAL_BIN, "--quiet").status, 0);
  // The chamber of even ids and of odd roll calls; the rest unknown.
  const CsvTable std_leg = read_csv(std_dir / "legislators.csv");
  std::string members = "congress,id,name,state_abbrev,party,party_name,chamber\n";
  for (std::size_t r = 0; r < std_leg.rows.size(); ++r) {
    const std::string& id = std_leg.text(r, std_leg.column("id"));
    members += std_leg.text(r, std_leg.column("congress")) + "," + id + ",NA,NA," +
               std_leg.text(r, std_leg.column("party")) + ",NA," +
               ((id.back() - '0') % 2 == 0 ? "House" : "NA") + "\n";
  }
  testing::write_file(ext_dir / "members.csv", members);
  const CsvTable std_rc = read_csv(std_dir / "rollcalls.csv");
  std::string info = "congress,rollcall,chamber\n";
  for (std::size_t r = 0; r < std_rc.rows.size(); ++r) {
    const std::string& n = std_rc.text(r, std_rc.column("rollcall"));
    info += std_rc.text(r, std_rc.column("congress")) + "," + n + "," +
            ((n.back() - '0') % 2 == 1 ? "Senate" : "") + "\n";
  }
  testing::write_file(ext_dir / "rollcall_info.csv", info);
  const RunResult r = testing::run_in(ext_dir.path(), KESTAL_BIN, "run --columns extended --quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(std_dir / "run.json").find("\"columns\""), std::string::npos);
  EXPECT_NE(read_file(ext_dir / "run.json").find("\"columns\": \"extended\""), std::string::npos);

  // Every standard column of every file as the default run writes it.
  for (const char* name : {"legislators.csv", "paths.csv", "rollcalls.csv", "fit.csv"}) {
    const CsvTable a = read_csv(std_dir / name), b = read_csv(ext_dir / name);
    ASSERT_EQ(a.rows.size(), b.rows.size()) << name;
    for (std::size_t c = 0; c < a.header.size(); ++c) {
      const std::size_t cb = b.column(a.header[c]);
      for (std::size_t k = 0; k < a.rows.size(); ++k)
        ASSERT_EQ(a.text(k, c), b.text(k, cb)) << name << " line " << a.line[k] << " " << a.header[c];
    }
  }
  const CsvTable leg = read_csv(ext_dir / "legislators.csv"), paths = read_csv(ext_dir / "paths.csv"),
                 rc = read_csv(ext_dir / "rollcalls.csv");
  const auto tail = [](const CsvTable& t, std::size_t n) {
    return std::vector<std::string>(t.header.end() - static_cast<long>(n), t.header.end());
  };
  EXPECT_EQ(tail(leg, 3), (std::vector<std::string>{"degree", "at_bound", "chamber"}));
  EXPECT_EQ(tail(paths, 1), std::vector<std::string>{"chamber"});
  EXPECT_EQ(tail(rc, 1), std::vector<std::string>{"chamber"});
  std::map<std::string, std::string> degree_of;
  for (std::size_t k = 0; k < paths.rows.size(); ++k)
    degree_of[paths.text(k, paths.column("id"))] = paths.text(k, paths.column("degree"));
  int bound = 0, lower = 0;
  for (std::size_t k = 0; k < leg.rows.size(); ++k) {
    const std::string& id = leg.text(k, leg.column("id"));
    EXPECT_EQ(leg.text(k, leg.column("degree")), degree_of.at(id)) << "line " << leg.line[k];
    lower += degree_of.at(id) == "0" ? 1 : 0;
    const double x = leg.number(k, leg.column("dim1")), y = leg.number(k, leg.column("dim2"));
    const bool out = x * x + y * y >= 0.9995 * 0.9995;
    bound += out ? 1 : 0;
    EXPECT_EQ(leg.text(k, leg.column("at_bound")), out ? "1" : "0") << "line " << leg.line[k];
    EXPECT_EQ(leg.text(k, leg.column("chamber")), (id.back() - '0') % 2 == 0 ? "House" : "NA");
  }
  EXPECT_GT(bound, 0);  // the example has rows at the bound, and rows of a lower degree
  EXPECT_GT(lower, 0);
  for (std::size_t k = 0; k < rc.rows.size(); ++k) {
    const std::string& n = rc.text(k, rc.column("rollcall"));
    EXPECT_EQ(rc.text(k, rc.column("chamber")), (n.back() - '0') % 2 == 1 ? "Senate" : "NA");
  }

  // The summary counts the degrees and the bounds from these columns as it
  // does from paths.csv and the positions.
  const auto degrees_and_bounds = [](const TempDir& d) {
    const std::string out = testing::run_in(d.path(), KESTAL_BIN, "summary .").out;
    const std::size_t a = out.find("\nDegrees and bounds\n");
    return a == std::string::npos ? std::string() : out.substr(a, out.find("\n\n", a + 1) - a);
  };
  EXPECT_NE(degrees_and_bounds(std_dir), "");
  EXPECT_EQ(degrees_and_bounds(ext_dir), degrees_and_bounds(std_dir));

  // The bootstrap's files copy them, row by row (after `replicates`).
  const RunResult b = testing::run_in(ext_dir.path(), KESTAL_BIN, "bootstrap . --replicates 2 --quiet");
  ASSERT_EQ(b.status, 0) << b.err;
  const CsvTable boot = read_csv(ext_dir / "bootstrap.csv"),
                 brc = read_csv(ext_dir / "bootstrap_rollcalls.csv");
  EXPECT_EQ(tail(boot, 4), (std::vector<std::string>{"replicates", "degree", "at_bound", "chamber"}));
  ASSERT_EQ(boot.rows.size(), leg.rows.size());
  for (std::size_t k = 0; k < leg.rows.size(); ++k)
    for (const char* c : {"id", "degree", "at_bound", "chamber"})
      EXPECT_EQ(boot.text(k, boot.column(c)), leg.text(k, leg.column(c))) << c << " line " << boot.line[k];
  ASSERT_EQ(brc.rows.size(), rc.rows.size());
  for (std::size_t k = 0; k < rc.rows.size(); ++k)
    EXPECT_EQ(brc.text(k, brc.column("chamber")), rc.text(k, rc.column("chamber")));
  EXPECT_EQ(tail(read_csv(ext_dir / "bootstrap_paths.csv"), 1), std::vector<std::string>{"chamber"});
}

}  // namespace
}  // namespace kestal
