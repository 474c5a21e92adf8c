// The report: the escaping of inline data and text, the checks that the
// files of a directory belong to one run, the member rows (names, states and
// intervals from the files that have them), the party trends and the fit per
// pass, and the command on a real run (no half-written page on bad input).
// The page in a browser: report_browser.test.js.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "support/fixture.hpp"
#include "support/stops.hpp"
#include "tidy/interval_kind.hpp"
#include "webreport/webreport.hpp"

namespace kestal::webreport {
namespace {

using kestal::testing::read_file;
using kestal::testing::stops_with;
using kestal::testing::TempDir;
using kestal::testing::write_file;

// The escapes must stay within JSON: the output holds none of the characters, yet parsing it gives
// back an equal value. A change that drops or replaces a character instead of escaping it passes
// the first check and fails the second.
TEST(Escaping, InlineJsonHidesEveryMarkupCharacterAndReadsBackTheSame) {
  // Each string could end or confuse a script element, or needs care in a string: closing tags, a
  // comment opener, an ampersand, the line and paragraph separators U+2028 and U+2029, then
  // quotes, a backslash and a two-byte character.
  const std::string cases[] = {
      "</script><script>alert(1)</script>",
      "<img src=x onerror=alert(1)>",
      "<!--<script>",
      "Smith & Sons",
      "line\xe2\x80\xa8separator\xe2\x80\xa9paragraph",
      "M\xc3\xbcller \"quoted\" \\ back",
  };
  for (const std::string& s : cases) {
    SCOPED_TRACE(s);
    const nlohmann::json j = {{"name", s}, {"list", {s, 1.5, nullptr}}};
    const std::string out = script_json(j);
    for (const char* bad : {"<", ">", "&", "\xe2\x80\xa8", "\xe2\x80\xa9"})
      EXPECT_EQ(out.find(bad), std::string::npos) << bad;
    EXPECT_EQ(nlohmann::json::parse(out), j);
  }
  // A byte that is not UTF-8 (a name cut inside a character) becomes U+FFFD.
  EXPECT_EQ(nlohmann::json::parse(script_json(nlohmann::json("ab\xc3"))).get<std::string>(),
            "ab\xef\xbf\xbd");
}

// Each special character is replaced once: the & between the quotes becomes &amp; and the & of the
// new entities is not escaped again. UTF-8 text passes through unchanged.
TEST(Escaping, HtmlText) {
  EXPECT_EQ(html_text("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(html_text("plain M\xc3\xbcller"), "plain M\xc3\xbcller");
}

// A small two-dimensional run: three members in congresses 101 and 102.
const char* kLegislators =
    "pass,congress,id,name,party,state,state_name,district,time,dim1,dim2,se1,se2,loglik,votes,errors,gmp\n"
    "2,101,7,\"CUT, NAM\",100,1,ARDEN,1,-1,-0.5,0.1,0.05,0.1,-10,40,5,0.7\n"
    "2,101,8,OTHER,200,2,BELMAR,1,0,0.6,-0.2,NA,NA,-10,40,6,0.7\n"
    "2,101,9,THIRD,200,2,BELMAR,2,0,0.2,-0.4,0.1,0.1,-12,0,0,NA\n"
    "2,102,7,\"CUT, NAM\",100,1,ARDEN,1,1,-0.4,0.2,0.05,0.1,-10,41,4,0.72\n";
// Roll call 2 of congress 101 has estimated 0, and zeros where the others have estimates. Its 39
// to 1 tally must not count in the minority votes, and its zeros must not be shown as a position.
const char* kRollcalls =
    "pass,congress,rollcall,position,spread1,midpoint1,spread2,midpoint2,yeas,nays,not_voting,estimated,"
    "votes,"
    "correct_start,correct,gmp\n"
    "2,101,1,1,0.3,0.1,-0.2,0.05,30,10,2,1,40,35,36,0.8\n"
    "2,101,2,2,0,0,0,0,39,1,2,0,0,0,0,NA\n"
    "2,102,1,1,0.2,0,0.1,0,20,20,0,1,40,30,32,0.7\n";
// Pass 2 has two rows, one per phase. The tests expect the figures of its legislators row (64
// correct), not those of the weights row (62).
const char* kFit =
    "pass,phase,loglik,votes,correct,proportion_correct,gmp,weight1,weight2,beta\n"
    "1,legislators,-60,80,60,0.75,0.68,1,0.5,5\n"
    "2,weights,-58,80,62,0.775,0.69,1,0.45,5.1\n"
    "2,legislators,-55,80,64,0.8,0.7,1,0.45,5.1\n";

// A fresh directory with the three files the tests start from, which agree on pass 2, two
// dimensions and congresses 101 and 102. A test then changes or adds files, so no test sees
// another's changes.
struct RunDir {
  TempDir dir;
  RunDir() {
    write_file(dir / "legislators.csv", kLegislators);
    write_file(dir / "rollcalls.csv", kRollcalls);
    write_file(dir / "fit.csv", kFit);
  }
  // Changes the first occurrence only, so the text to find must be specific enough to hit the
  // intended row. ASSERT_NE needs a void function and returns from this one alone: if the text is
  // missing, the test is marked failed, the file stays as it was and the caller goes on.
  void replace(const std::string& file, const std::string& from, const std::string& to) const {
    std::string s = read_file(dir / file);
    const std::size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    s.replace(at, from.size(), to);
    write_file(dir / file, s);
  }
};

TEST(RunFilesCheck, ReadsOneRunAndRefusesFilesOfTwo) {
  {
    RunDir r;
    const RunFiles f = read_run_files(r.dir.path());
    EXPECT_EQ(f.pass, 2);
    EXPECT_EQ(f.dims, 2);
    // The optional files are absent here, and that is no error: the flags just say that they were
    // not found.
    EXPECT_FALSE(f.members || f.bootstrap || f.run || f.paths);
  }
  const char* boot_header =
      "congress,id,name,party,dim1,dim1_sd,dim1_lo,dim1_hi,dim2,dim2_sd,dim2_lo,dim2_hi,replicates\n";
  // One way to spoil a good run and a part of the message it must give. Where the message goes on
  // with a path of the temporary directory, the expected text stops before it.
  struct Case {
    const char* name;
    std::function<void(const RunDir&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"no results", [](const RunDir& r) { std::filesystem::remove(r.dir / "legislators.csv"); },
       "holds no results (no legislators.csv): run the estimation there first"},
      {"no rows", [](const RunDir& r) { write_file(r.dir / "fit.csv", "pass,phase\n"); },
       "holds no results (fit.csv has no rows)"},
      {"rows of two passes", [](const RunDir& r) { r.replace("legislators.csv", "2,102,7", "3,102,7"); },
       "legislators.csv, line 5: rows of pass 3 after rows of pass 2: the file mixes two runs"},
      {"roll calls of another pass",
       [](const RunDir& r) {
         std::string s = read_file(r.dir / "rollcalls.csv");
         // Every row must move to pass 3. Changing a single one would stop earlier, at the check
         // for rows of two passes in one file. The search for a newline before the 2 keeps it to
         // the start of rows.
         for (std::size_t at = s.find("\n2,"); at != std::string::npos; at = s.find("\n2,", at + 1))
           s[at + 1] = '3';
         write_file(r.dir / "rollcalls.csv", s);
       },
       "rollcalls.csv holds pass 3, "},
      {"fit of a longer run",
       [](const RunDir& r) {
         // The results stay at pass 2 while the fit table goes on to pass 3, as when files of a
         // longer run lie beside those of a shorter one.
         write_file(r.dir / "fit.csv", std::string(kFit) + "3,weights,-54,80,64,0.8,0.7,1,0.4,5\n");
       },
       "fit.csv ends with pass 3, "},
      {"roll calls in one dimension",
       [](const RunDir& r) {
         // The second dimension has to be NA in all three rows for the file to count as
         // one-dimensional, so each row gets its own replacement. legislators.csv still has two
         // dimensions.
         r.replace("rollcalls.csv", "0.3,0.1,-0.2,0.05", "0.3,0.1,NA,NA");
         r.replace("rollcalls.csv", "0,0,0,0,39", "0,0,NA,NA,39");
         r.replace("rollcalls.csv", "0.2,0,0.1,0,20", "0.2,0,NA,NA,20");
       },
       "rollcalls.csv has 1 dimension(s), "},
      {"a congress without members",
       [](const RunDir& r) { r.replace("rollcalls.csv", "2,102,1,1", "2,103,1,1"); },
       "rollcalls.csv, line 4: congress 103 has no rows in "},
      {"run.json of another run",
       [](const RunDir& r) {
         write_file(r.dir / "run.json", R"({"control": {"dimensions": 1}, "status": "finished"})");
       },
       "run.json says 1 dimension(s)"},
      {"a congress out of range",
       [](const RunDir& r) { r.replace("legislators.csv", "2,102,7", "2,1e300,7"); },
       "legislators.csv, line 5, column 2 (congress): out of range: \"1e300\""},
      {"a pass that is not whole",
       [](const RunDir& r) { r.replace("legislators.csv", "2,102,7", "2.5,102,7"); },
       "legislators.csv, line 5, column 1 (pass): not a whole number: \"2.5\""},
      {"run.json malformed", [](const RunDir& r) { write_file(r.dir / "run.json", "{\"status\": "); },
       "run.json: not a JSON object"},
      {"run.json of more passes",
       [](const RunDir& r) { write_file(r.dir / "run.json", R"({"passes_run": 4, "status": "finished"})"); },
       "run.json says 4 pass(es) run (the last pass 4), "},
      {"run.json from a later first pass",
       [](const RunDir& r) {
         // The last pass is the first pass plus the passes run less one: 2 + 2 - 1 = 3, while the
         // files end with pass 2. The passes_run of 2 would agree with them if first_pass were
         // left out of the sum.
         write_file(r.dir / "run.json", R"({"passes_run": 2, "control": {"first_pass": 2}, "status": "x"})");
       },
       "run.json says 2 pass(es) run (the last pass 3)"},
      {"run.json passes not a number",
       [](const RunDir& r) { write_file(r.dir / "run.json", R"({"passes_run": "2"})"); },
       "run.json: \"passes_run\" is not a whole number (\"2\")"},
      {"no positions",
       [](const RunDir& r) {
         // The file is rebuilt from its parsed rows with both coordinates set to NA, since the
         // values differ from row to row and no single text replacement would reach them.
         const CsvTable t = read_csv(r.dir / "legislators.csv");
         std::string s = read_file(r.dir / "legislators.csv");
         s = s.substr(0, s.find('\n') + 1);
         const std::size_t d1 = t.column("dim1");
         // csv_text puts the quotes back where a field needs them. Without it the comma in "CUT,
         // NAM" would split the name and shift the columns after it.
         for (const auto& row : t.rows)
           for (std::size_t c = 0; c < row.size(); ++c)
             s += (c == d1 || c == d1 + 1 ? std::string("NA") : csv_text(row[c])) +
                  (c + 1 == row.size() ? "\n" : ",");
         write_file(r.dir / "legislators.csv", s);
       },
       "legislators.csv: no row has a position (dim1 is NA in all "},
      {"bootstrap of other members",
       [&](const RunDir& r) {
         write_file(r.dir / "bootstrap.csv",
                    std::string(boot_header) + "101,7,A,100,0,0,0,0,0,0,0,0,9\n" +
                        "101,8,A,200,0,0,0,0,0,0,0,0,9\n101,9,A,200,0,0,0,0,0,0,0,0,9\n" +
                        "103,7,A,100,0,0,0,0,0,0,0,0,9\n");
       },
       "bootstrap.csv, line 5: congress 103, id 7 has no row in "},
      {"bootstrap short of a row",
       [&](const RunDir& r) {
         // The one row matches a legislator, but the other three have none, so the count itself
         // must be checked as well as the keys.
         write_file(r.dir / "bootstrap.csv", std::string(boot_header) + "101,7,A,100,0,0,0,0,0,0,0,0,9\n");
       },
       "bootstrap.csv has 1 legislator rows, "},
  };
  // Every case spoils its own new directory, so the message can come from that one change. Exit
  // status 2 is expected throughout.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDir r;
    c.spoil(r);
    EXPECT_TRUE(stops_with([&] { read_run_files(r.dir.path()); }, 2, c.message));
  }
}

TEST(MemberRows, NamesStatesAndIntervalsFromTheFilesThatHaveThem) {
  RunDir r;
  // Without the member table or a bootstrap: the CSV's names, the state
  // names, the position -+ 1.96 standard errors.
  {
    const auto rows = member_rows(read_run_files(r.dir.path()));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "CUT, NAM");
    EXPECT_EQ(rows[0].state, "ARDEN");
    EXPECT_EQ(rows[0].party_label, "Democrat");
    EXPECT_EQ(rows[1].party_label, "Republican");
    // The interval from standard errors: -0.5 - 1.96 * 0.05 = -0.598 below in the first dimension,
    // and 0.1 + 1.96 * 0.1 = 0.296 above in the second.
    EXPECT_DOUBLE_EQ(rows[0].lo[0], -0.5 - 1.96 * 0.05);
    EXPECT_DOUBLE_EQ(rows[0].hi[1], 0.1 + 1.96 * 0.1);
    EXPECT_TRUE(std::isnan(rows[1].lo[0]) && std::isnan(rows[1].hi[1]));  // se NA
    EXPECT_TRUE(std::isnan(rows[2].gmp));
  }
  // The columns that name the party and the state, where legislators.csv
  // has them (found by name, wherever they stand).
  {
    RunDir c;
    write_file(
        c.dir / "legislators.csv",
        "pass,congress,id,name,party,party_name,state,state_name,state_abbrev,district,time,dim1,dim2,se1,"
        "se2,loglik,votes,errors,gmp\n"
        "2,101,7,A,100,Dem,1,ARDEN,AR,1,-1,-0.5,0.1,0.05,0.1,-10,40,5,0.7\n"
        "2,102,7,A,100,NA,1,ARDEN,NA,1,1,-0.4,0.2,0.05,0.1,-10,41,4,0.72\n");
    const auto rows = member_rows(read_run_files(c.dir.path()));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].party_label, "Dem");
    EXPECT_EQ(rows[0].state, "AR");
    EXPECT_EQ(rows[1].party_label, "Democrat");  // NA: the party table's name
    EXPECT_EQ(rows[1].state, "ARDEN");
    EXPECT_EQ(rows[1].dim[1], 0.2);
  }
  // The member table's full names and abbreviations; bootstrap intervals.
  write_file(r.dir / "members.csv",
             "congress,id,name,state_abbrev,party,party_name\n"
             "101,7,\"Cut, Name Longer Than Eleven\",AR,100,Democrat\n"
             "102,7,\"Cut, Name Longer Than Eleven\",AR,100,Democrat\n"
             "101,8,Other Member,NA,200,Republican\n");
  // All four legislator rows need a row here, so id 9 is listed although its interval is NA. The
  // name x must not turn up in the result: names come from the member table or legislators.csv.
  write_file(r.dir / "bootstrap.csv",
             "congress,id,name,party,dim1,dim1_sd,dim1_lo,dim1_hi,dim2,dim2_sd,dim2_lo,dim2_hi,replicates\n"
             "101,7,x,100,-0.5,0.1,-0.7,-0.3,0.1,0.1,-0.1,0.3,50\n"
             "101,8,x,200,0.6,0.1,0.4,0.8,-0.2,0.1,-0.4,0,50\n"
             "101,9,x,200,0.2,NA,NA,NA,-0.4,NA,NA,NA,50\n"
             "102,7,x,100,-0.4,0.1,-0.6,-0.2,0.2,0.1,0,0.4,50\n");
  const auto rows = member_rows(read_run_files(r.dir.path()));
  EXPECT_EQ(rows[0].name, "Cut, Name Longer Than Eleven");
  EXPECT_EQ(rows[0].state, "AR");
  EXPECT_EQ(rows[1].name, "Other Member");
  EXPECT_EQ(rows[1].state, "BELMAR");  // NA in the member table
  EXPECT_EQ(rows[2].name, "THIRD");    // not in it
  // The bootstrap's bound, -0.7, replaces the -0.598 that the standard error gave above.
  EXPECT_EQ(rows[0].lo[0], -0.7);
  EXPECT_EQ(rows[0].hi[1], 0.3);
  EXPECT_EQ(rows[1].lo[0], 0.4);  // its se are NA; the bootstrap has the interval
  // Id 9 has standard errors of 0.1 in legislators.csv, yet gets no interval: once there is a
  // bootstrap, its NA stands and is not filled from the standard errors, which would mix two kinds
  // of interval in one chart.
  EXPECT_TRUE(std::isnan(rows[2].lo[0]));
}

