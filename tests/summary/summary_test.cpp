// kestal summary and kestal compare: a small hand-made set of results whose
// medians, spreads, extremes and warnings are worked out by hand, and the
// shipped example compared with itself and with other runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "codec/control_file.hpp"
#include "results/csv_table.hpp"
#include "results/rules.hpp"
#include "summary/summary.hpp"
#include "support/fixture.hpp"
#include "support/stops.hpp"
#include "support/text_match.hpp"
#include "support/two_chambers.hpp"
#include "tidy/tidy.hpp"

namespace kestal {
namespace {

using testing::read_file;
using testing::RunResult;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

// Two passes of four rows (only the last pass counts); congress 101 has two
// Democrats (dim1 -0.5, -0.3: median -0.4) and one Republican, congress 102
// one Republican with 12 votes and a standard error of 0.9. By hand: the
// spread of congress 101, (-0.5, -0.3, 0.6), is sqrt(0.68667 / 2) = 0.58595.
void hand_made(const fs::path& dir, bool with_record) {
  write_file(
      dir / "legislators.csv",
      "pass,congress,id,name,party,party_name,state,state_name,state_abbrev,district,time,dim1,dim2,se1,se2,"
      "loglik,votes,errors,gmp\n"
      "1,101,1,\"ADAMS, Ann\",100,Democrat,1,X,XX,1,0,9,NA,0.1,NA,-1,100,0,0.9\n"
      "2,101,1,\"ADAMS, Ann\",100,Democrat,1,X,XX,1,0,-0.5,NA,0.1,NA,-1,100,0,0.9\n"
      "2,101,2,BROWN,100,Democrat,1,X,XX,1,0,-0.3,NA,0.1,NA,-1,100,0,0.9\n"
      "2,101,3,CLARK,200,Republican,1,X,XX,1,0,0.6,NA,0.2,NA,-1,100,0,0.9\n"
      "2,102,3,CLARK,200,Republican,1,X,XX,1,0,0.8,NA,0.9,NA,-1,12,0,0.9\n");
  write_file(dir / "fit.csv",
             "pass,phase,loglik,votes,correct,proportion_correct,gmp,apre,weight1,weight2,beta,loglik_change,"
             "r_previous\n"
             "1,weights,-500,312,NA,NA,0.2,NA,1,NA,5,NA,NA\n"
             "1,legislators,-200,312,250,0.80128,0.5,0.4,1,NA,5,NA,NA\n"
             "2,legislators,-190,312,260,0.83333,0.55,0.45,1,NA,5.5,-0.05,0.98\n");
  if (with_record)
    write_file(dir / "run.json",
               R"({"program": "kestal", "version": "0.1", "status": "finished", "passes_run": 2,
                   "verdict_tolerance": 0.001, "converged": false,
                   "control": {"first_congress": 101, "last_congress": 102, "degree": 1}})");
}

TEST(Summary, TableOfTheLastPassByCongressAndParty) {
  TempDir dir;
  hand_made(dir.path(), true);
  EXPECT_EQ(summary_csv(dir.path()),
            "congress,party,party_name,members,dim1_median,dim1_sd,dim2_median,dim2_sd\n"
            "101,100,Democrat,2,-0.40000000000000002,0.14142135623730953,NA,NA\n"
            "101,200,Republican,1,0.59999999999999998,NA,NA,NA\n"
            "101,NA,all,3,-0.29999999999999999,0.58594652770823152,NA,NA\n"
            "102,200,Republican,1,0.80000000000000004,NA,NA,NA\n"
            "102,NA,all,1,0.80000000000000004,NA,NA,NA\n");
}

// The roll calls classified worst: the estimated ones by the share of their
// votes classified correctly (a roll call not estimated, or without votes,
// is not among them), at most five, with the import's descriptions when
// rollcalls.csv has them (cut to the width, UTF-8 counted by what it shows).
TEST(Summary, TheRollCallsClassifiedWorstWithTheirDescriptions) {
  TempDir dir;
  hand_made(dir.path(), true);
  const std::string head =
      "pass,congress,rollcall,position,spread1,midpoint1,spread2,midpoint2,yeas,nays,not_voting,estimated,"
      "votes,"
      "correct_start,correct,gmp";
  // share: 1 -> 0.9, 2 -> 0.5, 3 (not estimated), 4 -> 0.75, 5 -> 0.6, 6 -> 0.95, 7 -> 0.7, 8 no votes
  const char* rows[] = {
      "2,101,1,1,0.1,0,NA,NA,5,5,0,1,10,9,9,0.8", "2,101,2,2,0.1,0,NA,NA,5,5,0,1,10,5,5,0.8",
      "2,101,3,3,0,0,NA,NA,10,0,0,0,NA,NA,NA,NA", "2,102,1,1,0.1,0,NA,NA,5,5,0,1,20,15,15,0.8",
      "2,102,2,2,0.1,0,NA,NA,5,5,0,1,10,6,6,0.8", "2,102,3,3,0.1,0,NA,NA,5,5,0,1,20,19,19,0.8",
      "2,102,4,4,0.1,0,NA,NA,5,5,0,1,10,7,7,0.8", "2,102,5,5,0.1,0,NA,NA,0,0,0,1,0,0,0,NA"};
  const std::string about[] = {
      ",1989-01-01,H.R. 1,On Passage,First",
      ",1989-01-02,NA,\"On the Motion, as Amended\",\"Müller \"\"Gesetz\"\"\"",
      ",NA,NA,NA,NA",
      ",1991-01-01,S. 4,NA,NA",
      ",NA,NA,NA,NA",
      ",1991-01-03,S. 3,Q,D",
      std::string(",1991-01-04,S. 7,Q,") + std::string(60, 'x') + "\u00e9" + std::string(60, 'y'),
      ",NA,NA,NA,NA"};
  std::string plain = head + "\n", described = head + ",date,bill_number,vote_question,vote_desc\n";
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    plain += std::string(rows[k]) + "\n";
    described += std::string(rows[k]) + about[k] + "\n";
  }
  const std::string title =
      "\nThe roll calls the model classifies worst (smallest share of votes classified correctly)\n";
  write_file(dir / "rollcalls.csv", plain);
  std::string s = summary_text(dir.path());
  EXPECT_NE(s.find(title + "  congress  rollcall  correct  votes   share\n"
                           "       101         2        5     10  0.5000\n"
                           "       102         2        6     10  0.6000\n"
                           "       102         4        7     10  0.7000\n"
                           "       102         1       15     20  0.7500\n"
                           "       101         1        9     10  0.9000\n"
                           "  (no descriptions: kestal import --rollcalls TABLE gives them)\n"),
            std::string::npos)
      << s;
  write_file(dir / "rollcalls.csv", described);
  s = summary_text(dir.path());
  const std::string cut =
      "1991-01-04; S. 7; Q; " + std::string(60, 'x') + "\u00e9" + std::string(5, 'y') + "...";
  EXPECT_NE(
      s.find(title +
             "  congress  rollcall  correct  votes   share  description\n"
             "       101         2        5     10  0.5000  1989-01-02; On the Motion, as Amended; Müller "
             "\"Gesetz\"\n"
             "       102         2        6     10  0.6000\n"
             "       102         4        7     10  0.7000  " +
             cut +
             "\n"
             "       102         1       15     20  0.7500  1991-01-01; S. 4\n"
             "       101         1        9     10  0.9000  1989-01-01; H.R. 1; On Passage; First\n\n"),
      std::string::npos)
      << s;
  EXPECT_EQ(display_width(cut), 90u);
  // Without rollcalls.csv the summary has no such table.
  fs::remove(dir / "rollcalls.csv");
  EXPECT_EQ(summary_text(dir.path()).find("classifies worst"), std::string::npos);
}

