// kestal-tables (and tools/tables_from_input.sh, which runs it): a five-file
// input back into the member and vote tables, every record decoded by the
// codec; a malformed field stops naming the file, the line and the columns.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/fixture.hpp"

namespace {

using kestal::testing::Fixture;
using kestal::testing::read_file;
using kestal::testing::replace_line;

struct TablesRun {
  int status = -1;
  std::string err;
};

// Runs the script through the shell with standard error sent to err.txt, so a test can check both
// the exit status and the message. Status is -1 when the process did not exit normally, which no
// expected status matches.
TablesRun run_tables(const kestal::testing::TempDir& dir) {
  const std::string cmd = "KESTAL_TABLES='" KESTAL_TABLES_BIN "' '" KESTAL_SOURCE_DIR
                          "/tools/tables_from_input.sh' '" +
                          dir.path().string() + "' '" + (dir / "m.csv").string() + "' '" +
                          (dir / "v.csv").string() + "' Senate 2> '" + (dir / "err.txt").string() + "'";
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_file(dir / "err.txt")};
}

// Row b starts as a copy of a, so what is not set again is the same in both. Each character of
// votes belongs to one roll call in the order of rcs: "16" is cast code 1 on roll call 11 and 6 on
// roll call 12.
Fixture two_rows() {
  Fixture f;
  f.congresses = {{1, 2, 2}};
  f.rcs = {{1, 11, 0, 0, 0, 0}, {1, 12, 0, 0, 0, 0}};
  Fixture::Row a;
  a.id = 7;
  a.state = 41;
  a.stname = "  AL";
  a.name = "SMITH";
  a.votes = "16";
  Fixture::Row b = a;
  b.id = 8;
  b.state = 5;
  b.dist = 2;
  b.stname = "N Y";
  b.party = 200;
  b.name = "O\"NEIL";
  b.votes = " 9";  // a blank column: no vote row
  f.rows = {a, b};
  return f;
}

TEST(Tables, MembersAndVotesOfAFiveFileInput) {
  kestal::testing::TempDir dir;
  two_rows().write(dir.path());
  const TablesRun r = run_tables(dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // The leading blanks of "  AL" are gone but the blank inside "N Y" stays, and the quote in
  // O"NEIL is doubled as CSV needs.
  EXPECT_EQ(read_file(dir / "m.csv"),
            "congress,chamber,icpsr,state_icpsr,district_code,state_abbrev,party_code,bioname\n"
            "1,Senate,7,41,1,\"AL\",100,\"SMITH\"\n"
            "1,Senate,8,5,2,\"N Y\",200,\"O\"\"NEIL\"\n");
  EXPECT_EQ(read_file(dir / "v.csv"),
            "congress,chamber,rollnumber,icpsr,cast_code\n"
            "1,Senate,11,7,1\n"
            "1,Senate,12,7,6\n"
            "1,Senate,12,8,9\n");
}

TEST(Tables, MalformedFieldStopsNamingItsColumns) {
  kestal::testing::TempDir dir;
  two_rows().write(dir.path());
  // The party field fills columns 25 to 28, here " 2x0"; the message quotes it with its leading
  // blank.
  replace_line(dir / "LEGVOTES.DAT", 2, "   1     8  5 2 N Y      2x0 O\"NEIL      19");
  const TablesRun r = run_tables(dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("LEGVOTES.DAT, line 2, columns 25-28: malformed integer field \" 2x0\""),
            std::string::npos)
      << r.err;
}

}  // namespace