// Sets just the congress, the party and the position, which is what the trend and distance tests
// vary; the rest keeps its default.
MemberRow member(int congress, int party, double x, double y) {
  MemberRow m;
  m.congress = congress;
  m.party = party;
  m.dim = {x, y};
  return m;
}

TEST(PartyTrends, MediansOfPartiesLargeEnoughAndTheDistanceOfTheTwoLargest) {
  std::vector<MemberRow> rows;
  // Congress 1: party 100 with six members (median of an even count), 200
  // with five, 328 with four (too few for a median).
  for (double x : {-0.9, -0.1, -0.5, -0.3, -0.7, -0.2}) rows.push_back(member(1, 100, x, x / 2));
  for (double x : {0.5, 0.1, 0.3, 0.9, 0.7}) rows.push_back(member(1, 200, x, 0));
  for (double x : {0.0, 0.0, 0.0, 0.0}) rows.push_back(member(1, 328, x, 0));
  // Congress 2: 328 and 200 with five members each (tie: the smaller code
  // first), 100 with none.
  for (double x : {0.1, 0.2, 0.3, 0.4, 0.5}) rows.push_back(member(2, 328, x, 1));
  for (double x : {-0.1, -0.2, -0.3, -0.4, -0.5}) rows.push_back(member(2, 200, x, 2));
  const auto trends = party_trends(rows, 2);
  // Two parties in each congress. Party 328 is left out of congress 1 with four members but
  // counted in congress 2 with five, so the limit lies between the two.
  ASSERT_EQ(trends.size(), 4u);
  EXPECT_EQ(trends[0].party, 100);
  EXPECT_EQ(trends[0].members, 6);
  // Sorted, the middle two of the six are -0.5 and -0.3, whose mean is -0.4. The second coordinate
  // is half of the first for each member, hence -0.2.
  EXPECT_DOUBLE_EQ(trends[0].median[0], -0.4);
  EXPECT_DOUBLE_EQ(trends[0].median[1], -0.2);
  EXPECT_EQ(trends[1].party, 200);
  EXPECT_DOUBLE_EQ(trends[1].median[0], 0.5);
  const auto dist = party_distances(rows, 2);
  ASSERT_EQ(dist.size(), 2u);
  EXPECT_EQ(dist[0].first, 100);
  EXPECT_EQ(dist[0].second, 200);
  // The distance is taken between the medians in each dimension apart: 0.5 less -0.4 is 0.9, and 0
  // less -0.2 is 0.2.
  EXPECT_DOUBLE_EQ(dist[0].distance[0], 0.9);
  EXPECT_DOUBLE_EQ(dist[0].distance[1], 0.2);
  EXPECT_EQ(dist[1].first, 200);
  EXPECT_EQ(dist[1].second, 328);
  // The medians are -0.3 for party 200 and 0.3 for 328, so 0.6 apart; in the second dimension they
  // are 2 and 1. The distance is 1, not -1: it has no sign.
  EXPECT_DOUBLE_EQ(dist[1].distance[0], 0.6);
  EXPECT_DOUBLE_EQ(dist[1].distance[1], 1.0);
  // One dimension: no second coordinate.
  EXPECT_TRUE(std::isnan(party_distances(rows, 1)[0].distance[1]));
}