TEST(Summary, TextGivesTheFitTheVerdictTheExtremesAndTheWarnings) {
  TempDir dir;
  hand_made(dir.path(), true);
  const std::string s = summary_text(dir.path());
  const auto has = [&](const std::string& part) {
    EXPECT_NE(s.find(part), std::string::npos) << part << "\n" << s;
  };
  has("  pass    loglik  correct    apre     gmp    beta  weight2  loglik_change  r_previous\n"
      "  1     -200.000   0.8013  0.4000  0.5000  5.0000       NA             NA          NA\n"
      "  2     -190.000   0.8333  0.4500  0.5500  5.5000       NA      -5.00e-02    0.980000\n");
  has("Convergence: not converged (tolerance 0.001)");
  has("  101       all               3       -0.300    0.586\n"
      "            Democrat          2       -0.400    0.141\n");
  // Each member once, at his most extreme row.
  const std::size_t high = s.find(
      "  dimension 1, highest:\n    CLARK (Republican, congress 102)      0.800  se 0.900\n"
      "    BROWN (Democrat, congress 101)       -0.300  se 0.100\n");
  EXPECT_NE(high, std::string::npos) << s;
  has("  dimension 1, lowest:\n    ADAMS, Ann (Democrat, congress 101)  -0.500  se 0.100\n");
  has("the run did not converge at tolerance 0.001");
  has("1 legislator-congress row(s) with fewer than 25 votes: CLARK (Republican, congress 102) 12 votes");
  has("1 legislator-congress row(s) with a standard error above 0.5: CLARK (Republican, congress 102) se "
      "0.900");
}

