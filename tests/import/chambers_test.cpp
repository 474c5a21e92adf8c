// kestal import --chambers House,Senate: both chambers in one input, a
// member of both in one congress on one row, the order of rows and roll
// calls, the chamber columns, the start coordinates of both chambers on one
// orientation, and the stops of bad two-chamber tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import/import_support.hpp"
#include "support/text_match.hpp"

namespace kestal::chambers_test {

using testing::files_in;
using testing::read_file;
using testing::read_lines;
using testing::run_kestal;
using testing::RunResult;
using testing::TempDir;
using testing::write_file;

// A member row of the small legislature, with his place on the line: he
// votes yea on his chamber's roll calls that cut to his right.
struct Seat {
  int congress;
  const char* chamber;
  int id, state, district;
  const char* st;
  int party;
  const char* name;
  double x;
};

// Two congresses. 1005 moves from the House (101) to the Senate (102); 3000
// sits in both chambers in 101 (a House seat and then a Senate seat) and in
// the Senate in 102.
const std::vector<Seat> kSeats = {
    {101, "House", 1001, 41, 1, "AL", 100, "ONE", -0.8},
    {101, "House", 1002, 41, 2, "AL", 200, "TWO", 0.7},
    {101, "House", 1003, 81, 1, "AK", 100, "THREE", -0.3},
    {101, "House", 1005, 71, 1, "CA", 200, "FIVE", 0.4},
    {101, "House", 3000, 71, 2, "CA", 100, "BOTH, B.", -0.6},
    {101, "Senate", 2001, 41, 0, "AL", 100, "SONE", -0.7},
    {101, "Senate", 2002, 41, 0, "AL", 200, "STWO", 0.8},
    {101, "Senate", 3000, 71, 0, "CA", 100, "BOTH, B.", -0.6},
    {101, "Senate", 2004, 71, 0, "CA", 200, "SFOUR", 0.3},
    {102, "Senate", 2001, 41, 0, "AL", 100, "SONE", -0.7},
    {102, "Senate", 2002, 41, 0, "AL", 200, "STWO", 0.8},
    {102, "Senate", 3000, 71, 0, "CA", 100, "BOTH, B.", -0.6},
    {102, "Senate", 1005, 71, 0, "CA", 200, "FIVE", 0.45},
    {102, "House", 1001, 41, 1, "AL", 100, "ONE", -0.8},
    {102, "House", 1002, 41, 2, "AL", 200, "TWO", 0.7},
    {102, "House", 1003, 81, 1, "AK", 100, "THREE", -0.3},
    {102, "House", 1006, 71, 1, "CA", 100, "SIX", -0.45},
};
const std::vector<double> kHouseCuts = {-0.5, -0.2, 0.2, 0.5};
const std::vector<double> kSenateCuts = {-0.65, 0.0, 0.5};

const char* const kMemberHeader =
    "congress,chamber,icpsr,state_icpsr,district_code,state_abbrev,party_code,bioname\n";
const char* const kVoteHeader = "congress,chamber,rollnumber,icpsr,cast_code\n";

// The member and vote tables of `seats` (votes of both chambers in one
// table).
std::pair<std::string, std::string> tables(const std::vector<Seat>& seats) {
  std::string m = kMemberHeader, v = kVoteHeader;
  for (const Seat& s : seats) {
    m += std::to_string(s.congress) + "," + s.chamber + "," + std::to_string(s.id) + "," +
         std::to_string(s.state) + "," + std::to_string(s.district) + "," + s.st + "," +
         std::to_string(s.party) + ",\"" + s.name + "\"\n";
    const auto& cuts = std::string(s.chamber) == "House" ? kHouseCuts : kSenateCuts;
    for (std::size_t j = 0; j < cuts.size(); ++j)
      v += std::to_string(s.congress) + "," + s.chamber + "," + std::to_string(j + 1) + "," +
           std::to_string(s.id) + "," + (s.x < cuts[j] ? "1" : "6") + "\n";
  }
  return {m, v};
}

// The small legislature imported with both chambers: the rows of a congress
// are the House's (the member of both among them, on one row with his votes
// in both), then the Senate's, each by state, district and id; its roll
// calls the House's, then the Senate's, each keeping its number; the
// chamber columns and the report say who is where.
TEST(Chambers, BothChambersInOneInput) {
  TempDir dir;
  const auto [m, v] = tables(kSeats);
  write_file(dir / "m.csv", m);
  write_file(dir / "v.csv", v);
  const RunResult r = run_kestal(
      dir.path(), "import --members m.csv --votes v.csv --chambers House,Senate --dims 1 --out in");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(testing::wildcard_search(r.err,
                                       "House and Senate: 2 member(s) with votes in both chambers; 1 row(s) "
                                       "of a member of both in one congress: 101/3000 BOTH, B.\n"))
      << r.err;
  EXPECT_EQ(read_lines(dir / "in" / "KESTALSTART.DAT").at(7), "HOUSE AND SENATE IMPORTED FROM m.csv");
  EXPECT_EQ(read_lines(dir / "in" / "CONGRESS.DAT").at(100), "101    7   8");
  EXPECT_EQ(read_lines(dir / "in" / "CONGRESS.DAT").at(101), "102    7   8");
  EXPECT_EQ(read_file(dir / "in" / "members.csv"),
            "congress,id,name,state_abbrev,party,party_name,chamber\n"
            "101,1001,ONE,AL,100,Democrat,House\n"
            "101,1002,TWO,AL,200,Republican,House\n"
            "101,1005,FIVE,CA,200,Republican,House\n"
            "101,3000,\"BOTH, B.\",CA,100,Democrat,House;Senate\n"
            "101,1003,THREE,AK,100,Democrat,House\n"
            "101,2001,SONE,AL,100,Democrat,Senate\n"
            "101,2002,STWO,AL,200,Republican,Senate\n"
            "101,2004,SFOUR,CA,200,Republican,Senate\n"
            "102,1001,ONE,AL,100,Democrat,House\n"
            "102,1002,TWO,AL,200,Republican,House\n"
            "102,1006,SIX,CA,100,Democrat,House\n"
            "102,1003,THREE,AK,100,Democrat,House\n"
            "102,2001,SONE,AL,100,Democrat,Senate\n"
            "102,2002,STWO,AL,200,Republican,Senate\n"
            "102,1005,FIVE,CA,200,Republican,Senate\n"
            "102,3000,\"BOTH, B.\",CA,100,Democrat,Senate\n");
  std::string info = "congress,rollcall,chamber\n";
  for (const int c : {101, 102}) {
    for (int j = 1; j <= 4; ++j) info += std::to_string(c) + "," + std::to_string(j) + ",House\n";
    for (int j = 1; j <= 3; ++j) info += std::to_string(c) + "," + std::to_string(j) + ",Senate\n";
  }
  EXPECT_EQ(read_file(dir / "in" / "rollcall_info.csv"), info);
  // Identity and votes: House roll calls 1-4, then Senate 1-3; the member
  // of both votes in both, everyone else 0 on the other chamber's.
  std::vector<std::string> legvotes;
  for (const auto& l : read_lines(dir / "in" / "LEGVOTES.DAT"))
    legvotes.push_back(l.substr(0, 10) + l.substr(40));
  EXPECT_EQ(legvotes,
            (std::vector<std::string>{
                " 101  10011111000", " 101  10026666000", " 101  10056661000", " 101  30001111611",
                " 101  10036111000", " 101  20010000111", " 101  20020000666", " 101  20040000661",
                " 102  10011111000", " 102  10026666000", " 102  10066111000", " 102  10036111000",
                " 102  20010000111", " 102  20020000666", " 102  10050000661", " 102  30000000611"}));
  // The member of both keeps his House row's district.
  EXPECT_EQ(read_lines(dir / "in" / "LEGSTART.DAT").at(3).substr(0, 16), " 101  3000 71 2 ");
  std::vector<std::string> rc;
  for (const auto& l : read_lines(dir / "in" / "RCSTART.DAT")) rc.push_back(l.substr(0, 8));
  EXPECT_EQ(rc, (std::vector<std::string>{"101    1", "101    2", "101    3", "101    4", "101    1",
                                          "101    2", "101    3", "102    1", "102    2", "102    3",
                                          "102    4", "102    1", "102    2", "102    3"}));
  EXPECT_EQ(read_lines(dir / "in" / "RCVOTES.DAT").at(4), " 101    1 00060166");
  const std::string report = read_file(dir / "in" / "import_report.txt");
  EXPECT_EQ(
      report,
      "congress 101: 8 members, 7 roll calls (7 with minority share >= 0.025); left out 0 member(s) "
      "without a yea or nay\n"
      "  chambers: 4 rows of the House, 3 of the Senate, 1 of both in one row; 4 House and 3 Senate roll "
      "calls\n"
      "  in both chambers in this congress (one row carries his votes in both): 3000 BOTH, B.\n"
      "  bridges: 2 member(s) with votes in both chambers in the congresses imported: 1005 FIVE (House "
      "here; Senate 102); 3000 BOTH, B. (House;Senate here; House 101; Senate 101-102)\n"
      "congress 102: 8 members, 7 roll calls (7 with minority share >= 0.025); left out 0 member(s) "
      "without a yea or nay\n"
      "  chambers: 4 rows of the House, 4 of the Senate, 0 of both in one row; 4 House and 3 Senate roll "
      "calls\n"
      "  bridges: 2 member(s) with votes in both chambers in the congresses imported: 1005 FIVE (Senate "
      "here; House 101); 3000 BOTH, B. (Senate here; House 101)\n"
      "total: 2 congresses 101-102, 16 legislator rows, 14 roll calls, 0 member(s) left out\n"
      "bridges: 2 member(s) with votes in both chambers (1 of them in both within one congress, one row "
      "there)\n");
  // The run reads it.
  const RunResult run = testing::run_in(dir / "in", KESTAL_BIN, "--quiet");
  EXPECT_EQ(run.status, 0) << run.err;
}

// Start coordinates of both chambers on one orientation: by default party
// 200 on the right in both; with the rule on a member of the House only,
// the Senate follows the House through the members who voted in both. The
// same from kestal start.
TEST(Chambers, StartCoordinatesShareOneOrientation) {
  struct Case {
    const char* orient;
    int right;  // the party whose members start on the right
  };
  for (const Case& c : {Case{"", 200}, Case{"--orient id:1001", 100}}) {
    TempDir dir;
    const auto [m, v] = tables(kSeats);
    write_file(dir / "m.csv", m);
    write_file(dir / "v.csv", v);
    const RunResult r = run_kestal(
        dir.path(),
        std::string("import --members m.csv --votes v.csv --chambers House,Senate --out in ") + c.orient);
    ASSERT_EQ(r.status, 0) << r.err;
    // kestal start finds the chambers in rollcall_info.csv and computes the
    // same coordinates.
    const std::string imported = read_file(dir / "in" / "LEGSTART.DAT");
    const RunResult s = run_kestal(dir.path(), std::string("start in ") + c.orient);
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(read_file(dir / "in" / "LEGSTART.DAT"), imported) << c.orient;
    for (const auto& l : read_lines(dir / "in" / "LEGSTART.DAT")) {
      const int party = std::stoi(l.substr(24, 4));
      const double x = std::stod(l.substr(40, 7));
      EXPECT_EQ(x > 0, party == c.right) << c.orient << ": " << l;
    }
  }
}

// The descriptions of two chambers' roll calls of one number stay apart:
// rollcall_info.csv keeps the chamber, and the run's rollcalls.csv gives
// each roll call its own chamber's description.
TEST(Chambers, DescriptionsOfBothChambers) {
  TempDir dir;
  const auto [m, v] = tables(kSeats);
  write_file(dir / "m.csv", m);
  write_file(dir / "v.csv", v);
  std::string rc = "congress,chamber,rollnumber,vote_desc\n";
  for (const int c : {101, 102}) {
    for (int j = 1; j <= 4; ++j)
      rc += std::to_string(c) + ",House," + std::to_string(j) + ",H" + std::to_string(j) + "\n";
    for (int j = 1; j <= 3; ++j)
      rc += std::to_string(c) + ",Senate," + std::to_string(j) + ",S" + std::to_string(j) + "\n";
  }
  write_file(dir / "r.csv", rc);
  RunResult r = run_kestal(
      dir.path(),
      "import --members m.csv --votes v.csv --rollcalls r.csv --chambers House,Senate --passes 1 --out in");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto info = read_lines(dir / "in" / "rollcall_info.csv");
  ASSERT_EQ(info.size(), 15U);
  EXPECT_EQ(info[0], "congress,rollcall,chamber,date,bill_number,vote_question,vote_desc");
  EXPECT_EQ(info[1], "101,1,House,NA,NA,NA,H1");
  EXPECT_EQ(info[5], "101,1,Senate,NA,NA,NA,S1");
  r = testing::run_in(dir / "in", KESTAL_BIN, "--quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> desc;
  for (const auto& l : read_lines(dir / "in" / "rollcalls.csv")) desc.push_back(l.substr(l.rfind(',') + 1));
  EXPECT_EQ(desc, (std::vector<std::string>{"vote_desc", "H1", "H2", "H3", "H4", "S1", "S2", "S3", "H1", "H2",
                                            "H3", "H4", "S1", "S2", "S3"}));
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const std::size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

// n House and k Senate members in congress 101, each with a yea and a nay
// on his chamber's two roll calls; or the given numbers of roll calls.
std::pair<std::string, std::string> sized(int house, int senate, int house_rcs = 2, int senate_rcs = 2) {
  std::string m = kMemberHeader, v = kVoteHeader;
  for (int k = 1; k <= house + senate; ++k) {
    const bool h = k <= house;
    const std::string ch = h ? "House" : "Senate";
    m += "101," + ch + "," + std::to_string(1000 + k) + ",1," + (h ? "1" : "0") + ",XX,100,M" +
         std::to_string(k) + "\n";
    const int rcs = h ? house_rcs : senate_rcs;
    for (int j = 1; j <= rcs; ++j)
      v += "101," + ch + "," + std::to_string(j) + "," + std::to_string(1000 + k) + "," +
           ((j + k) % 2 ? "1" : "6") + "\n";
  }
  return {m, v};
}

struct ChamberStop {
  const char* name;
  std::string members, votes, args, pattern;
};

std::vector<ChamberStop> chamber_stops() {
  const auto [m, v] = tables(kSeats);
  const auto [m601, v601] = sized(400, 201);
  const auto [mrc, vrc] = sized(2, 2, 1500, 1402);
  return {
      {"UnknownChamberOfAMember", replaced(m, "101,Senate,2001", "101,Assembly,2001"), v, "",
       "m.csv, line 7, column \"chamber\": chamber \"Assembly\" is not House, Senate or President"},
      {"UnknownChamberOfAVote", m, replaced(v, "101,Senate,1,2001", "101,senat,1,2001"), "",
       "v.csv, line * column \"chamber\": chamber \"senat\" is not House, Senate or President"},
      {"AnIdMeaningTwoPeople",
       replaced(m, "101,Senate,3000,71,0,CA,100,\"BOTH, B.\"", "101,Senate,3000,41,0,AL,100,\"OTHER\""), v,
       "",
       "m.csv, line 9: member 3000 of congress 101 is \"OTHER\" of state 41 in the Senate and \"BOTH, B.\" "
       "of "
       "state 71 in the House (m.csv, line 6): one identification number names two people"},
      {"TwiceInOneChamber", m + "101,House,1001,41,1,AL,100,\"ONE\"\n", v, "",
       "m.csv, line 19: member 1001 appears twice in congress 101 (first at m.csv, line 2)"},
      {"AVoteInTheOtherChamber", m, v + "101,Senate,1,1001,1\n", "",
       "a vote of member 1001 on roll call 1 of the Senate in congress 101, whom the member tables list only "
       "in "
       "the House (m.csv, line 2)"},
      {"MoreThan600Rows", m601, v601, "",
       "congress 101: 601 members with a yea or nay (400 of the House, 201 of the Senate, 0 of both, 0 of "
       "the "
       "President's rows); a congress holds at most 600"},
      {"MoreThan2901RollCalls", mrc, vrc, "",
       "congress 101: 2902 roll calls (1500 of the House, 1402 of the Senate); a congress holds at most "
       "2901"},
      {"PresidentInATableOfBothChambers", m + "101,President,99910,99,0,USA,200,\"PRES\"\n",
       v + "101,President,1,99910,1\n", "--with-president",
       "v.csv, line *: a vote of the President (chamber \"President\") in a table with rows of both "
       "chambers: "
       "roll call 1 of congress 101 is then of either chamber"},
      {"NoChamberColumn", replaced(m, "congress,chamber,", "congress,"), v, "",
       "m.csv, line 1: the header has no column \"chamber\""},
      {"OneChamberOnly", m, v, "--chambers House", "--chambers House: give both, House,Senate"},
      {"AnotherChamberAsked", m, v, "--chambers House,Assembly",
       "chamber \"Assembly\" is not House or Senate"},
      {"ChamberAndChambers", m, v, "--chambers House,Senate --chamber House", "give one of them"},
  };
}

// Bad two-chamber tables stop before anything is written: exit 2 and the
// file, line and value, or the congress and the counts.
TEST(Chambers, BadTablesStopAndWriteNothing) {
  for (const ChamberStop& s : chamber_stops()) {
    TempDir dir;
    write_file(dir / "m.csv", s.members);
    write_file(dir / "v.csv", s.votes);
    std::filesystem::create_directory(dir / "in");
    const std::string args =
        s.args.rfind("--chambers", 0) == 0 ? s.args : "--chambers House,Senate " + s.args;
    const RunResult r = run_kestal(dir.path(), "import --members m.csv --votes v.csv --out in " + args);
    EXPECT_EQ(r.status, 2) << s.name << ": " << r.err;
    EXPECT_TRUE(testing::wildcard_search(r.err, s.pattern)) << s.name << ": " << r.err;
    EXPECT_EQ(files_in(dir / "in"), std::vector<std::string>{}) << s.name;
  }
}

// The President's votes in the vote table of one chamber are votes on that
// chamber's roll calls; listed in both member tables he keeps one row, and
// his votes in both chambers make him a bridge.
TEST(Chambers, ThePresidentVotesInBothChambers) {
  TempDir dir;
  const auto [m, v] = tables(kSeats);
  std::string house_votes = kVoteHeader, senate_votes = kVoteHeader;
  std::size_t from = v.find('\n') + 1;
  while (from < v.size()) {
    const std::size_t end = v.find('\n', from) + 1;
    const std::string line = v.substr(from, end - from);
    (line.find(",House,") != std::string::npos ? house_votes : senate_votes) += line;
    from = end;
  }
  house_votes += "101,President,3,99910,1\n";
  senate_votes += "101,President,2,99910,6\n";
  write_file(dir / "m.csv", m + "101,President,99910,99,0,USA,200,\"PRES\"\n");
  write_file(dir / "m2.csv", std::string(kMemberHeader) + "101,President,99910,99,0,USA,200,\"PRES\"\n");
  write_file(dir / "hv.csv", house_votes);
  write_file(dir / "sv.csv", senate_votes);
  const RunResult r = run_kestal(dir.path(),
                                 "import --members m.csv --members m2.csv --votes hv.csv --votes sv.csv "
                                 "--chambers House,Senate --with-president --out in");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = read_lines(dir / "in" / "LEGVOTES.DAT");
  ASSERT_EQ(lines.size(), 17U);
  EXPECT_EQ(lines.at(8).substr(0, 10) + lines.at(8).substr(40), " 101 999100010060");
  EXPECT_TRUE(testing::wildcard_search(read_file(dir / "in" / "members.csv"),
                                       "101,99910,PRES,USA,200,Republican,President\n102,"));
  EXPECT_TRUE(testing::wildcard_search(r.err, "House and Senate: 3 member(s) with votes in both chambers"))
      << r.err;
}

}  // namespace kestal::chambers_test