// With bootstrap_parties.csv the trends and the distances carry its
// intervals, and the charts say what the bands are; a file whose medians are
// not the results' stops.
TEST(PageData, PartyTrendsCarryTheBootstrapsIntervals) {
  RunDir r;
  std::string leg =
      "pass,congress,id,name,party,state,state_name,district,time,dim1,dim2,se1,se2,loglik,votes,errors,"
      "gmp\n";
  // Five members per party, enough for a median. Party 100 runs from -0.7 to -0.3 with median
  // -0.5, party 200 from 0.3 to 0.7 with median 0.5, so the distance is 1. These must equal the
  // estimates written to bootstrap_parties.csv below. The ids 1 to 5 and 11 to 15 do not collide.
  for (int k = 0; k < 5; ++k) {
    const double x = 0.1 * k;
    leg += "2,101," + std::to_string(k + 1) + ",D,100,1,X,1,0," + std::to_string(-0.7 + x) +
           ",0,0.1,0.1,-1,9,1,0.7\n";
    leg += "2,101," + std::to_string(k + 11) + ",R,200,1,X,1,0," + std::to_string(0.3 + x) +
           ",0,0.1,0.1,-1,9,1,0.7\n";
  }
  write_file(r.dir / "legislators.csv", leg);
  write_file(
      r.dir / "rollcalls.csv",
      "pass,congress,rollcall,position,spread1,midpoint1,spread2,midpoint2,yeas,nays,not_voting,estimated,"
      "votes,correct_start,correct,gmp\n2,101,1,1,0.3,0.1,-0.2,0.05,30,10,2,1,40,35,36,0.8\n");
  const std::string head = "congress,chamber,party,statistic,estimate,sd,lo,hi,replicates\n";
  // Only one median and one distance have an interval, to show that the others go without one
  // instead of stopping the report or getting a made-up band.
  write_file(r.dir / "bootstrap_parties.csv", head +
                                                  "101,NA,100,median_dim1,-0.5,0.01,-0.55,-0.45,30\n"
                                                  "101,NA,100/200,distance_dim1,1,0.02,0.95,1.1,30\n");
  const nlohmann::json d = page_data(read_run_files(r.dir.path()));
  // The name of the interval comes from the shared default, so this text follows if the default
  // changes.
  const std::string bands =
      "bootstrap " + std::string(interval_kind_name(kDefaultInterval)) + " interval (30 replicates)";
  EXPECT_EQ(d["party_bands"], bands);
  ASSERT_EQ(d["trends"].size(), 2u);
  EXPECT_EQ(d["trends"][0]["lo1"], -0.55);
  EXPECT_EQ(d["trends"][0]["hi1"], -0.45);
  EXPECT_FALSE(d["trends"][1].contains("lo1")) << "the file has no interval of party 200's median";
  EXPECT_EQ(d["distances"][0]["lo"], 0.95);
  EXPECT_EQ(d["distances"][0]["hi"], 1.1);
  EXPECT_FALSE(d["distances"][1].contains("lo")) << "nor of the second dimension";
  const nlohmann::json charts = chart_definitions(d);
  EXPECT_EQ(charts["distance"]["title"]["subtitle"], "bands: " + bands);
  // Vega-Lite draws layers in order, so the band as first layer lies beneath what is drawn after
  // it.
  EXPECT_EQ(charts["distance"]["layer"][0]["mark"]["type"], "area");
  // The estimate is now -0.4 while the results give -0.5: the file belongs to other results, and
  // its intervals would be drawn around the wrong medians.
  write_file(r.dir / "bootstrap_parties.csv", head + "101,NA,100,median_dim1,-0.4,0.01,-0.55,-0.45,30\n");
  EXPECT_TRUE(
      stops_with([&] { page_data(read_run_files(r.dir.path())); }, 2,
                 "bootstrap_parties.csv, line 2: median_dim1 of party 100 in congress 101 is -0.400000"));
}