// What the estimation did to the rows: ADAMS and BROWN were estimated at
// degree 0 of the asked 1 (three of the five rows of the last pass); ADAMS
// in 101 (radius 1) and CLARK in 101 (0.9996) are at the bound, CLARK in 102
// (radius 0.990) is not. Without the record the asked degree is the highest
// in paths.csv; without paths.csv the degrees are not known.
TEST(Summary, MembersBelowTheAskedDegreeAndPositionsAtTheBound) {
  TempDir dir;
  write_file(dir / "legislators.csv",
             "pass,congress,id,name,party,party_name,dim1,dim2,se1,se2,votes\n"
             "1,101,1,ADAMS,100,Democrat,0.1,0.1,NA,NA,100\n"
             "2,101,1,ADAMS,100,Democrat,-0.6,0.8,NA,NA,100\n"
             "2,101,2,BROWN,100,Democrat,0.3,0.1,NA,NA,100\n"
             "2,102,2,BROWN,100,Democrat,0.3,0.2,NA,NA,100\n"
             "2,101,3,CLARK,200,Republican,0.9996,0,NA,NA,100\n"
             "2,102,3,CLARK,200,Republican,0.7,0.7,NA,NA,100\n");
  write_file(dir / "paths.csv", "pass,id,congresses,degree\n1,1,1,1\n2,1,1,0\n2,2,2,0\n2,3,5,1\n");
  write_file(dir / "run.json", R"({"status": "finished", "control": {"degree": 1}})");
  const auto section = [&] {
    const std::string s = summary_text(dir.path());
    const std::size_t a = s.find("\nDegrees and bounds\n"), b = s.find("\nWarnings\n");
    EXPECT_NE(a, std::string::npos) << s;
    return a == std::string::npos ? s : s.substr(a, b - a);
  };
  const std::string bound =
      "  2 row(s) of 2 member(s) at or beyond the bound (radius >= 0.9995): ADAMS (Democrat, congress 101) "
      "-0.600 0.800; CLARK (Republican, congress 101) 1.000 0.000\n"
      "  such a position is at the model's bound, the unit circle: read it as at least this far out\n";
  const std::string rule =
      "  the rule: a path of degree m (1-3) needs at least m + 4 congresses served in the range; a member\n"
      "  of fewer gets the highest degree his congresses allow (fewer than five: a constant position)\n";
  EXPECT_EQ(section(),
            "\nDegrees and bounds\n"
            "  degree asked 1: 2 of 3 members (3 of 5 rows) estimated at a lower degree\n"
            "    degree  members  rows\n"
            "         0        2     3\n" +
                rule + bound);
  fs::remove(dir / "run.json");
  EXPECT_NE(section().find("degree asked 1 (the highest in paths.csv): 2 of 3 members"), std::string::npos);
  write_file(dir / "run.json", R"({"status": "finished", "control": {"degree": 0}})");
  EXPECT_NE(section().find("degree asked 0: every member estimated at it\n"), std::string::npos);
  fs::remove(dir / "paths.csv");
  EXPECT_EQ(section(),
            "\nDegrees and bounds\n"
            "  (no paths.csv: the degrees the members were estimated at are not known)\n" +
                bound);
}

