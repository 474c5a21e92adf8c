// kestal import end to end: the round trip of the shipped example through
// its tables, the order and the limits of what is written, the two input
// forms, and every stop of bad input (exit 2, the file, the line, the value,
// nothing left in the output directory).
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "import/import_support.hpp"
#include "store/store.hpp"
#include "support/child.hpp"
#include "support/sanitized.hpp"
#include "support/text_match.hpp"

namespace kestal {
namespace {

using testing::files_in;
using testing::read_file;
using testing::read_lines;
using testing::run_kestal;
using testing::RunResult;
using testing::Tables;
using testing::TempDir;
using testing::write_file;

const std::filesystem::path kSource = KESTAL_SOURCE_DIR;

// Vote digits with a blank read as 0 (both are not voting; the importer
// writes 0 where a member has no row).
std::string digits(std::string s) {
  for (char& ch : s)
    if (ch == ' ') ch = '0';
  return s;
}

std::vector<std::string> columns(const std::vector<std::string>& lines, std::size_t from,
                                 std::size_t n = std::string::npos) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.size() > from ? l.substr(from, n) : std::string());
  return out;
}

// The shipped example's five files, turned into the two tables by the
// tools/ script and imported, give back the same votes and identifying
// fields; only the start coordinates are new. The import then runs.
TEST(Import, RoundTripOfTheShippedExample) {
  TempDir dir;
  const std::string script = (kSource / "tools" / "tables_from_input.sh").string();
  ASSERT_EQ(std::system(("KESTAL_TABLES='" KESTAL_TABLES_BIN "' '" + script + "' '" +
                         (kSource / "examples").string() + "' '" + (dir / "m.csv").string() + "' '" +
                         (dir / "v.csv").string() + "'")
                            .c_str()),
            0);
  const RunResult r = run_kestal(dir.path(), "import --members m.csv --votes v.csv --out in --passes 1");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto ex = [](const char* f) { return read_lines(kSource / "examples" / f); };
  const auto in = [&](const char* f) { return read_lines(dir / "in" / f); };
  EXPECT_EQ(in("CONGRESS.DAT"), ex("CONGRESS.DAT"));
  EXPECT_EQ(in("RCSTART.DAT"), ex("RCSTART.DAT"));
  EXPECT_EQ(columns(in("RCVOTES.DAT"), 0, 10), columns(ex("RCVOTES.DAT"), 0, 10));
  std::vector<std::string> want;
  for (const auto& l : columns(ex("RCVOTES.DAT"), 10)) want.push_back(digits(l));
  EXPECT_EQ(columns(in("RCVOTES.DAT"), 10), want);
  EXPECT_EQ(columns(in("LEGSTART.DAT"), 0, 40), columns(ex("LEGSTART.DAT"), 0, 40));
  EXPECT_EQ(columns(in("LEGSTART.DAT"), 54), columns(ex("LEGSTART.DAT"), 54));
  EXPECT_EQ(columns(in("LEGVOTES.DAT"), 0, 40), columns(ex("LEGVOTES.DAT"), 0, 40));
  want.clear();
  for (const auto& l : columns(ex("LEGVOTES.DAT"), 40)) want.push_back(digits(l));
  EXPECT_EQ(columns(in("LEGVOTES.DAT"), 40), want);
  // New start coordinates, inside the unit circle, agreeing in sign with
  // the simulator's (noisy true) ones on dimension 1.
  const auto got = in("LEGSTART.DAT"), old = ex("LEGSTART.DAT");
  double largest = 0, cross = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const double a = std::stod(got[i].substr(40, 7)), b = std::stod(got[i].substr(47, 7));
    largest = std::max(largest, std::hypot(a, b));
    cross += a * std::stod(old[i].substr(40, 7));
  }
  EXPECT_NEAR(largest, 0.9, 0.001);
  EXPECT_GT(cross, 0);
  const RunResult run = testing::run_in(dir / "in", KESTAL_BIN, "--quiet");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