// The run table in words (run.json's keys and those of its control object),
// its numbers rounded as the summary rounds them; fit.csv's table rounded the
// same, its values kept for the download.
TEST(PageData, TheRunTableInWordsAndRounded) {
  RunDir r;
  // One value of each sort to be put in words: text, a count, a small number, false, null, and a
  // nested control object whose keys become rows of their own. The key odd_key has no wording and
  // falls back to its name with the underscore as a blank.
  write_file(r.dir / "run.json",
             R"({"program": "kestal", "passes_run": 2, "verdict_tolerance": 0.005, "converged": false,
                 "converge_tolerance": null, "control": {"first_pass": 1, "degree": 1, "odd_key": 2}})");
  write_file(
      r.dir / "fit.csv",
      "pass,phase,loglik,votes,correct,proportion_correct,gmp,weight1,weight2,beta,loglik_change,"
      "r_previous\n"
      "2,legislators,-55.123456789,80,64,0.8,0.70000001,1,0.45,5.1,0.00088040201615153,0.99912345678\n");
  const nlohmann::json d = page_data(read_run_files(r.dir.path()));
  std::map<std::string, std::string> shown;
  for (const auto& row : d["settings"]) shown[row[0].get<std::string>()] = row[1].get<std::string>();
  const std::map<std::string, std::string> want = {
      {"program", "kestal"},
      {"passes run", "2"},
      {"tolerance of the verdict", "0.005"},
      {"converged", "no"},
      {"tolerance of --converge", "-"},
      {"first pass", "1"},
      {"degree of the time paths", "1"},
      {"odd key", "2"},
      {"log-likelihood, last pass", "-55.123"},
      {"relative change of the log-likelihood, last pass", "8.80e-04"},
      {"correlation with the pass before, last pass", "0.999123"}};
  // A row that is missing reads as an empty string here, so it fails with its name and not with an
  // exception.
  for (const auto& [k, v] : want) EXPECT_EQ(shown[k], v) << k;
  // Covers the rows not listed above as well: no key of the files may show through in its raw
  // form.
  for (const auto& [k, v] : shown) EXPECT_EQ(k.find_first_of("_:"), std::string::npos) << k;
  const nlohmann::json& fit = d["fit_table"];
  // The rounding depends on the column: three decimals for the log-likelihood, four for
  // proportions and weights, six for the correlation, and two with an exponent for the small
  // change. Counts stay whole.
  EXPECT_EQ(fit["rows"][0], nlohmann::json({"2", "legislators", "-55.123", "80", "64", "0.8000", "0.7000",
                                            "1.0000", "0.4500", "5.1000", "8.80e-04", "0.999123"}));
  // The value for the download is the text of the file with all its digits, where the shown cell
  // has -55.123.
  EXPECT_EQ(fit["values"][0][2], "-55.123456789");
}