// A degree-0 run in one dimension: the share of positions on multiples of
// 0.001 (0.123, -0.5 and 0.0859999955, printed from single precision; not
// 0.1234 or -0.9995), said only there.
TEST(Summary, TheGridOfDegreeZeroInOneDimension) {
  TempDir dir;
  write_file(dir / "legislators.csv",
             "pass,congress,id,name,party,party_name,dim1,dim2,se1,se2,votes\n"
             "1,101,1,A,100,Democrat,0.123,NA,NA,NA,100\n"
             "1,101,2,B,100,Democrat,-0.5,NA,NA,NA,100\n"
             "1,101,3,C,200,Republican,0.1234,NA,NA,NA,100\n"
             "1,101,4,D,200,Republican,0.0859999955,NA,NA,NA,100\n"
             "1,101,5,E,200,Republican,-0.9995,NA,NA,NA,100\n");
  write_file(dir / "paths.csv", "pass,id,congresses,degree\n1,1,1,0\n1,2,1,0\n1,3,1,0\n1,4,1,0\n1,5,1,0\n");
  const std::string grid =
      "  degree 0 in one dimension: 3 of 5 positions (60 %) lie on multiples of 0.001;\n"
      "  a position moves from its start in trial steps of 0.01 along the gradient, so read differences\n"
      "  of a few thousandths with care\n";
  std::string s = summary_text(dir.path());
  EXPECT_NE(s.find("  1 row(s) of 1 member(s) at or beyond the bound (|dim1| >= 0.9995): E (Republican, "
                   "congress 101) -1.000\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(grid), std::string::npos) << s;
  write_file(dir / "run.json", R"({"control": {"degree": 1}})");
  s = summary_text(dir.path());
  EXPECT_EQ(s.find("multiples of 0.001"), std::string::npos) << s;
}

TEST(Summary, ColumnsAlignByDisplayWidth) {
  struct Case {
    const char* text;
    std::size_t width;
  };
  const Case cases[] = {
      {"BROWN", 5},
      {"\xC3\x85"
       "BERG, \xC3\x85sa",
       10},                             // two-byte letters
      {"Jose\xCC\x81", 4},              // a combining accent takes no column
      {"\xE4\xB8\xAD\xE6\x96\x87", 4},  // two wide characters
      {"\xF0\x9F\x99\x82", 2},          // four bytes, a wide emoji
      {"AB\xEF\xBF\xBD", 3},            // U+FFFD of a name cut inside a character
      {"A\xC3", 2},                     // a sequence cut short: one column for the byte
      {"\x80\xFF", 2},                  // bytes that start no sequence
  };
  for (const Case& c : cases) EXPECT_EQ(display_width(c.text), c.width) << c.text;

  // A non-ASCII name in the extremes: its numbers stand in the column of the
  // others.
  TempDir dir;
  hand_made(dir.path(), true);
  std::string leg = read_file(dir / "legislators.csv");
  leg.replace(leg.find("BROWN"), 5,
              "\xC3\x85"
              "BERG");
  write_file(dir / "legislators.csv", leg);
  const std::string s = summary_text(dir.path());
  EXPECT_NE(s.find("  dimension 1, highest:\n    CLARK (Republican, congress 102)      0.800  se 0.900\n"
                   "    \xC3\x85"
                   "BERG (Democrat, congress 101)       -0.300  se 0.100\n"),
            std::string::npos)
      << s;
}

// Results of an earlier version (no run.json, no party names, no
// convergence columns) still summarise; missing results stop with status 2.
TEST(Summary, OlderResultsAndMissingOnes) {
  TempDir dir;
  write_file(
      dir / "legislators.csv",
      "pass,congress,id,name,party,state,state_name,district,time,dim1,dim2,se1,se2,loglik,votes,errors,gmp\n"
      "1,101,1,ADAMS,100,1,X,1,0,-0.5,NA,NA,NA,-1,100,0,0.9\n"
      "1,101,2,BROWN,328,1,X,1,0,0.5,NA,NA,NA,-1,100,0,0.9\n");
  const std::string s = summary_text(dir.path());
  EXPECT_NE(s.find("(no run.json: the run's record is not known)"), std::string::npos) << s;
  EXPECT_NE(s.find("(no fit.csv)"), std::string::npos) << s;
  EXPECT_NE(s.find("Independent"), std::string::npos) << s;
  EXPECT_NE(s.find("Convergence: not judged"), std::string::npos) << s;
  TempDir empty;
  EXPECT_TRUE(testing::stops_with([&] { summary_text(empty.path()); }, 2,
                                  "legislators.csv: run the estimation first"));
  write_file(empty / "legislators.csv", "pass,congress,id,dim1\n1,101.5,3,0.5\n");
  EXPECT_TRUE(
      testing::stops_with([&] { summary_text(empty.path()); }, 2,
                          "legislators.csv, line 2, column 2 (congress): not a whole number: \"101.5\""));
  write_file(empty / "legislators.csv", "pass,congress,id,dim1\n1,101,3,nan\n");
  EXPECT_TRUE(testing::stops_with([&] { summary_text(empty.path()); }, 2,
                                  "legislators.csv, line 2, column 4 (dim1): not a number: \"nan\""));
  write_file(empty / "legislators.csv", "pass,congress\n1\n");
  EXPECT_TRUE(
      testing::stops_with([&] { summary_text(empty.path()); }, 2, "legislators.csv, line 2: 1 fields"));
}

// With bootstrap_parties.csv: the distance of the two largest parties per
// congress with its interval, and its change from the first congress to the
// last with the interval the file gives it; a file whose medians are not
// those of the results beside it stops.
TEST(Summary, PolarizationWithTheBootstrapsIntervals) {
  TempDir dir;
  write_file(dir / "legislators.csv",
             "pass,congress,id,name,party,party_name,dim1,dim2,se1,se2,votes\n"
             "1,101,1,A,100,Democrat,-0.5,NA,0.1,NA,100\n"
             "1,101,2,B,200,Republican,0.5,NA,0.1,NA,100\n"
             "1,102,1,A,100,Democrat,-0.6,NA,0.1,NA,100\n"
             "1,102,2,B,200,Republican,0.7,NA,0.1,NA,100\n");
  const std::string head = "congress,chamber,party,statistic,estimate,sd,lo,hi,replicates\n";
  const std::string medians =
      "101,Senate,100,median_dim1,-0.5,0.01,-0.52,-0.47,50\n"
      "101,Senate,200,median_dim1,0.5,0.01,0.48,0.53,50\n";
  const std::string rest =
      "101,Senate,100/200,distance_dim1,1,0.02,0.96,1.04,50\n"
      "102,Senate,100,median_dim1,-0.6,0.01,-0.62,-0.58,50\n"
      "102,Senate,200,median_dim1,0.7,0.01,0.68,0.72,50\n"
      "102,Senate,100/200,distance_dim1,1.3,0.02,1.26,1.35,50\n"
      "NA,Senate,100/200,change_dim1,0.3,0.03,0.25,0.36,49\n";
  write_file(dir / "bootstrap_parties.csv", head + medians + rest);
  const std::string s = summary_text(dir.path());
  EXPECT_NE(s.find("Polarization: the distance between the medians of Democrat and Republican "
                   "(bootstrap_parties.csv: 50 replicates, 95 % percentile interval)\n"
                   "  congress  dim1 distance   95 % interval\n"
                   "  101               1.000  [0.960, 1.040]\n"
                   "  102               1.300  [1.260, 1.350]\n"
                   "  change from congress 101 to 102, dimension 1: +0.300 [0.250, 0.360]\n"),
            std::string::npos)
      << s;
  write_file(dir / "bootstrap_parties.csv",
             head + "101,Senate,100,median_dim1,-0.45,0.01,-0.52,-0.47,50\n" + rest);
  EXPECT_TRUE(
      testing::stops_with([&] { summary_text(dir.path()); }, 2,
                          "bootstrap_parties.csv, line 2: median_dim1 of party 100 in congress 101 is "
                          "-0.450000, legislators.csv gives -0.500000: the file is of other results"));
}

// A run not finished, and files that do not describe one run: the summary
// names them among its warnings (the CSV table on standard error), a
// comparison warns of the first and stops on the second.
TEST(Summary, AnUnfinishedRunAndFilesThatDisagreeAreNamed) {
  const auto edit = [](const fs::path& f, const std::string& from, const std::string& to) {
    std::string text = read_file(f);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    write_file(f, text);
  };
  struct Case {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    bool comparable;  // compared with a warning; else the comparison stops
    const char* message;
  };
  const Case cases[] = {
      {"interrupted", "run.json", "\"finished\"", "\"interrupted\"", true,
       "the run in * is not finished (*run.json: status \"interrupted\"): its results are those of pass 2, "
       "the last whole one"},
      {"running", "run.json", "\"finished\"", "\"running\"", true, "is not finished (*status \"running\")"},
      {"more passes in the record", "run.json", "\"passes_run\": 2", "\"passes_run\": 4", false,
       "do not describe one finished run: *run.json says 4 pass(es) run (the last pass 4), "
       "*legislators.csv holds pass 2"},
      {"a later first pass", "run.json", "\"degree\": 1", "\"degree\": 1, \"first_pass\": 3", false,
       "run.json says 2 pass(es) run (the last pass 4), *legislators.csv holds pass 2"},
      {"passes not a number", "run.json", "\"passes_run\": 2", "\"passes_run\": \"2x\"", false,
       "run.json: \"passes_run\" is not a whole number (\"2x\")"},
      {"no status", "run.json", "\"status\": \"finished\",", "", false,
       "run.json: no \"status\" (a text): not a record of a run"},
      {"other dimensions", "run.json", "\"degree\": 1", "\"degree\": 1, \"dimensions\": 2", false,
       "run.json says 2 dimension(s), *legislators.csv has 1"},
      {"fit of a later pass", "fit.csv", "2,legislators,", "3,legislators,", false,
       "fit.csv ends with pass 3, *legislators.csv holds pass 2"},
      {"no positions", "legislators.csv", "0,-0.5,NA,0.1,", "0,NA,NA,0.1,", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    hand_made(dir.path(), true);
    if (std::string(c.name) == "no positions") {
      std::string text = read_file(dir / "legislators.csv");
      for (const char* v : {"-0.5", "-0.3", "0.6", "0.8"}) {
        const std::size_t at = text.find(std::string("0,") + v + ",NA", text.find("\n2,"));
        ASSERT_NE(at, std::string::npos);
        text.replace(at + 2, std::string(v).size(), "NA");
      }
      write_file(dir / "legislators.csv", text);
    } else {
      edit(dir / c.file, c.from, c.to);
    }
    const std::string message =
        *c.message ? c.message
                   : "legislators.csv: no row of pass 2 has a position (dim1 is NA in all 4 rows)";
    const std::string s = summary_text(dir.path());
    const std::string warnings = s.substr(s.find("\nWarnings\n"));
    EXPECT_TRUE(testing::wildcard_search(
        warnings, "\n  " + std::string(c.comparable ? "*" : "the files of *") + message))
        << warnings;
    ::testing::internal::CaptureStderr();
    summary_csv(dir.path());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(testing::wildcard_search(said, "kestal: warning: *" + message + "*\n")) << said;
    if (c.comparable) {
      const std::string cmp = compare_text(dir.path(), dir.path());
      EXPECT_TRUE(testing::wildcard_search(cmp, "\nwarning: *" + message)) << cmp;
    } else {
      std::string why;
      try {
        compare_text(dir.path(), dir.path());
      } catch (const Stop& stop) {
        EXPECT_EQ(stop.status(), 2);
        why = stop.message;
      }
      EXPECT_TRUE(testing::wildcard_search(why, message + ": nothing to compare")) << why;
    }
  }
  // The run as it was: no such warning.
  TempDir dir;
  hand_made(dir.path(), true);
  for (const std::string& text : {summary_text(dir.path()), compare_text(dir.path(), dir.path())}) {
    EXPECT_EQ(text.find("not finished"), std::string::npos) << text;
    EXPECT_EQ(text.find("one finished run"), std::string::npos) << text;
  }
}

// The shipped example run once in two dimensions.
void example_run(const fs::path& dir, int dims, int passes) {
  for (const auto& e : fs::directory_iterator(fs::path(KESTAL_SOURCE_DIR) / "examples"))
    if (e.path().extension() == ".DAT") fs::copy_file(e.path(), dir / e.path().filename());
  const std::string line9 = kestal::codec::encode(kestal::codec::RunParameters{dims, 1, 101, 108, 1, passes});
  testing::replace_line(dir / "KESTALSTART.DAT", 9, line9);
  if (dims == 1) testing::replace_line(dir / "KESTALSTART.DAT", 10, "  5.0000");
  ASSERT_EQ(testing::run_in(dir, KESTAL_BIN, "--quiet").status, 0);
}

TEST(Compare, TheExampleWithItselfWithAnotherRunAndWithUnrelatedResults) {
  TempDir a, b, c, hand;
  example_run(a.path(), 2, 2);
  fs::copy(a.path(), b.path(), fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  const std::string same = compare_text(a.path(), b.path());
  EXPECT_NE(same.find("rows matched by congress and id: 480 of 480 and 480\n"
                      "  dimension 1: correlation 1.0000\n  dimension 2: correlation 1.0000\n"),
            std::string::npos)
      << same;
  EXPECT_EQ(same.find("warning"), std::string::npos) << same;
  // The example's summary: both passes, the verdict of its record, both parties in every congress.
  const std::string sum = summary_text(a.path());
  EXPECT_NE(sum.find("status finished, 2 pass(es) run"), std::string::npos) << sum;
  EXPECT_NE(sum.find("Convergence: not converged (tolerance 0.005); still moving: everything"),
            std::string::npos)
      << sum;
  const CsvTable t = [&] {
    write_file(a / "summary.csv", summary_csv(a.path()));
    return read_csv(a / "summary.csv");
  }();
  EXPECT_EQ(t.rows.size(), 8u * 3u);  // Democrats, Republicans and the whole of each of 8 congresses

  // One dimension: the same rows, other data.
  example_run(c.path(), 1, 2);
  const std::string other = compare_text(a.path(), c.path());
  EXPECT_NE(other.find("480 of 480 and 480\n  dimension 1: correlation "), std::string::npos) << other;
  EXPECT_NE(other.find("warning: the inputs differ: 2 and 1 dimensions"), std::string::npos) << other;
  // The likelihoods: the two-dimensional run has a coefficient per legislator
  // and degree, and a spread and a midpoint per estimated roll call, in each
  // dimension more, and the second weight.
  const auto last_loglik = [](const fs::path& d) {
    const CsvTable f = read_csv(d / "fit.csv");
    return f.number(f.rows.size() - 1, f.column("loglik"));
  };
  const auto per_dimension = [](const fs::path& d) {
    const CsvTable p = read_csv(d / "paths.csv"), q = read_csv(d / "rollcalls.csv");
    double n = 1;
    for (std::size_t k = 0; k < p.rows.size(); ++k) n += p.number(k, p.column("degree")) + 1;
    for (std::size_t k = 0; k < q.rows.size(); ++k) n += 2 * q.number(k, q.column("estimated"));
    return n;
  };
  const double k1 = per_dimension(c.path()), k2 = 2 * per_dimension(a.path());
  const double la = last_loglik(a.path()), lc = last_loglik(c.path());
  char lr[200];
  std::snprintf(lr, sizeof lr,
                "  difference (second - first): log-likelihood %.3f, parameters %.0f\n"
                "  likelihood-ratio statistic 2 (L_larger - L_smaller) = %.3f on %.0f more parameters (the "
                "first run)\n  Indicative only: ",
                lc - la, k1 - k2, 2 * (la - lc), k2 - k1);
  EXPECT_NE(other.find(lr), std::string::npos) << lr << "\n" << other;
  char aic[64];
  std::snprintf(aic, sizeof aic, "%.3f", 2 * k2 - 2 * la);
  EXPECT_NE(other.find(aic), std::string::npos) << aic << "\n" << other;
  // The same run twice: nothing to test; other votes: not compared.
  EXPECT_NE(same.find("log-likelihood 0.000, parameters 0\n  Indicative only"), std::string::npos) << same;

  // Unrelated results: a handful of rows in common.
  hand_made(hand.path(), true);
  const std::string unrelated = compare_text(a.path(), hand.path());
  EXPECT_NE(
      unrelated.find("the runs' votes differ: their likelihoods are of other data and are not compared"),
      std::string::npos)
      << unrelated;
  EXPECT_NE(unrelated.find("warning: only 0 rows match by congress and id (480 and 4)"), std::string::npos)
      << unrelated;
  EXPECT_NE(
      unrelated.find("warning: the inputs differ: 2 and 1 dimensions, 36458 and 312 votes, last_congress 108 "
                     "and 102"),
      std::string::npos)
      << unrelated;
}

TEST(SummaryCommand, PrintsAndStopsWithStatusTwoOnBadInput) {
  TempDir dir;
  hand_made(dir.path(), false);
  const auto sh = [&](const std::string& args) {
    RunResult r;
    const std::string cmd =
        "cd '" + dir.path().string() + "' && '" KESTAL_BIN "' " + args + " > out.txt 2> err.txt < /dev/null";
    const int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = read_file(dir / "out.txt");
    r.err = read_file(dir / "err.txt");
    return r;
  };
  RunResult r = sh("summary");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Fit after the legislators, per pass"), std::string::npos) << r.out;
  r = sh("summary --csv");
  EXPECT_EQ(r.out.rfind("congress,party,party_name,members,", 0), 0u) << r.out;
  r = sh("summary no-such-dir");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kestal: the run directory no-such-dir is not a directory\n");
  r = sh("compare .");
  EXPECT_EQ(r.status, 2) << r.err;
  r = sh("compare . .");
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace kestal

namespace kestal {
namespace {

// A direct computation over legislators.csv and the chambers members.csv
// was written with: (congress, chamber, party) -> the dim1 values, a member
// of both chambers in each.
std::map<std::tuple<int, std::string, int>, std::vector<double>> by_chamber_direct(
    const fs::path& dir, const testing::TwoChambers& tc) {
  const CsvTable leg = read_csv(dir / "legislators.csv");
  const std::size_t cc = leg.column("congress"), ci = leg.column("id"), cp = leg.column("party"),
                    cd = leg.column("dim1");
  std::map<std::tuple<int, std::string, int>, std::vector<double>> out;
  for (std::size_t r = 0; r < leg.rows.size(); ++r) {
    const int c = leg.whole(r, cc), id = leg.whole(r, ci);
    const std::string& ch = tc.chamber.at({c, id});
    for (const char* one : {"House", "Senate"})
      if (ch.find(one) != std::string::npos) out[{c, one, leg.whole(r, cp)}].push_back(leg.number(r, cd));
  }
  return out;
}

// The per-chamber medians and distances of --csv against the direct
// computation, the member of both chambers counted in each, whether the
// chambers come from legislators.csv's own column (--columns extended) or
// from members.csv; the text has the same tables.
TEST(SummaryChambers, MediansAndDistancesPerChamberAgainstADirectComputation) {
  for (const bool extended : {true, false}) {
    SCOPED_TRACE(extended ? "--columns extended" : "members.csv's chamber column");
    TempDir dir;
    const testing::TwoChambers tc = testing::two_chamber_run(dir.path(), extended);
    ASSERT_NE(tc.both_id, 0);
    if (!extended) {
      EXPECT_EQ(read_file(dir.path() / "legislators.csv").find("chamber"), std::string::npos);
    }
    const auto direct = by_chamber_direct(dir.path(), tc);
    write_file(dir.path() / "summary.csv", summary_csv(dir.path()));
    const CsvTable t = read_csv(dir.path() / "summary.csv");
    ASSERT_EQ(t.header, (std::vector<std::string>{"congress", "chamber", "party", "party_name", "members",
                                                  "dim1_median", "dim1_sd", "dim2_median", "dim2_sd",
                                                  "dim1_distance", "dim2_distance"}));
    const std::size_t cc = t.column("congress"), cch = t.column("chamber"), cp = t.column("party"),
                      cm = t.column("members"), cmed = t.column("dim1_median"),
                      cdist = t.column("dim1_distance");
    std::size_t party_rows = 0;
    std::map<std::pair<int, std::string>, int> all_members;
    std::map<std::pair<int, std::string>, double> distance;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      const int c = t.whole(r, cc);
      const std::string ch = t.text(r, cch);
      if (t.text(r, cp) == "NA") {
        all_members[{c, ch}] = t.whole(r, cm);
        distance[{c, ch}] = t.number(r, cdist);
        continue;
      }
      EXPECT_TRUE(std::isnan(t.number(r, cdist))) << "a party's row has no distance, line " << t.line[r];
      if (ch == "NA") continue;
      const auto it = direct.find({c, ch, t.whole(r, cp)});
      ASSERT_NE(it, direct.end()) << "line " << t.line[r];
      EXPECT_EQ(t.whole(r, cm), static_cast<int>(it->second.size()));
      EXPECT_DOUBLE_EQ(t.number(r, cmed), results::median(it->second)) << "line " << t.line[r];
      ++party_rows;
    }
    EXPECT_EQ(party_rows, direct.size());
    // The member of both chambers in the last congress counts in each: the
    // chambers' members add up to one more than the congress's.
    const int last = tc.last_congress;
    EXPECT_EQ(all_members.at({last, "House"}) + all_members.at({last, "Senate"}),
              all_members.at({last, "NA"}) + 1);
    EXPECT_EQ(all_members.at({last - 1, "House"}) + all_members.at({last - 1, "Senate"}),
              all_members.at({last - 1, "NA"}));
    // The distance of each chamber: its two largest parties (100 and 200 in
    // the example) in that congress.
    for (const char* ch : {"House", "Senate"}) {
      const double d = std::fabs(results::median(direct.at({last, ch, 100})) -
                                 results::median(direct.at({last, ch, 200})));
      EXPECT_DOUBLE_EQ(distance.at({last, ch}), d) << ch;
    }
    const std::string text = summary_text(dir.path());
    EXPECT_NE(text.find("Per chamber and congress: members, party medians"), std::string::npos) << text;
    EXPECT_NE(text.find("House: Democrat and Republican; Senate: Democrat and Republican"), std::string::npos)
        << text;
  }
}

// A run without chambers: today's --csv header and no per-chamber tables.
TEST(SummaryChambers, ARunOfOneChamberHasNoChamberTables) {
  TempDir dir;
  example_run(dir.path(), 2, 2);
  EXPECT_EQ(summary_csv(dir.path())
                .rfind("congress,party,party_name,members,dim1_median,dim1_sd,dim2_median,"
                       "dim2_sd\n",
                       0),
            0u);
  EXPECT_EQ(summary_text(dir.path()).find("Per chamber"), std::string::npos);
}

}  // namespace
}  // namespace kestal