// Members by state, district and id within a congress, roll calls by
// number, a congress table from 1 to the last congress; names folded to
// ASCII and cut to their columns, so that no record is shifted.
TEST(Import, OrderNamesAndTheCongressTable) {
  TempDir dir;
  write_file(dir / "m.csv",
             "bioname,congress,chamber,icpsr,state_icpsr,district_code,state_abbrev,party_code,born\n"
             "\"MÜLLER-LÜDENSCHEIDT, Günther\",3,House,30,5,2,\"Zürich\",100,1950\n"
             "\"ÅSTRÖM, Øyvind\",3,House,20,5,1,NY,200,1950\n"
             "\"BRAND, \"\"Bo\"\"\",3,House,10,7,1,TX,200,\n"
             "\"PLAIN\",3,House,40,2,9,CA,100,\n");
  write_file(dir / "v.csv",
             "congress,chamber,rollnumber,icpsr,cast_code\n"
             "3,House,12,10,1\n3,House,12,20,6\n3,House,12,30,1\n3,House,12,40,6\n"
             "3,House,5,10,6\n3,House,5,20,1\n3,House,5,30,6\n"
             "3,House,9,40,1\n3,House,9,30,6\n");
  const RunResult r = run_kestal(dir.path(), "import --members m.csv --votes v.csv --out in");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "in" / "CONGRESS.DAT"), "  1    0   0\n  2    0   0\n  3    3   4\n");
  const auto rc = read_lines(dir / "in" / "RCVOTES.DAT");
  ASSERT_EQ(rc.size(), 3u);
  // Rows: 40 (state 2), 20 (5/1), 30 (5/2), 10 (7/1); roll calls 5, 9, 12.
  EXPECT_EQ(rc[0], "   3    5 0166");
  EXPECT_EQ(rc[1], "   3    9 1060");
  EXPECT_EQ(rc[2], "   3   12 6611");
  const auto leg = read_lines(dir / "in" / "LEGSTART.DAT");
  ASSERT_EQ(leg.size(), 4u);
  EXPECT_EQ(leg[0].substr(0, 40), "   3    40  2 9 CA       100 PLAIN      ");
  EXPECT_EQ(leg[1].substr(0, 40), "   3    20  5 1 NY       200 ASTROM, Oyv");
  EXPECT_EQ(leg[2].substr(0, 40), "   3    30  5 2 Zurich   100 MULLER-LUDE");
  EXPECT_EQ(leg[3].substr(0, 40), "   3    10  7 1 TX       200 BRAND, \"Bo\"");
  for (const auto& l : leg) EXPECT_EQ(l.size(), 59u) << l;
  const auto lv = read_lines(dir / "in" / "LEGVOTES.DAT");
  EXPECT_EQ(lv[2], leg[2].substr(0, 40) + "661");
  // members.csv: the rows of the legislator file, in its order, with the
  // whole names and states as the table has them and the parties' names.
  EXPECT_EQ(read_file(dir / "in" / "members.csv"),
            "congress,id,name,state_abbrev,party,party_name\n"
            "3,40,PLAIN,CA,100,Democrat\n"
            "3,20,\"ÅSTRÖM, Øyvind\",NY,200,Republican\n"
            "3,30,\"MÜLLER-LÜDENSCHEIDT, Günther\",Zürich,100,Democrat\n"
            "3,10,\"BRAND, \"\"Bo\"\"\",TX,200,Republican\n");
}

// The whole name, the state and the party's name reach the CSV results of
// a run on the imported files; the fixed-column files keep their cut
// fields. (Without members.csv the CSV results keep the fixed-column
// fields: the tidy tests check them against the files.)
TEST(Import, FullNamesReachTheCsvResults) {
  TempDir dir;
  std::string members = read_file(kSource / "examples" / "csv" / "members.csv");
  const std::string longname = "\"MÜLLER-LÜDENSCHEIDT, Günther Maximilian\"";
  const std::size_t at = members.find("\"MORKENLEY\"");
  ASSERT_NE(at, std::string::npos);
  members.replace(at, 11, longname);
  write_file(dir / "m.csv", members);
  const RunResult r = run_kestal(dir.path(), "import --members m.csv --votes '" +
                                                 (kSource / "examples" / "csv" / "votes.csv.gz").string() +
                                                 "' --out in --passes 1");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string row = "101,10754," + longname + ",ARDEN,100,Democrat\n";
  EXPECT_NE(read_file(dir / "in" / "members.csv").find(row), std::string::npos);
  ASSERT_EQ(testing::run_in(dir / "in", KESTAL_BIN, "--quiet").status, 0);
  // pass, congress, id, name, party, party_name, state, state_name, state_abbrev
  EXPECT_TRUE(testing::wildcard_search(read_file(dir / "in" / "legislators.csv"),
                                       "\n1,101,10754," + longname + ",100,Democrat,1,ARDEN,ARDEN,1,"))
      << read_file(dir / "in" / "legislators.csv").substr(0, 400);
  EXPECT_NE(read_file(dir / "in" / "paths.csv").find(",10754," + longname + ",100,Democrat,"),
            std::string::npos);
  EXPECT_NE(read_file(dir / "in" / "LEGRESULT.DAT").find(" 100 MULLER-LUDE"), std::string::npos);
}

// A roll-call table's columns, found by name and renamed with --column, go
// through rollcall_info.csv to the end of rollcalls.csv: UTF-8, quotes and
// commas kept, NA for an empty field, a column the table lacks and a roll
// call it lacks; the other chamber's rows and roll calls not imported are
// not read as duplicates or descriptions. Without a table rollcalls.csv has
// no description columns, and an import without one removes the earlier
// import's descriptions.
TEST(Import, RollcallDescriptionsReachRollcallsCsv) {
  TempDir dir;
  Tables::line(1, 20, 4).write(dir.path());
  write_file(dir / "r.csv",
             "rollnumber,chamber,Date,congress,question,bill_number,extra\n"
             "2,House,1989-02-03,101,\"On Passage, as Amended\",\"H.R. 2\",z\n"
             "1,House,1989-01-03,101,\"Müller's \"\"Gesetz\"\"\",,z\n"
             "1,Senate,1989-01-04,101,Senate's,S. 1,z\n"
             "4,House,1989-01-05,101,Last,H.J.Res. 4,z\n"
             "9,House,1989-01-09,101,Not imported,H.R. 9,z\n"
             "1,House,1991-01-09,102,Another congress,H.R. 1,z\n");
  const RunResult r = run_kestal(dir.path(),
                                 "import --members members.csv --votes votes.csv --rollcalls r.csv --column "
                                 "vote_question=question --out in --passes 1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("descriptions of 3 of the 4 roll calls written to in/rollcall_info.csv"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(dir / "in" / "rollcall_info.csv"),
            "congress,rollcall,date,bill_number,vote_question,vote_desc\n"
            "101,1,1989-01-03,NA,\"Müller's \"\"Gesetz\"\"\",NA\n"
            "101,2,1989-02-03,H.R. 2,\"On Passage, as Amended\",NA\n"
            "101,3,NA,NA,NA,NA\n"
            "101,4,1989-01-05,H.J.Res. 4,Last,NA\n");
  ASSERT_EQ(testing::run_in(dir / "in", KESTAL_BIN, "--quiet").status, 0);
  const auto rows = read_lines(dir / "in" / "rollcalls.csv");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(testing::wildcard_search(rows[0], "*,correct,gmp,date,bill_number,vote_question,vote_desc"))
      << rows[0];
  EXPECT_TRUE(testing::wildcard_search(rows[1], "1,101,1,1,*,1989-01-03,NA,\"Müller's \"\"Gesetz\"\"\",NA"))
      << rows[1];
  EXPECT_TRUE(
      testing::wildcard_search(rows[2], "1,101,2,2,*,1989-02-03,H.R. 2,\"On Passage, as Amended\",NA"))
      << rows[2];
  EXPECT_TRUE(testing::wildcard_search(rows[3], "1,101,3,3,*,NA,NA,NA,NA")) << rows[3];

  // Imported again without the table: no descriptions left to describe it.
  ASSERT_EQ(run_kestal(dir.path(), "import --members members.csv --votes votes.csv --out in --force").status,
            0);
  EXPECT_FALSE(std::filesystem::exists(dir / "in" / "rollcall_info.csv"));
  ASSERT_EQ(testing::run_in(dir / "in", KESTAL_BIN, "--quiet").status, 0);
  EXPECT_TRUE(testing::wildcard_search(read_lines(dir / "in" / "rollcalls.csv")[0], "*,correct,gmp"));
}