// The roll calls of a congress: no spread or midpoint for one not estimated
// (its zeros are no estimate), and the import's descriptions where
// rollcalls.csv has them (NA as null).
TEST(RollcallBlocks, NoEstimateForLopsidedRollCallsAndTheDescriptions) {
  RunDir r;
  auto b = rollcall_blocks(read_run_files(r.dir.path()));
  ASSERT_EQ(b.size(), 2u);
  // Each column is an array in the order of the roll calls, so the null must keep its place:
  // leaving it out would shift later values to the wrong roll call.
  EXPECT_EQ(b[101]["spread1"], nlohmann::json({0.3, nullptr}));
  EXPECT_EQ(b[101]["midpoint2"], nlohmann::json({0.05, nullptr}));
  // A null here would mean that the value 0 was tested and not the estimated column. The array is
  // spelled out because braces around a single element can be read as the element itself.
  EXPECT_EQ(b[102]["midpoint1"], nlohmann::json::array({0.0}));  // estimated at 0: an estimate
  EXPECT_FALSE(b[101].contains("vote_desc"));
  std::string rc = kRollcalls;
  // Each replacement finds the end of one row by its last figures, then adds the four new columns.
  // The first description has a comma and doubled quotes, so it also tests the reading of quoted
  // fields.
  rc.replace(rc.find("gmp\n"), 4, "gmp,date,bill_number,vote_question,vote_desc\n");
  rc.replace(rc.find("36,0.8\n"), 7, "36,0.8,1989-01-03,H.R. 1,On Passage,\"Müller, \"\"the act\"\"\"\n");
  rc.replace(rc.find("0,0,NA\n"), 7, "0,0,NA,NA,NA,NA,NA\n");
  rc.replace(rc.find("32,0.7\n"), 7, "32,0.7,1991-01-03,S. 2,NA,<b>x</b>\n");
  write_file(r.dir / "rollcalls.csv", rc);
  b = rollcall_blocks(read_run_files(r.dir.path()));
  EXPECT_EQ(b[101]["date"], nlohmann::json({"1989-01-03", nullptr}));
  EXPECT_EQ(b[101]["vote_desc"], nlohmann::json({"Müller, \"the act\"", nullptr}));
  EXPECT_EQ(b[102]["vote_question"], nlohmann::json::array({nullptr}));
  // The markup is still as written in the data. Escaping comes when the page is put together, so
  // doing it here too would show the reader the entities.
  EXPECT_EQ(b[102]["vote_desc"], nlohmann::json::array({"<b>x</b>"}));
}