// The chamber kept; the President's rows only when asked; a member without
// a yea or nay left out and reported on standard error and in the report.
TEST(Import, ChamberPresidentAndMembersLeftOut) {
  TempDir dir;
  write_file(dir / "m.csv",
             "congress,chamber,icpsr,state_icpsr,district_code,state_abbrev,party_code,bioname\n"
             "101,President,99900,99,0,USA,200,BUSH\n"
             "101,Senate,1,41,0,AL,100,ONE\n101,Senate,2,41,0,AL,200,TWO\n101,Senate,3,81,0,AK,200,THREE\n"
             "101,House,7,41,1,AL,100,SEVEN\n");
  write_file(dir / "v.csv",
             "congress,chamber,rollnumber,icpsr,cast_code\n"
             "101,President,1,99900,1\n"
             "101,Senate,1,1,1\n101,Senate,1,2,6\n101,Senate,1,3,9\n"
             "101,Senate,2,1,6\n101,Senate,2,2,1\n"
             "101,House,1,7,1\n");
  RunResult r = run_kestal(dir.path(), "import --members m.csv --votes v.csv --chamber senate --out s");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "s" / "CONGRESS.DAT").substr(100 * 13), "101    2   2\n");
  EXPECT_TRUE(testing::wildcard_search(r.err, "left out 1 member(s) without a yea or nay: 101/3 THREE"))
      << r.err;
  EXPECT_TRUE(
      testing::wildcard_search(read_file(dir / "s" / "import_report.txt"),
                               "congress 101: 2 members, 2 roll calls *left out 1 member*: 3 THREE\n"
                               "left out 1 President row(s) of the member tables and 1 of the vote tables "
                               "(--with-president keeps them)\ntotal: "));
  EXPECT_TRUE(testing::wildcard_search(r.err,
                                       "left out 1 President row(s) of the member tables and 1 of the "
                                       "vote tables"))
      << r.err;
  r = run_kestal(dir.path(),
                 "import --members m.csv --votes v.csv --chamber Senate --with-president --out p");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("President"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir / "p" / "import_report.txt").find("President"), std::string::npos);
  const auto leg = read_lines(dir / "p" / "LEGSTART.DAT");
  ASSERT_EQ(leg.size(), 3u);
  EXPECT_EQ(leg[2].substr(0, 40), " 101 99900 99 0 USA      200 BUSH       ");
  EXPECT_EQ(read_lines(dir / "p" / "LEGVOTES.DAT")[2].substr(40), "10");
  // Without --chamber the tables must hold one chamber.
  r = run_kestal(dir.path(), "import --members m.csv --votes v.csv --out x");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(testing::wildcard_search(
      r.err, "m.csv, line 6: a row of chamber \"House\" after rows of chamber \"Senate\""))
      << r.err;
}