TEST(PassFits, AprFromItsColumnOrFromTheTallies) {
  RunDir r;
  // Minority votes of the estimated roll calls: 10 + 20 = 30; errors after
  // pass 1: 80 - 60 = 20, after pass 2: 16.
  auto fits = pass_fits(read_run_files(r.dir.path()));
  ASSERT_EQ(fits.size(), 2u);
  EXPECT_EQ(fits[0].pass, 1);
  // The share of the minority votes that the model wins back: 10 of 30 after pass 1 and 14 of 30
  // after pass 2. The unestimated roll call would make it 31 if counted.
  EXPECT_DOUBLE_EQ(fits[0].apre, (30.0 - 20) / 30);
  EXPECT_DOUBLE_EQ(fits[1].apre, (30.0 - 16) / 30);
  EXPECT_EQ(fits[1].proportion, 0.8);
  write_file(r.dir / "fit.csv",
             "pass,phase,loglik,votes,correct,proportion_correct,gmp,weight1,weight2,beta,apre\n"
             "2,legislators,-55,80,64,0.8,0.7,1,0.45,5.1,0.25\n");
  fits = pass_fits(read_run_files(r.dir.path()));
  ASSERT_EQ(fits.size(), 1u);
  // The tallies are the same and would give 14/30, about 0.467, so 0.25 can only have come from
  // the column.
  EXPECT_EQ(fits[0].apre, 0.25);
}