void gzip(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::string text = read_file(from);
  gzFile gz = gzopen(to.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  ASSERT_EQ(gzwrite(gz, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
  gzclose(gz);
}

// The same legislature as long tables in two files per table, as gzip, and
// as one wide matrix gives the same input files.
TEST(Import, TablesGzipAndMatrixAgree) {
  TempDir dir;
  const Tables t = Tables::line(2, 12, 15);
  t.write(dir.path());
  ASSERT_EQ(run_kestal(dir.path(), "import --members members.csv --votes votes.csv --out a").status, 0);
  // Split by congress, compressed.
  std::string m101, m102, v101, v102;
  const auto split = [](const std::string& text, std::string& a, std::string& b) {
    std::size_t pos = text.find('\n') + 1;
    a = b = text.substr(0, pos);
    while (pos < text.size()) {
      const std::size_t e = text.find('\n', pos) + 1;
      (text.compare(pos, 3, "101") == 0 ? a : b) += text.substr(pos, e - pos);
      pos = e;
    }
  };
  split(t.members, m101, m102);
  split(t.votes, v101, v102);
  write_file(dir / "m101.csv", m101);
  write_file(dir / "v101.csv", v101);
  write_file(dir / "m102.csv", m102);
  write_file(dir / "v102.csv", v102);
  gzip(dir / "v102.csv", dir / "v102.csv.gz");
  RunResult r = run_kestal(dir.path(),
                           "import --members m101.csv m102.csv --votes v101.csv --votes v102.csv.gz --out b");
  ASSERT_EQ(r.status, 0) << r.err;
  // The matrix: one row per member and congress, one column per roll call
  // ("V1".."V15"), an empty cell where a member has no vote row.
  std::string mx = "congress,icpsr,name,party_code,state_icpsr,district_code,state_abbrev";
  for (int j = 1; j <= 15; ++j) mx += ",V" + std::to_string(j);
  mx += "\n";
  const auto ml = read_lines(dir / "members.csv");
  const auto vl = read_lines(dir / "votes.csv");
  for (std::size_t q = 1; q < ml.size(); ++q) {
    // congress, chamber, icpsr, state, district, "abbreviation", party and
    // the quoted name, which may hold commas.
    std::vector<std::string> m;
    std::size_t b = 0;
    for (std::size_t e; m.size() < 7 && (e = ml[q].find(',', b)) != std::string::npos; b = e + 1)
      m.push_back(ml[q].substr(b, e - b));
    m.push_back(ml[q].substr(b));
    ASSERT_TRUE(m.size() == 8 && m[1] == "House" && m[7].size() >= 2 && m[7].front() == '"' &&
                m[7].back() == '"')
        << ml[q];
    mx += m[0] + "," + m[2] + "," + m[7] + "," + m[6] + "," + m[3] + "," + m[4] + "," + m[5];
    for (int j = 1; j <= 15; ++j) {
      std::string cell = "NA";
      const std::string key = m[0] + ",House," + std::to_string(j) + "," + m[2] + ",";
      for (const auto& v : vl)
        if (v.compare(0, key.size(), key) == 0) cell = v.substr(key.size());
      mx += "," + cell;
    }
    mx += "\n";
  }
  write_file(dir / "matrix.csv", mx);
  r = run_kestal(dir.path(), "import --matrix matrix.csv --out c");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* f : {"CONGRESS.DAT", "RCSTART.DAT", "RCVOTES.DAT", "LEGSTART.DAT", "LEGVOTES.DAT"}) {
    EXPECT_EQ(read_file(dir / "b" / f), read_file(dir / "a" / f)) << f;
    EXPECT_EQ(read_file(dir / "c" / f), read_file(dir / "a" / f)) << f;
  }
}

// The control file runs what the options ask, from the first to the last
// congress imported.
TEST(Import, ControlFileFromTheOptions) {
  TempDir dir;
  Tables::line(3, 10, 12).write(dir.path());
  const RunResult r = run_kestal(dir.path(),
                                 "import --members members.csv --votes votes.csv --out in --first 102 "
                                 "--dims 1 --degree 0 --passes 2");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto ctl = read_lines(dir / "in" / "KESTALSTART.DAT");
  ASSERT_EQ(ctl.size(), 10u);
  EXPECT_EQ(ctl[8], "    1    0  102  103    1    2");
  EXPECT_EQ(ctl[9], "  5.0000");
  EXPECT_EQ(read_lines(dir / "in" / "CONGRESS.DAT")[100], "101    0   0");
  for (const auto& l : read_lines(dir / "in" / "LEGSTART.DAT")) EXPECT_EQ(l.substr(47, 7), "  0.000") << l;
  const RunResult run = testing::run_in(dir / "in", KESTAL_BIN, "--quiet");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

// ---- Stops ----

struct Stop {
  const char* name;
  std::string members, votes;
  std::string args;     // more options
  std::string pattern;  // searched in standard error
};

const std::string kMembers =
    "congress,chamber,icpsr,state_icpsr,district_code,state_abbrev,party_code,bioname\n"
    "101,House,1001,41,1,\"AL\",100,\"ONE, A.\"\n"
    "101,House,1002,41,2,\"AL\",200,\"TWO, B.\"\n";
const std::string kVotes =
    "congress,chamber,rollnumber,icpsr,cast_code\n"
    "101,House,1,1001,1\n101,House,1,1002,6\n101,House,2,1001,6\n101,House,2,1002,1\n";

std::string replace(std::string s, const std::string& from, const std::string& to) {
  const std::size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

std::string many_members(int n) {
  std::string s = "congress,chamber,icpsr,state_icpsr,district_code,state_abbrev,party_code,bioname\n";
  for (int k = 1; k <= n; ++k) s += "101,House," + std::to_string(1000 + k) + ",1,1,XX,100,M\n";
  return s;
}

std::string votes_of_members(int n) {
  std::string s = "congress,chamber,rollnumber,icpsr,cast_code\n";
  for (int k = 1; k <= n; ++k)
    s += "101,House,1," + std::to_string(1000 + k) + "," + (k % 2 ? "1" : "6") + "\n";
  return s;
}

std::string many_rollcalls(int n) {
  std::string s = "congress,chamber,rollnumber,icpsr,cast_code\n";
  for (int j = 1; j <= n; ++j) s += "101,House," + std::to_string(j) + ",1001,1\n";
  return s;
}

const Stop kStops[] = {
    {"MoreThan600Members", many_members(601), votes_of_members(601), "",
     "m.csv, line 602: member 1601 is member 601 of congress 101 with votes; a congress holds at most 600"},
    {"MoreThan2901RollCalls", kMembers, many_rollcalls(2902), "",
     "v.csv, line 2903: roll call 2902 is roll call 2902 of congress 101; a congress holds at most 2901"},
    {"IdAbove99999", replace(kMembers, "1002,41", "100000,41"), kVotes, "",
     "m.csv, line 3, column \"icpsr\": identification number 100000 is outside 1-99999"},
    {"DuplicateMemberCongress", kMembers + "101,House,1002,41,3,\"AL\",200,\"TWO, B.\"\n", kVotes, "",
     "m.csv, line 4: member 1002 appears twice in congress 101 (first at m.csv, line 3)"},
    {"VoteOfAnUnknownMember", kMembers, kVotes + "101,House,2,4242,1\n", "",
     "v.csv, line 6: a vote of member 4242 in congress 101, whom the members table m.csv does not have"},
    {"UnknownCastCode", kMembers, replace(kVotes, "2,1002,1", "2,1002,12"), "",
     "v.csv, line 5, column \"cast_code\": cast code 12 is unknown"},
    {"DuplicateVote", kMembers, kVotes + "101,House,2,1002,6\n", "",
     "v.csv, line 6: a second vote of member 1002 on roll call 2 of congress 101"},
    {"PartyCodeWiderThanItsField", replace(kMembers, "200,\"TWO", "12345,\"TWO"), kVotes, "",
     "m.csv, line 3, column \"party_code\": party code (4 columns) 12345 is outside 0-9999"},
    {"StateCodeWiderThanItsField", replace(kMembers, "1002,41", "1002,1041"), kVotes, "",
     "m.csv, line 3, column \"state_icpsr\": state code (3 columns) 1041 is outside 0-999"},
    {"DistrictWiderThanItsField", replace(kMembers, "41,2,", "41,100,"), kVotes, "",
     "m.csv, line 3, column \"district_code\": district code (2 columns) 100 is outside 0-99"},
    {"CongressAbove200", replace(kMembers, "101,House,1002", "201,House,1002"), kVotes, "",
     "m.csv, line 3, column \"congress\": congress 201 is outside 1-200"},
    {"NotANumber", kMembers, replace(kVotes, "1,1002,6", "1,10o2,6"), "",
     "v.csv, line 3, column \"icpsr\": \"10o2\" is not a whole number"},
    {"MissingColumn", replace(kMembers, ",bioname", ",name"), kVotes, "",
     "m.csv, line 1: the header has no column \"bioname\""},
    {"UnterminatedQuote", replace(kMembers, "\"TWO, B.\"", "\"TWO, B."), kVotes, "",
     "m.csv, line 3: a quoted field opens here and is not closed before the end of the file"},
    {"UnterminatedQuoteBeforeMoreRows", replace(kMembers, "\"ONE, A.\"", "\"ONE, A."), kVotes, "",
     "m.csv, line 2: a quoted field opens here and is not closed where the field ends on line 3"},
    {"HeaderOnlyVotesTable", kMembers, "congress,chamber,rollnumber,icpsr,cast_code\n", "",
     "v.csv: a header and no rows (a votes table needs a row per vote)"},
    {"NoVotesInTheRange", kMembers, kVotes, "--first 102",
     "no member with a yea or nay vote in congresses 102-200"},
    {"EveryVoteUnanimous", kMembers, replace(replace(kVotes, "1,1002,6", "1,1002,1"), "2,1001,6", "2,1001,1"),
     "", "none of the 2 roll call(s) of congresses 101-101 has a minority of at least 2.5%"},
    {"RepeatedColumn", replace(kMembers, "bioname\n", "bioname,party_code\n"), kVotes, "",
     "m.csv, line 1: the header has the column \"party_code\" twice (columns 7 and 9)"},
    {"SemicolonSeparated",
     "congress;chamber;icpsr;state_icpsr;district_code;state_abbrev;party_code;bioname\n"
     "101;House;1001;41;1;AL;100;ONE\n",
     kVotes, "",
     "m.csv, line 1: the header has no column \"congress\"*the header read: \"congress;chamber;*the fields "
     "seem "
     "separated by ';'"},
    {"QuotedSemicolonSeparated", "\"congress\";\"chamber\"\n\"101\";\"House\"\n", kVotes, "",
     "m.csv, line 1: malformed CSV record*separated by ';'"},
    {"Latin1Name", replace(kMembers, "\"TWO, B.\"", "\"M\xDCLLER\""), kVotes, "",
     "m.csv, line 3, column \"bioname\": \"M\" then byte 0xDC, which is not UTF-8; give --encoding latin1"},
    {"OrientationByAnAbsentParty", kMembers, kVotes, "--orient party:999",
     "--orient party:999: no member of party 999 among the legislators of congresses 101-101"},
    {"OrientationByAnAbsentMember", kMembers, kVotes, "--orient id:1",
     "--orient id:1: no member with identification number 1"},
    {"UnknownStandardColumn", kMembers, kVotes, "--column bogus=x",
     "--column bogus=x: \"bogus\" is not a standard column (congress, chamber, rollnumber, icpsr"},
    {"UnknownEncoding", kMembers, kVotes, "--encoding ebcdic", "--encoding"},
    {"MissingFile", kMembers, kVotes, "--votes nothere.csv", "nothere.csv"},
    {"DimsOutOfRange", kMembers, kVotes, "--dims 3", "--dims"},
    {"UnknownOption", kMembers, kVotes, "--colour red", "--colour"},
    {"BadOrientation", kMembers, kVotes, "--orient left", "--orient left: give party:CODE or id:NUMBER"},
};

class ImportStop : public ::testing::TestWithParam<Stop> {};

TEST_P(ImportStop, ExitsTwoNamingFileLineAndValueAndWritesNothing) {
  const Stop& s = GetParam();
  TempDir dir;
  write_file(dir / "m.csv", s.members);
  write_file(dir / "v.csv", s.votes);
  std::filesystem::create_directory(dir / "in");
  std::string args = "import --members m.csv --out in ";
  args += s.args.rfind("--votes", 0) == 0 ? s.args : "--votes v.csv " + s.args;
  const RunResult r = run_kestal(dir.path(), args);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(testing::wildcard_search(r.err, s.pattern)) << r.err;
  EXPECT_EQ(files_in(dir / "in"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Stops, ImportStop, ::testing::ValuesIn(kStops),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A roll-call table that describes no imported roll call (another
// congress, the other chamber), lacks a key column, or holds a key twice
// stops the import: exit 2, the file, the line and the column, and the
// earlier input in DIR kept as it was (with no rollcall_info.csv).
TEST(Import, BadRollcallTablesStopAndKeepTheEarlierInput) {
  struct Case {
    const char* name;
    std::string table, args, pattern;
  };
  const Case cases[] = {
      {"keys match nothing",
       "congress,chamber,rollnumber,vote_desc\n102,House,1,x\n101,Senate,1,y\n101,Senate,2,y\n102,House,2,"
       "z\n",
       "",
       "the roll-call table r.csv: none of 2 roll call(s) of the House is one of the 2 roll calls imported "
       "(congresses 101-101)"},
      {"no chamber column", "congress,rollnumber,vote_desc\n101,1,x\n", "",
       "r.csv, line 1: the header has no column \"chamber\""},
      {"no rollnumber column", "congress,chamber,number\n101,House,1\n", "",
       "r.csv, line 1: the header has no column \"rollnumber\""},
      {"key twice", "congress,chamber,rollnumber,vote_desc\n101,House,1,x\n101,Senate,1,y\n101,House,1,z\n",
       "", "r.csv, line 4: roll call 1 of congress 101 of the House again (first at r.csv, line 2)"},
      {"key not a number", "congress,chamber,rollnumber\n101,House,one\n", "",
       "r.csv, line 2, column \"rollnumber\": \"one\" is not a whole number"},
      {"header only", "congress,chamber,rollnumber\n", "", "r.csv: a header and no rows"},
  };
  TempDir dir;
  write_file(dir / "m.csv", kMembers);
  write_file(dir / "v.csv", kVotes);
  ASSERT_EQ(run_kestal(dir.path(), "import --members m.csv --votes v.csv --out in").status, 0);
  const std::vector<std::string> before = files_in(dir / "in");
  const std::string legstart = read_file(dir / "in" / "LEGSTART.DAT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "r.csv", c.table);
    const RunResult r = run_kestal(
        dir.path(), "import --members m.csv --votes v.csv --rollcalls r.csv --out in --force " + c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(testing::wildcard_search(r.err, c.pattern)) << r.err;
    EXPECT_EQ(files_in(dir / "in"), before);
    EXPECT_EQ(read_file(dir / "in" / "LEGSTART.DAT"), legstart);
  }
}

// A failed import leaves an earlier input in DIR as it was.
TEST(Import, AFailedImportKeepsTheEarlierInput) {
  TempDir dir;
  write_file(dir / "m.csv", kMembers);
  write_file(dir / "v.csv", kVotes);
  ASSERT_EQ(run_kestal(dir.path(), "import --members m.csv --votes v.csv --out in").status, 0);
  const std::vector<std::string> before = files_in(dir / "in");
  const std::string legstart = read_file(dir / "in" / "LEGSTART.DAT");
  write_file(dir / "v.csv", kVotes + "101,House,3,1001,77\n");
  EXPECT_EQ(run_kestal(dir.path(), "import --members m.csv --votes v.csv --out in --force").status, 2);
  EXPECT_EQ(files_in(dir / "in"), before);
  EXPECT_EQ(read_file(dir / "in" / "LEGSTART.DAT"), legstart);
}

// A votes table compressed and cut short (at half its bytes, or inside a
// line) stops naming the file and the last whole line; nothing is written.
TEST(Import, ACompressedTableCutShortStops) {
  TempDir dir;
  const Tables t = Tables::line(8, 20, 30);
  t.write(dir.path());
  gzip(dir / "votes.csv", dir / "votes.csv.gz");
  ASSERT_EQ(run_kestal(dir.path(), "import --members members.csv --votes votes.csv.gz --out whole").status,
            0);
  EXPECT_EQ(read_lines(dir / "whole" / "CONGRESS.DAT").size(), 108u);
  const std::string gz = read_file(dir / "votes.csv.gz");
  for (const std::size_t cut : {gz.size() / 2, gz.size() - 9}) {
    SCOPED_TRACE(cut);
    write_file(dir / "cut.csv.gz", gz.substr(0, cut));
    std::filesystem::remove_all(dir / "out");
    const RunResult r = run_kestal(dir.path(), "import --members members.csv --votes cut.csv.gz --out out");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(testing::wildcard_search(
        r.err, "cut.csv.gz is truncated (unexpected end of the compressed data after line *)"))
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "CONGRESS.DAT"));
  }
}

// A matrix with a chamber column keeps the chamber asked for, and the
// President's rows only with --with-president, as the two tables do.
TEST(Import, MatrixKeepsTheChamberAskedFor) {
  TempDir dir;
  write_file(dir / "x.csv",
             "congress,chamber,icpsr,name,party_code,state_icpsr,district_code,V1,V2\n"
             "101,President,99900,BUSH,200,99,0,1,6\n"
             "101,Senate,1,ONE,100,41,0,1,6\n101,Senate,2,TWO,200,41,0,6,1\n"
             "101,House,7,SEVEN,100,41,1,1,6\n101,House,8,EIGHT,200,41,2,6,1\n");
  const struct {
    const char* args;
    std::vector<int> ids;
  } cases[] = {
      {"--chamber Senate", {1, 2}},
      {"--chamber Senate --with-president", {1, 2, 99900}},
      {"--chamber house", {7, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::filesystem::remove_all(dir / "out");
    const RunResult r = run_kestal(dir.path(), std::string("import --matrix x.csv --out out ") + c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<int> ids;
    for (const std::string& l : read_lines(dir / "out" / "LEGSTART.DAT"))
      ids.push_back(std::stoi(l.substr(4, 6)));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.ids);
  }
  const RunResult mixed = run_kestal(dir.path(), "import --matrix x.csv --out mixed");
  EXPECT_EQ(mixed.status, 2);
  EXPECT_TRUE(testing::wildcard_search(mixed.err,
                                       "x.csv, line 5: a row of chamber \"House\" after rows of "
                                       "chamber \"Senate\""))
      << mixed.err;
}

// Header names are matched without the blanks a quoted name may carry; a
// repeated column is fine once --column names which to use; Latin-1 text
// is converted when asked for.
TEST(Import, HeaderNamesRepeatedColumnsAndLatin1) {
  TempDir dir;
  write_file(dir / "m.csv",
             replace(replace(kMembers, "congress,", "\" Congress \","), "\"TWO, B.\"", "\"M\xDCLLER\""));
  write_file(dir / "v.csv", replace(kVotes, "icpsr,cast_code", "icpsr,cast_code,cast_code"));
  RunResult r = run_kestal(dir.path(), "import --members m.csv --votes v.csv --out a --encoding latin1");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(testing::wildcard_search(r.err, "v.csv, line 1: the header has the column \"cast_code\" twice"))
      << r.err;
  // The repeated column left aside: the votes are in "vote".
  std::string votes = "congress,chamber,rollnumber,icpsr,cast_code,cast_code,vote\n";
  for (const std::string& l : read_lines(dir / "v.csv"))
    if (l.rfind("101,", 0) == 0) votes += l.substr(0, l.rfind(',')) + ",x,x" + l.substr(l.rfind(',')) + "\n";
  write_file(dir / "v2.csv", votes);
  r = run_kestal(dir.path(),
                 "import --members m.csv --votes v2.csv --out b --encoding latin1 --column cast_code=vote");
  ASSERT_EQ(r.status, 0) << r.err;
  write_file(dir / "v.csv", kVotes);
  r = run_kestal(dir.path(), "import --members m.csv --votes v.csv --out a --encoding latin1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_lines(dir / "a" / "LEGSTART.DAT")[1].substr(29, 11), "MULLER     ");
  EXPECT_EQ(read_file(dir / "b" / "LEGVOTES.DAT"), read_file(dir / "a" / "LEGVOTES.DAT"));
}

// An import into the directory of a run refuses, touching nothing; with
// --force it replaces the input and removes the old results, naming them.
TEST(Import, ADirectoryWithARunIsReplacedOnlyWithForce) {
  TempDir dir;
  const Tables t = Tables::line(2, 12, 15);
  t.write(dir.path());
  ASSERT_EQ(
      run_kestal(dir.path(), "import --members members.csv --votes votes.csv --out in --passes 1").status, 0);
  RunResult r = run_kestal(dir / "in", "--quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  testing::replace_line(dir / "in" / "KESTALSTART.DAT", 8, "MY OWN TITLE");
  const auto before = files_in(dir / "in");
  const std::string control = read_file(dir / "in" / "KESTALSTART.DAT");
  r = run_kestal(dir.path(), "import --members members.csv --votes votes.csv --out in --passes 2");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(testing::wildcard_search(r.err,
                                       "in holds the input of a run (KESTALSTART.DAT, CONGRESS.DAT*) and "
                                       "results of a run (KESTL21.DAT*legislators.csv*)*--force"))
      << r.err;
  EXPECT_EQ(files_in(dir / "in"), before);
  EXPECT_EQ(read_file(dir / "in" / "KESTALSTART.DAT"), control);
  // Results alone (an input made elsewhere, run, then its input removed) count too.
  TempDir other;
  write_file(other / "fit.csv", "pass\n");
  r = run_kestal(dir.path(),
                 "import --members members.csv --votes votes.csv --out '" + other.path().string() + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(testing::wildcard_search(r.err, "holds results of a run (fit.csv)")) << r.err;

  // A bootstrap of the earlier run: all its files (bootstrap_parties.csv and
  // bootstrap_convergence.csv too) and its replicates go with the results.
  r = run_kestal(dir / "in", "bootstrap . --replicates 2 --quiet --converge");
  ASSERT_EQ(r.status, 0) << r.err;
  r = run_kestal(dir.path(), "import --members members.csv --votes votes.csv --out in --passes 2 --force");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(testing::wildcard_search(r.err,
                                       "removed the results of the earlier run in in: KESTL21.DAT, "
                                       "KESTL26.DAT*RCRESULT.DAT, LEGRESULT.DAT, fort.27, legislators.csv*"
                                       "bootstrap_weights.csv, bootstrap_parties.csv, "
                                       "bootstrap_convergence.csv, bootstrap\n"))
      << r.err;
  // What is left is what the same import writes into an empty directory.
  ASSERT_EQ(
      run_kestal(dir.path(), "import --members members.csv --votes votes.csv --out fresh --passes 2").status,
      0);
  EXPECT_EQ(files_in(dir / "in"), files_in(dir / "fresh"));
  EXPECT_NE(read_file(dir / "in" / "KESTALSTART.DAT"), control);
}

// The output directory: named, writable, with room; otherwise the reason.
TEST(Import, AnOutputThatCannotBeWrittenGivesTheReason) {
  TempDir dir;
  write_file(dir / "m.csv", kMembers);
  write_file(dir / "v.csv", kVotes);
  RunResult r = run_kestal(dir.path(), "import --members m.csv --votes v.csv --out ''");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(testing::wildcard_search(r.err, "--out: give the directory")) << r.err;
  // A file size limit stands for a full disk (SIGXFSZ ignored: the write fails).
  r = run_kestal(dir.path(), "import --members m.csv --votes v.csv --out full");
  ASSERT_EQ(r.status, 0) << r.err;
  std::filesystem::remove_all(dir / "full");
  const Tables t = Tables::line(2, 40, 60);
  t.write(dir.path());
  const std::string cmd = "cd '" + dir.path().string() + "' && trap '' XFSZ && ulimit -f 8 && '" +
                          std::string(KESTAL_BIN) +
                          "' import --members members.csv --votes votes.csv --out full 2> err.txt";
  const int rc = std::system(("sh -c \"" + cmd + "\"").c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << rc;
  const std::string err = read_file(dir / "err.txt");
  EXPECT_TRUE(testing::wildcard_search(err, "cannot write full/*.DAT: File too large")) << err;
  EXPECT_EQ(files_in(dir / "full"), std::vector<std::string>{});
  std::filesystem::create_directory(dir / "ro");
  if (geteuid() != 0) {
    std::filesystem::permissions(dir / "ro",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    r = run_kestal(dir.path(), "import --members m.csv --votes v.csv --out ro");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(testing::wildcard_search(r.err, "cannot write ro/*: Permission denied")) << r.err;
  } else if (std::system(("mount -t tmpfs -o ro,size=64k tmpfs '" + (dir / "ro").string() + "' 2>/dev/null")
                             .c_str()) == 0) {
    // Root writes anywhere but on a read-only file system.
    r = run_kestal(dir.path(), "import --members m.csv --votes v.csv --out ro");
    EXPECT_EQ(std::system(("umount '" + (dir / "ro").string() + "'").c_str()), 0);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(testing::wildcard_search(r.err, "cannot write ro/*: Read-only file system")) << r.err;
  }
}

// Out of memory (an address-space limit, and a name of 40 MB) ends with a
// message and exit 2, not with std::terminate. Not under the sanitizers,
// whose shadow memory needs the address space.
TEST(Import, OutOfMemoryEndsWithAMessage) {
#ifdef KESTAL_SANITIZED
  GTEST_SKIP() << "address-space limits do not work under the sanitizers";
#endif
  TempDir dir;
  write_file(dir / "m.csv", replace(kMembers, "\"TWO, B.\"", "\"" + std::string(40'000'000, 'x') + "\""));
  write_file(dir / "v.csv", kVotes);
  const std::string cmd = "cd '" + dir.path().string() + "' && ulimit -v 80000 && '" +
                          std::string(KESTAL_BIN) +
                          "' import --members m.csv --votes v.csv --out in 2> err.txt";
  const int rc = std::system(("sh -c \"" + cmd + "\"").c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << rc;
  EXPECT_EQ(read_file(dir / "err.txt"),
            "kestal: out of memory (the command needs more than the system gives it)\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "in" / "CONGRESS.DAT"));
}

// Members left out of a congress where nobody voted are listed by id and
// name, as those of the other congresses are.
TEST(Import, EveryMemberLeftOutIsListed) {
  TempDir dir;
  write_file(dir / "m.csv", kMembers +
                                "102,House,1001,41,1,\"AL\",100,\"ONE, A.\"\n"
                                "102,House,1003,41,3,\"AL\",200,\"THREE, C.\"\n");
  write_file(dir / "v.csv", kVotes);
  const RunResult r = run_kestal(dir.path(), "import --members m.csv --votes v.csv --out in");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      testing::wildcard_search(r.err,
                               "left out 2 member(s) without a yea or nay: 102/1001 ONE, A.; 102/1003 "
                               "THREE, C. (every one listed in in/import_report.txt)"))
      << r.err;
  EXPECT_TRUE(
      testing::wildcard_search(read_file(dir / "in" / "import_report.txt"),
                               "congress 102: no member with a yea or nay; left out 2 member(s): 1001 ONE, "
                               "A.; 1003 THREE, C.\n"));
}

// A signal while an import renames its files into place waits for the last
// rename: DIR holds the whole new input, never a mix of two imports, and no
// temporary file; the signal then ends the import.
TEST(Import, ASignalDoesNotSplitTheInputFiles) {
  TempDir dir;
  Tables::line(2, 12, 15).write(dir.path());
  ASSERT_EQ(run_kestal(dir.path(), "import --members members.csv --votes votes.csv --out in").status, 0);
  std::filesystem::rename(dir / "members.csv", dir / "m2.csv");
  std::filesystem::rename(dir / "votes.csv", dir / "v2.csv");
  Tables::line(3, 14, 20).write(dir.path());
  ASSERT_EQ(run_kestal(dir.path(), "import --members members.csv --votes votes.csv --out ref").status, 0);
  testing::Child imp(
      dir.path(), "import-renames",
      {"import", "--members", "members.csv", "--votes", "votes.csv", "--out", "in", "--force"});
  ASSERT_TRUE(imp.reached());
  imp.signal(SIGINT);
  EXPECT_EQ(imp.wait(), 128 + SIGINT);
  EXPECT_EQ(files_in(dir / "in"), files_in(dir / "ref"));
  for (const std::string& f : files_in(dir / "ref"))
    EXPECT_EQ(read_file(dir / "in" / f), read_file(dir / "ref" / f)) << f;
}

}  // namespace
}  // namespace kestal