TEST(Warnings, SayWhatARunLacks) {
  RunDir r;
  // The run stopped and did not converge. The other warnings expected below come from the
  // unchanged files: roll call 2 of congress 101, id 9 with no votes and id 8 with NA standard
  // errors.
  write_file(r.dir / "run.json",
             R"({"status": "stopped", "exit_status": 1, "converged": false, "converge_tolerance": 0.001,
                 "control": {"dimensions": 2}})");
  const RunFiles f = read_run_files(r.dir.path());
  const auto w = run_warnings(f, member_rows(f));
  // Looks for a part of any warning, so their order and the rest of their wording are free to
  // change.
  const auto has = [&](const std::string& s) {
    for (const auto& x : w)
      if (x.find(s) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("the run did not finish: its status is \"stopped\""));
  EXPECT_TRUE(has("exit status 1"));
  EXPECT_TRUE(has("did not converge: its last pass does not meet the rule at tolerance 0.001"));
  EXPECT_TRUE(has("1 of 3 roll calls were not estimated"));
  EXPECT_TRUE(has("1 legislator rows have no votes"));
  EXPECT_TRUE(has("1 legislator rows have no interval"));
}

// A member's name tries to close its element and open another. The library can be a single line,
// as the page is searched as text and not run.
TEST(Page, NoDataBreaksOutOfItsScriptElement) {
  RunDir r;
  r.replace("legislators.csv", "OTHER", "</script><script>alert(1)</script><!--");
  Assets a;
  a.libraries = true;
  a.vega = "var vega = {};";
  a.licences = "BSD <licence> & more";
  const std::string page = render_page(read_run_files(r.dir.path()), a, "abc");
  // Every element opened is closed once: the data did not end one early.
  const auto count = [&](const std::string& s) {
    std::size_t n = 0;
    for (std::size_t at = page.find(s); at != std::string::npos; at = page.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<script"), count("</script>"));
  // Eight elements in all. If the name were written as it is, it would add two closing tags but
  // one opening tag, and the counts would differ.
  EXPECT_EQ(count("<script"), 2 + 2 + 4u);  // data, specs, two congresses of roll calls, four scripts
  // Inside a script element an HTML comment opener followed by a script tag changes how the parser
  // looks for the end, so it must not get through even where the tags balance.
  EXPECT_EQ(count("<!--"), 0u);
  EXPECT_NE(page.find("BSD &lt;licence&gt; &amp; more"), std::string::npos);
  EXPECT_NE(page.find("script-src 'nonce-abc';"), std::string::npos);
  EXPECT_EQ(page.find("unsafe-eval"), std::string::npos);
  // Four of the eight elements carry the nonce, the ones to be run. The data blocks are read and
  // not executed, so they need none.
  EXPECT_EQ(count("<script nonce=\"abc\">"), 4u);
}

TEST(ReportCommand, WithoutTheLibrariesSaysHowToGetThem) {
  RunDir r;
  ReportOptions opt;
  opt.dir = r.dir.path();
  // Empty assets stand for a build without the libraries. The command must stop before it writes,
  // as the check after this one shows.
  EXPECT_TRUE(stops_with([&] { report_command(opt, Assets{}); }, 2,
                         "built without the chart libraries of the report (Vega, Vega-Lite, vega-embed): run "
                         "scripts/setup.sh, which installs them with npm ci in web/, then build again"));
  EXPECT_FALSE(std::filesystem::exists(r.dir / "report.html"));
}

// The exit status of a shell command, or -1 if it did not exit normally, so a crash is not taken
// for the expected status 2.
int sh(const std::string& cmd) {
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(ReportCommand, WritesThePageOrLeavesTheOldOneAsItWas) {
  TempDir dir;
  for (const char* f :
       {"KESTALSTART.DAT", "CONGRESS.DAT", "RCSTART.DAT", "RCVOTES.DAT", "LEGSTART.DAT", "LEGVOTES.DAT"})
    std::filesystem::copy_file(std::filesystem::path(KESTAL_SOURCE_DIR) / "examples" / f, dir / f);
  // The report needs the result files of a real estimation, so this has to succeed before anything
  // else in the test means something.
  ASSERT_EQ(kestal::testing::run_in(dir.path(), KESTAL_BIN, "--quiet").status, 0);
  const std::string d = dir.path().string();
  const std::string kestal = std::string("'") + KESTAL_BIN + "'";
  // A trial run that decides whether to skip. It writes to x.html and so leaves report.html to the
  // real run below. Both the status and the message must match; any other failure goes on and
  // fails there.
  if (sh(kestal + " report '" + d + "' --out '" + d + "/x.html' > '" + d + "/out.txt' 2>&1") == 2 &&
      read_file(dir / "out.txt").find("without the chart libraries") != std::string::npos)
    GTEST_SKIP() << "kestal was built without the chart libraries (scripts/setup.sh installs them)";
  // No directory is given, so the current one is used and the printed path starts with "./". The
  // output is compared whole, with standard error in it, so a stray warning fails too.
  ASSERT_EQ(sh("cd '" + d + "' && " + kestal + " report > out.txt 2>&1"), 0) << read_file(dir / "out.txt");
  EXPECT_EQ(read_file(dir / "out.txt"), "./report.html\n");
  const std::string page = read_file(dir / "report.html");
  EXPECT_NE(page.find("id=\"kestal-rollcalls-108\""), std::string::npos);
  // A source map reference left in a library would have the browser's developer tools look for a
  // file that is not there.
  EXPECT_EQ(page.find("sourceMappingURL"), std::string::npos);

  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::string args;
    const char* message;
  };
  const std::string fit = read_file(dir / "fit.csv");
  // Its last row again, as pass 9.
  const std::string last_row = fit.substr(fit.rfind('\n', fit.size() - 2) + 1);
  // A 9 followed by the last row from its first comma on: the pass is replaced however many digits
  // it had, and the other columns stay valid.
  std::string pass9(1, '9');
  pass9.append(last_row, last_row.find(','));
  // Unlike the cases of the reading test, these share one directory, since the old page has to be
  // there for each. The first fails on the input, the last on the output after good input.
  const Case cases[] = {
      {"fit.csv of another run", [&] { write_file(dir / "fit.csv", fit + pass9); }, "",
       "fit.csv ends with pass 9, "},
      {"a directory without results", [&] { std::filesystem::create_directory(dir / "empty"); }, "empty",
       "holds no results (no legislators.csv)"},
      {"an output directory that does not exist", [] {}, ". --out nowhere/r.html",
       "cannot create nowhere/r.html: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    const std::string args = c.args.empty() ? "." : c.args;
    EXPECT_EQ(sh("cd '" + d + "' && " + kestal + " report " + args + " > out.txt 2>&1"), 2);
    // Searching backwards from position 0 can match only at the start, so the message must be the
    // first thing printed, with the program's name before it.
    EXPECT_EQ(read_file(dir / "out.txt").rfind("kestal: ", 0), 0u);
    EXPECT_NE(read_file(dir / "out.txt").find(c.message), std::string::npos) << read_file(dir / "out.txt");
    EXPECT_EQ(read_file(dir / "report.html"), page);  // the old page as it was
    // A failed run must clean up after itself: no temporary file may be left beside the old page.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    // Puts the good table back. Otherwise the last case would stop at pass 9 and never reach the
    // output directory it is meant to test.
    write_file(dir / "fit.csv", fit);
  }
}

}  // namespace
}  // namespace kestal::webreport
