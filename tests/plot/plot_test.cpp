// The figures: the points they plot equal the CSV rows (with the names of
// the member table and the intervals of the bootstrap when they exist), the
// members chosen by name or by default, the labels laid out inside their
// frames without overlaps, and the plot command on a real run (every file
// in every format renders, bad input and bad options stop with status 2
// before any figure is written, a failed write keeps the earlier figures).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "codec/control_file.hpp"
#include "csv/csv_reader.hpp"
#include "parties/parties.hpp"
#include "plot/draw_util.hpp"
#include "plot/plot.hpp"
#include "results/rules.hpp"
#include "support/fixture.hpp"
#include "support/stops.hpp"
#include "support/text_match.hpp"
#include "support/two_chambers.hpp"
#include "tidy/interval_kind.hpp"

namespace kestal {
namespace {

using testing::read_file;
using testing::TempDir;

CsvTable table(const TempDir& dir, const std::string& name, const std::string& text) {
  testing::write_file(dir / name, text);
  return read_csv(dir / name);
}

// Columns are looked up by name, not by place: dim1 is the tenth here but the twelfth in the file
// of a real run, as a message expected further down shows. The rows that the tests build must
// still follow this order, 17 fields to a row.
const char* kHeader =
    "pass,congress,id,name,party,state,state_name,district,time,dim1,dim2,se1,se2,loglik,votes,errors,gmp\n";

// The rows hold the awkward cases on purpose. Member 7 serves in all three congresses but lacks
// standard errors in 102, member 3 has a single row, and member 5's row for 103 stands before the
// one for 102, so that sorting can be seen.
const char* kLegislators =
    "1,101,7,\"LONG, A.\",100,1,X,1,-1,-0.5,0.1,0.05,0.07,-10,40,5,0.7\n"
    "1,102,7,\"LONG, A.\",100,1,X,1,0,-0.4,0.2,NA,NA,-10,40,5,0.7\n"
    "1,103,7,\"LONG, A.\",100,1,X,1,1,-0.3,0.3,0.1,0.1,-10,40,5,0.7\n"
    "1,101,3,SHORT,200,2,Y,1,0,0.6,-0.2,0.2,0.2,-10,40,5,0.7\n"
    "1,103,5,MIDDLE,328,2,Y,2,-1,0.1,0.4,0.3,0.3,-10,40,5,0.7\n"
    "1,102,5,MIDDLE,328,2,Y,2,1,0.2,0.5,0.3,0.3,-10,40,5,0.7\n";

// Builds Results from text alone. Null for members or bootstrap means that the file does not
// exist, which is a different case from a file without rows. The files stay in dir, so a second
// call with the same dir overwrites legislators.csv, and a test may put further files beside it.
Results results(const TempDir& dir, const std::string& rows = kLegislators, const char* members = nullptr,
                const char* bootstrap = nullptr) {
  const CsvTable leg = table(dir, "legislators.csv", kHeader + rows);
  std::optional<CsvTable> m, b;
  if (members != nullptr) m = table(dir, "members.csv", members);
  if (bootstrap != nullptr) b = table(dir, "bootstrap.csv", bootstrap);
  // An empty optional becomes a null pointer, the way a missing table is told to read_results. The
  // tables are locals and end with this call, so the Results returned must not point into them.
  return read_results(leg, m ? &*m : nullptr, b ? &*b : nullptr);
}

TEST(PlotData, PathPointsAreTheCsvRowsWithTheirIntervals) {
  TempDir dir;
  const Results r = results(dir);
  EXPECT_EQ(r.dims, 2);
  EXPECT_EQ(r.congresses, (std::vector<int>{101, 102, 103}));
  // The legend tells what the bands are and how they compare.
  EXPECT_EQ(r.interval_name(),
            "\u00b11.96 outer-product standard errors (3.5-4\u00d7 the bootstrap's spread)");
  // The ids come in an order that is neither that of the rows nor that of the parties, so a series
  // list sorted by the function would fail the next checks.
  const auto chosen = path_series(r, {3, 7}, 1);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].id, 3);  // in the order given
  EXPECT_EQ(chosen[1].name, "LONG, A.");
  EXPECT_EQ(chosen[1].party, 100);
  // The expected values are kLegislators' rows of member 7, once per dimension; NAN stands for the
  // NA in the file. Dimension 2 must take se2 and not se1: the two differ in 101 (0.05 against
  // 0.07).
  const struct {
    int dim;
    int congress;
    double x, se;
  } want[] = {{1, 101, -0.5, 0.05}, {1, 102, -0.4, NAN}, {1, 103, -0.3, 0.1},
              {2, 101, 0.1, 0.07},  {2, 102, 0.2, NAN},  {2, 103, 0.3, 0.1}};
  for (const auto& w : want) {
    SCOPED_TRACE(std::to_string(w.dim) + " " + std::to_string(w.congress));
    const PathSeries s = path_series(r, {7}, w.dim)[0];
    ASSERT_EQ(s.points.size(), 3u);
    // Indexing by congress works because member 7 has a row in 101, 102 and 103 and the points are
    // in congress order: 103 is at index 2. The size check above must stay in front of it.
    const PathPoint& p = s.points[static_cast<std::size_t>(w.congress - 101)];
    EXPECT_EQ(p.congress, w.congress);
    EXPECT_EQ(p.x, w.x);
    // NaN is unequal to itself, so a missing interval has to be tested with isnan. Both ends must
    // be missing together; half an interval could not be drawn as a band.
    if (std::isnan(w.se)) {
      EXPECT_TRUE(std::isnan(p.lo) && std::isnan(p.hi));
    } else {
      // For congress 101 in dimension 1 this is -0.5 - 1.96 * 0.05 = -0.598, and the upper end is
      // -0.402. The ends are computed and so compared with a tolerance of a few units in the last
      // place, while the position itself must be exact.
      EXPECT_DOUBLE_EQ(p.lo, w.x - 1.96 * w.se);
      EXPECT_DOUBLE_EQ(p.hi, w.x + 1.96 * w.se);
    }
  }
  // Rows out of congress order are sorted.
  EXPECT_EQ(path_series(r, {5}, 1)[0].points[0].congress, 102);
  // Asking for a member by an id without rows is an error with status 2, not an empty series.
  EXPECT_TRUE(testing::stops_with([&] { path_series(r, {99}, 1); }, 2, "no rows of member id 99"));
}

// The paths figure names its bands in the legend or, drawing none, says why:
// a bootstrap without the members drawn, a degree of 2 or more (no standard
// errors), or rows without standard errors.
TEST(PlotFigures, ThePathsFigureSaysWhyItDrawsNoBands) {
  const std::string bare =  // kLegislators' rows of members 7 and 3 without standard errors
      "1,101,7,\"LONG, A.\",100,1,X,1,-1,-0.5,0.1,NA,NA,-10,40,5,0.7\n"
      "1,102,7,\"LONG, A.\",100,1,X,1,0,-0.4,0.2,NA,NA,-10,40,5,0.7\n"
      "1,103,7,\"LONG, A.\",100,1,X,1,1,-0.3,0.3,NA,NA,-10,40,5,0.7\n"
      "1,101,3,SHORT,200,2,Y,1,0,0.6,-0.2,NA,NA,-10,40,5,0.7\n";
  // The bootstrap has an interval for member 99 only, who is not among the members drawn (7 and
  // 3). The file exists, then, but is of no use to this figure.
  const char* other_boot =
      "congress,id,name,party,dim1,dim1_sd,dim1_lo,dim1_hi,dim2,dim2_sd,dim2_lo,dim2_hi,replicates\n"
      "101,99,OTHER,100,-0.5,0.1,-0.71,-0.33,0.1,0.1,-0.1,0.35,200\n";
  // The last case has two reasons at once, a degree of 3 and a bootstrap of other members. The
  // expected text speaks of the bootstrap, so that reason must come before the one about the
  // degree.
  const struct {
    const char* what;
    bool bare;
    const char* boot;
    int degree;
    std::string legend;
  } cases[] = {
      {"standard errors", false, nullptr, 1,
       "\u00b11.96 outer-product standard errors (3.5-4\u00d7 the bootstrap's spread)"},
      {"degree 2", true, nullptr, 2,
       "no bands: paths of degree 2 have no standard errors (kestal bootstrap "
       "gives intervals)"},
      {"degree unknown", true, nullptr, -1,
       "no bands: these rows have no standard errors and there is no bootstrap.csv"},
      {"bootstrap of others", true, other_boot, 3,
       "no bands: bootstrap.csv has no intervals for these members"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Results r = results(dir, c.bare ? bare : std::string(kLegislators), nullptr, c.boot);
    // The tables passed to results() carry no degree, so it is set by hand before the figure is
    // made; -1 stands for a degree that is not known.
    r.degree = c.degree;
    const Figure fig = paths_figure(path_series(r, {7, 3}, 1), r, 1);
    // The entry on the bands has a fixed place, the end of the legend. The count that follows
    // makes sure that a reason is given exactly once without bands and not at all with them.
    EXPECT_EQ(fig.legend.back(), c.legend);
    EXPECT_EQ(std::count_if(fig.legend.begin(), fig.legend.end(),
                            [](const std::string& l) { return l.rfind("no bands", 0) == 0; }),
              c.bare ? 1 : 0);
  }
}

TEST(PlotData, BootstrapIntervalsAndMemberNamesReplaceTheDefaults) {
  TempDir dir;
  // The member table has member 7 in 101 only and member 5 with NA for state and party name; the
  // bootstrap has member 7 in 101 and 102 but not in 103. Each gap tests one fallback below.
  const Results r =
      results(dir, kLegislators,
              "congress,id,name,state_abbrev,party,party_name\n"
              "101,7,\"LONG, Anna Beth\",MA,100,Democrat\n"
              "103,5,\"MIDDLE, Carl\",NA,328,NA\n",
              "congress,id,name,party,dim1,dim1_sd,dim1_lo,dim1_hi,dim2,dim2_sd,dim2_lo,dim2_hi,"
              "replicates\n"
              "101,7,LONG,100,-0.5,0.1,-0.71,-0.33,0.1,0.1,-0.1,0.35,200\n"
              "102,7,LONG,100,-0.4,0.1,-0.6,-0.2,0.2,0.1,0.0,0.4,200\n");
  // The flag is set by the presence of the table, and from then on the legend names the bootstrap
  // interval instead of the standard errors.
  EXPECT_TRUE(r.bootstrap);
  EXPECT_EQ(r.interval_name(),
            "bootstrap " + std::string(interval_kind_name(kDefaultInterval)) + " interval (200 replicates)");
  const PathSeries s = path_series(r, {7}, 2)[0];
  // The ends are taken as they stand in the file, not rebuilt from dim2_sd: around the position
  // 0.1 they reach 0.2 down and 0.25 up, which no symmetric interval could give.
  EXPECT_EQ(s.points[0].lo, -0.1);
  EXPECT_EQ(s.points[0].hi, 0.35);
  EXPECT_EQ(s.points[1].lo, 0.0);           // the bootstrap has an interval where the standard error is NA
  EXPECT_TRUE(std::isnan(s.points[2].lo));  // and none for a row it lacks
  // Names from the member table where it has them, else legislators.csv.
  const auto name_of = [&](int congress, int id) {
    // The same member may have another name in another congress, so the lookup needs both keys. A
    // row that is not found gives "?", which shows up in the failure message instead of passing
    // for an empty name.
    for (const MemberRow& m : r.rows)
      if (m.congress == congress && m.id == id) return m.name + "|" + m.state;
    return std::string("?");
  };
  EXPECT_EQ(name_of(101, 7), "LONG, Anna Beth|MA");
  // Names are matched by congress and id together. The table's entry for member 7 in 101 does not
  // carry over to 102, which falls back to the name in legislators.csv and an empty state.
  EXPECT_EQ(name_of(102, 7), "LONG, A.|");
  // NA in the member table's state column becomes an empty string, not the text "NA".
  EXPECT_EQ(name_of(103, 5), "MIDDLE, Carl|");
  // Party names: the member table's, else the party table's.
  EXPECT_EQ(r.party_text(100), "Democrat");
  // The member table has NA as the name of party 328, so the name comes from the program's own
  // list; 9999 is in neither and gets a label made from its number.
  EXPECT_EQ(r.party_text(328), "Independent");
  EXPECT_EQ(r.party_text(9999), "party 9999");
}

TEST(PlotData, DefaultMembersAreTakenInTurnFromTheTwoLargestParties) {
  TempDir dir;
  // Democrats 1-5 serving 5, 4, 3, 2, 1 congresses, Republicans 11-14
  // serving 2, 1, 1, 1, and an independent serving 4 (longer than every
  // Republican, but of the third party: not among the defaults).
  std::string rows;
  // Adds one row per congress from 101 to 100 + n, so n is the length of service that the choice
  // of default members goes by.
  const auto add = [&](int id, int party, int n) {
    for (int c = 101; c < 101 + n; ++c)
      rows += "1," + std::to_string(c) + "," + std::to_string(id) + ",M" + std::to_string(id) + "," +
              std::to_string(party) + ",1,X,1,0,0.1,0.1,0.1,0.1,-1,10,1,0.7\n";
  };
  // Member k serves 6 - k congresses: member 1 five of them, member 5 just one.
  for (int k = 1; k <= 5; ++k) add(k, 100, 6 - k);
  add(11, 200, 2);
  // Three members with equal service are added out of id order. The expected 12 before 13 before
  // 14 can then only come from breaking the tie by the smaller id.
  for (int id : {14, 12, 13}) add(id, 200, 1);
  add(20, 328, 4);
  const Results r = results(dir, rows);
  // With a limit of 4 the turns give 1, 11, 2, 12, but the series come back grouped by party: 1,
  // 2, 11, 12. A limit of 20 is more than the two parties have, so all nine of their members are
  // taken and member 20 of the third party still stays out.
  const struct {
    std::size_t nmax;
    std::vector<int> ids;
  } cases[] = {
      {2, {1, 11}}, {4, {1, 2, 11, 12}}, {6, {1, 2, 3, 11, 12, 13}}, {20, {1, 2, 3, 4, 5, 11, 12, 13, 14}}};
  for (const auto& c : cases) {
    std::vector<int> got;
    // An empty list of ids asks for the default members; the last argument limits how many.
    for (const PathSeries& s : path_series(r, {}, 1, c.nmax)) got.push_back(s.id);
    EXPECT_EQ(got, c.ids) << c.nmax;
  }
}

TEST(PlotData, MembersAreFoundByWholeOrFamilyName) {
  TempDir dir;
  const Results r = results(dir,
                            "1,101,1,\"KENNEDY, Edward\",100,1,X,0,0,-0.5,NA,0.1,NA,-1,10,1,0.7\n"
                            "1,102,1,\"KENNEDY, Edward\",100,1,X,0,0,-0.5,NA,0.1,NA,-1,10,1,0.7\n"
                            "1,102,2,\"KENNEDY, Patrick\",100,2,Y,1,0,-0.4,NA,0.1,NA,-1,10,1,0.7\n"
                            "1,101,3,HATCH,200,3,Z,0,0,0.6,NA,0.1,NA,-1,10,1,0.7\n"
                            "1,101,4,SMITH,200,3,Z,0,0,0.6,NA,0.1,NA,-1,10,1,0.7\n"
                            "1,101,5,\"SMITH, Robert\",200,4,W,0,0,0.6,NA,0.1,NA,-1,10,1,0.7\n"
                            "1,101,6,HATCHER,200,4,W,0,0,0.6,NA,0.1,NA,-1,10,1,0.7\n");
  // dim2 is NA in all the rows, and that makes the results one-dimensional although the column is
  // there.
  EXPECT_EQ(r.dims, 1);
  // Congress 0 means all congresses. The congress narrows the search before names are compared:
  // KENNEDY is ambiguous overall but is member 1 alone in 101, and id 2 exists but not in 101.
  // Letter case does not matter, and a number is read as an id.
  const struct {
    std::vector<std::string> names;
    int congress;
    std::vector<int> ids;  // empty: stops
    const char* message;
  } cases[] = {
      {{"hatch"}, 0, {3}, ""},  // not HATCHER
      {{"Kennedy, Patrick", "HATCH"}, 0, {2, 3}, ""},
      {{"KENNEDY"}, 101, {1}, ""},           // one of them in congress 101
      {{"SMITH"}, 0, {4}, ""},               // the whole name wins
      {{"6", "HATCH", "3"}, 0, {6, 3}, ""},  // ids; each member once
      {{"KENNEDY"}, 0, {}, "--name KENNEDY: 2 members have that name"},
      {{"HAT"}, 0, {}, "--name HAT: no member has that name"},
      {{"2"}, 101, {}, "--name 2: no member id 2 in congress 101"},
      {{" "}, 0, {}, "--name: an empty name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names[0]);
    // An empty list of ids marks a case that must stop; no search here succeeds with nobody found.
    if (c.ids.empty()) {
      EXPECT_TRUE(testing::stops_with([&] { ids_of_names(r, c.names, c.congress, "--name"); }, 2, c.message));
    } else {
      EXPECT_EQ(ids_of_names(r, c.names, c.congress, "--name"), c.ids);
    }
  }
  // The message lists the members, so that one can be chosen.
  try {
    // Called again outside the table to see the whole message, since the table checks only its
    // beginning. The congresses listed come from the rows: 101-102 for member 1, a single 102 for
    // member 2.
    ids_of_names(r, {"KENNEDY"}, 0, "--name");
  } catch (const Stop& s) {
    EXPECT_NE(s.message.find("KENNEDY, Edward, id 1, Democrat, congress 101-102"), std::string::npos)
        << s.message;
    EXPECT_NE(s.message.find("KENNEDY, Patrick, id 2, Democrat, congress 102"), std::string::npos)
        << s.message;
  }
  // The time paths of a one-dimensional run have no dimension 2.
  EXPECT_TRUE(
      testing::stops_with([&] { path_series(r, {}, 2); }, 2, "the results have 1 dimension; no dimension 2"));
}

TEST(PlotData, DotPlotOrdersTheCongressByDimensionOne) {
  TempDir dir;
  // The rows are out of order and hold the special cases: two members called A with the same
  // position, member 2 without a standard error, member 0 without a position, and a row of another
  // congress that must not come in.
  const Results r = results(dir,
                            "1,101,1,A,100,1,OHIO,0,0,0.3,NA,0.1,NA,-1,10,1,0.7\n"
                            "1,101,2,B,200,2,IOWA,0,0,-0.2,NA,NA,NA,-1,10,1,0.7\n"
                            "1,101,3,A,200,3,UTAH,0,0,0.3,NA,0.2,NA,-1,10,1,0.7\n"
                            "1,101,4,D,100,4,IDAHO,0,0,0.9,NA,0.1,NA,-1,10,1,0.7\n"
                            "1,101,5,E,100,4,IDAHO,0,0,-0.9,NA,0.1,NA,-1,10,1,0.7\n"
                            "1,101,0,F,100,4,IDAHO,0,0,NA,NA,NA,NA,-1,10,1,0.7\n"
                            "1,102,1,A,100,1,OHIO,0,0,0.5,NA,0.1,NA,-1,10,1,0.7\n");
  const DotPlot d = dot_plot(r, 101, {});
  // Member 0 keeps a row even without a position, so that the plot still accounts for everybody in
  // congress 101. The size is asserted because the rows are indexed below.
  ASSERT_EQ(d.rows.size(), 6u);
  EXPECT_EQ(d.rows[5].id, 0);  // no position: last
  // The lower ends are 1.96 standard errors down: 0.196 for an error of 0.1 and 0.392 for 0.2.
  // Only the five rows with a position are listed.
  const struct {
    int id;
    const char* label;
    double x, lo;
  } want[] = {{5, "E", -0.9, -0.9 - 0.196},
              {2, "B", -0.2, NAN},
              {1, "A (OHIO)", 0.3, 0.3 - 0.196},  // a name two members share gets the state
              {3, "A (UTAH)", 0.3, 0.3 - 0.392},  // ties: the smaller id first
              {4, "D", 0.9, 0.9 - 0.196}};
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(d.rows[k].id, want[k].id) << k;
    EXPECT_EQ(d.rows[k].label, want[k].label) << k;
    EXPECT_EQ(d.rows[k].x, want[k].x) << k;
    if (std::isnan(want[k].lo))
      EXPECT_TRUE(std::isnan(d.rows[k].lo));
    else
      EXPECT_DOUBLE_EQ(d.rows[k].lo, want[k].lo);
    EXPECT_TRUE(d.rows[k].named);
  }
  // A congress too large to name everyone: the members asked for, else a
  // spread that holds both ends.
  const DotPlot some = dot_plot(r, 101, {"D", "1"}, 3);
  // Six rows are more than the limit of 3, so only the members asked for are named: "D" is found
  // by name (id 4) and "1" by id. They are gathered in the order of the rows, which puts member 1
  // at 0.3 before member 4 at 0.9, not in the order of the request.
  std::vector<int> named;
  for (const DotRow& row : some.rows)
    if (row.named) named.push_back(row.id);
  EXPECT_EQ(named, (std::vector<int>{1, 4}));
  const DotPlot spread = dot_plot(r, 101, {}, 3);
  EXPECT_TRUE(spread.rows.front().named && spread.rows.back().named);
  // The time paths tell the two apart the same way.
  std::vector<std::string> names;
  for (const PathSeries& s : path_series(r, {1, 3, 2}, 1)) names.push_back(s.name);
  // The state is added only where two of the names are the same: B keeps its plain name.
  EXPECT_EQ(names, (std::vector<std::string>{"A (OHIO)", "A (UTAH)", "B"}));
  EXPECT_TRUE(testing::stops_with([&] { dot_plot(r, 104, {}); }, 2, "no members in congress 104"));
  // A member to label who is not in the congress is passed over.
  EXPECT_TRUE(dot_plot(r, 102, {"B", "A"}, 0).rows[0].named);
}

TEST(PlotData, PartyMediansAndTheDistanceOfTheTwoLargest) {
  TempDir dir;
  std::string rows;
  // Adds a row with a position but no second dimension. std::to_string writes six decimals, enough
  // for the positions used here to be read back as the same doubles.
  const auto add = [&](int c, int id, int party, double x) {
    rows += "1," + std::to_string(c) + "," + std::to_string(id) + ",M," + std::to_string(party) +
            ",1,X,1,0," + std::to_string(x) + ",NA,0.1,NA,-1,10,1,0.7\n";
  };
  add(101, 1, 100, -0.9), add(101, 2, 100, -0.5), add(101, 3, 100, -0.1);  // median -0.5
  add(101, 4, 200, 0.4), add(101, 5, 200, 0.8);                            // 0.6 (even count)
  add(102, 1, 100, -0.7), add(102, 2, 100, -0.3);                          // -0.5
  add(102, 6, 328, 0.0);                                                   // 200 absent in 102
  add(103, 4, 200, 0.5), add(103, 1, 100, -0.2);
  const PartyTrends t = party_trends(results(dir, rows));
  // Party 100 has the most members and 200 comes next; 328 has a single one, so it gets a trend of
  // its own but takes no part in the distance.
  EXPECT_EQ(t.first, 100);
  EXPECT_EQ(t.second, 200);
  ASSERT_EQ(t.parties.size(), 3u);
  EXPECT_EQ(t.parties[0].congress, (std::vector<int>{101, 102, 103}));
  EXPECT_DOUBLE_EQ(t.parties[0].median[0], -0.5);
  EXPECT_DOUBLE_EQ(t.parties[0].median[1], -0.5);
  EXPECT_EQ(t.parties[0].members, (std::vector<int>{3, 2, 1}));
  EXPECT_DOUBLE_EQ(t.parties[1].median[0], 0.6);
  EXPECT_EQ(t.parties[2].party, 328);
  EXPECT_EQ(t.congress, (std::vector<int>{101, 103}));  // where both have members
  // Congress 101 gives 0.6 - (-0.5) = 1.1 and congress 103 gives 0.5 - (-0.2) = 0.7. The list
  // skips 102, where party 200 has nobody, so index 1 here is congress 103, unlike index 1 of a
  // party's medians.
  EXPECT_DOUBLE_EQ(t.distance[0], 1.1);
  EXPECT_DOUBLE_EQ(t.distance[1], 0.7);
  EXPECT_TRUE(std::isnan(t.parties[0].lo[0])) << "no bands without bootstrap_parties.csv";

  // With bootstrap_parties.csv: its intervals beside the medians and the
  // distances it has (NaN where it has none); a file of other results stops.
  const std::string head = "congress,chamber,party,statistic,estimate,sd,lo,hi,replicates\n";
  // The file leaves out some medians, such as party 100's in 102, but its estimates must agree
  // with the medians and distances computed from the rows. The chamber is NA, as the results name
  // none.
  const std::string body =
      "101,NA,100,median_dim1,-0.5,0.1,-0.6,-0.45,40\n"
      "101,NA,200,median_dim1,0.6,0.1,0.5,0.7,40\n"
      "101,NA,100/200,distance_dim1,1.1,0.1,1.0,1.3,40\n"
      "103,NA,100/200,distance_dim1,0.7,0.1,0.6,0.75,39\n";
  testing::write_file(dir / "bootstrap_parties.csv", head + body);
  const Results res = results(dir, rows);
  const BootstrapParties b = read_bootstrap_parties(dir / "bootstrap_parties.csv");
  const PartyTrends tb = party_trends(res, &b);
  // The rows disagree on the replicates (40 and 39); the number reported for the figure is 40.
  EXPECT_EQ(tb.replicates, 40);
  EXPECT_DOUBLE_EQ(tb.parties[0].lo[0], -0.6);
  EXPECT_DOUBLE_EQ(tb.parties[0].hi[0], -0.45);
  // Party 100 has a median in 102 but the file has no interval for it, so the place is held by NaN
  // and the lists stay parallel.
  EXPECT_TRUE(std::isnan(tb.parties[0].lo[1]));
  EXPECT_DOUBLE_EQ(tb.parties[1].hi[0], 0.7);
  // Both lists run along t.congress, so the second entry belongs to 103.
  EXPECT_EQ(tb.distance_lo, (std::vector<double>{1.0, 0.6}));
  EXPECT_EQ(tb.distance_hi, (std::vector<double>{1.3, 0.75}));
  // The first bad row gives a median of -0.4 where the rows have -0.5. The second has the right
  // distance of 1.1 but names the pair as 200/100, while the results put party 100 first. Either
  // one shows that the file belongs to other results.
  for (const std::string& bad : {std::string("101,NA,100,median_dim1,-0.4,0.1,-0.6,-0.45,40\n"),
                                 std::string("101,NA,200/100,distance_dim1,1.1,0.1,1.0,1.3,40\n")}) {
    testing::write_file(dir / "bootstrap_parties.csv", head + bad);
    // Reading the file succeeds, as its form is correct; only party_trends, which has the results
    // beside it, can see that the numbers do not match.
    const BootstrapParties other = read_bootstrap_parties(dir / "bootstrap_parties.csv");
    EXPECT_TRUE(testing::stops_with([&] { party_trends(res, &other); }, 2, "of other results")) << bad;
  }
}

// weight2 is 0.5, and the cutting lines depend on it; the distances use its square, 0.25.
const char* kFit =
    "pass,phase,loglik,votes,correct,proportion_correct,gmp,weight1,weight2,beta\n"
    "1,legislators,-10,100,80,0.8,0.7,1,0.5,5\n";

// Three of the six rows give a line in congress 103: roll calls 1, 2 and 5. Roll call 3 was not
// estimated, roll call 4 has its midpoint at (5, 5) and its line passes outside the box, and one
// row belongs to congress 102.
const char* kRollcalls =
    "pass,congress,rollcall,position,spread1,midpoint1,spread2,midpoint2,yeas,nays,"
    "not_voting,estimated,votes,correct_start,correct,gmp\n"
    "1,103,1,1,0.5,0.2,0,0,10,9,0,1,19,15,16,0.7\n"
    "1,103,2,2,0.3,0.1,0.4,-0.2,10,9,0,1,19,15,16,0.7\n"
    "1,103,3,3,0,0,0,0,19,0,0,0,NA,NA,NA,NA\n"
    "1,102,1,1,0.3,0.1,0.4,-0.2,10,9,0,1,19,15,16,0.7\n"
    "1,103,4,4,0.1,5,0.1,5,10,9,0,1,19,15,16,0.7\n"  // misses the box
    "1,103,5,5,-0.2,0,0.1,0.3,10,9,0,1,19,15,16,0.7\n";

TEST(PlotData, CuttingLinesLieWhereBothOutcomesAreEquallyNear) {
  TempDir dir;
  const Results r = results(dir);
  const CsvTable fit = table(dir, "fit.csv", kFit);
  const CsvTable rc = table(dir, "rollcalls.csv", kRollcalls);
  // Congress 0 asks for the default, which is the last one in the results, 103. The label is given
  // in small letters and must still find MIDDLE.
  const CongressMap m = congress_map(r, rc, fit, 0, {CutLines::kAll, 0}, {"middle"});
  EXPECT_EQ(m.congress, 103);
  ASSERT_EQ(m.members.size(), 2u);
  EXPECT_EQ(m.members[0].id, 7);
  EXPECT_EQ(m.members[0].x, -0.3);
  EXPECT_EQ(m.members[0].y, 0.3);
  // A member who was not asked for has an empty label and is drawn as a point only.
  EXPECT_EQ(m.members[0].label, "");
  EXPECT_EQ(m.members[1].label, "MIDDLE");
  ASSERT_EQ(m.cuts.size(), 3u);
  // total_cuts counts the lines that cross the box, before any limit on how many are drawn.
  EXPECT_EQ(m.total_cuts, 3u);
  // Spread along dimension 1 only: the vertical line through the midpoint.
  EXPECT_DOUBLE_EQ(m.cuts[0].x0, 0.2);
  EXPECT_DOUBLE_EQ(m.cuts[0].x1, 0.2);
  // box is half the width of the square drawn, so a vertical line that runs from edge to edge is 2
  // * box long. The absolute value leaves open which end comes first.
  EXPECT_DOUBLE_EQ(std::fabs(m.cuts[0].y1 - m.cuts[0].y0), 2 * m.box);
  // Every point of a line is equally near the yea point (mid - spr) and the
  // nay point (mid + spr) under the weights (1, 0.5); its ends lie on the box.
  const double w2 = 0.25;  // 0.5 squared
  // These are the spreads and midpoints of roll call 2. In the difference of the two distances the
  // squares cancel, which leaves 0.3 * (x - 0.1) + 0.1 * (y + 0.2) = 0, a line through the
  // midpoint that falls by 3 for each unit of x.
  const double s1 = 0.3, m1 = 0.1, s2 = 0.4, m2 = -0.2;
  // The difference of the distances is linear along a line, so two points would settle it; the
  // third one, inside, guards against an error in the test's own arithmetic.
  for (double a : {0.0, 0.3, 1.0}) {
    const double x = m.cuts[1].x0 + a * (m.cuts[1].x1 - m.cuts[1].x0);
    const double y = m.cuts[1].y0 + a * (m.cuts[1].y1 - m.cuts[1].y0);
    const double dyea = std::pow(x - m1 + s1, 2) + w2 * std::pow(y - m2 + s2, 2);
    const double dnay = std::pow(x - m1 - s1, 2) + w2 * std::pow(y - m2 - s2, 2);
    EXPECT_NEAR(dyea, dnay, 1e-12) << a;
  }
  for (double v : {m.cuts[1].x0, m.cuts[1].y0, m.cuts[1].x1, m.cuts[1].y1})
    EXPECT_LE(std::fabs(v), m.box + 1e-12);
  // The loop above shows that the ends are not outside the box; this shows that the first end
  // reaches an edge, so the line does not stop short within it. Either the x or the y may be the
  // one on the edge.
  EXPECT_TRUE(std::fabs(std::fabs(m.cuts[1].x0) - m.box) < 1e-12 ||
              std::fabs(std::fabs(m.cuts[1].y0) - m.box) < 1e-12);
  // How many are drawn: all, none, or an evenly spaced sample.
  const struct {
    // A limit above the number of lines draws them all, and a limit of 0 is the same as none. Two
    // out of three means the first and the second, not the first and the last.
    CutLines cuts;
    std::vector<double> x0;  // of the lines drawn
  } cases[] = {{{CutLines::kNone, 0}, {}},
               {{CutLines::kAtMost, 5}, {m.cuts[0].x0, m.cuts[1].x0, m.cuts[2].x0}},
               {{CutLines::kAtMost, 2}, {m.cuts[0].x0, m.cuts[1].x0}},
               {{CutLines::kAtMost, 1}, {m.cuts[0].x0}},
               {{CutLines::kAtMost, 0}, {}}};
  for (const auto& c : cases) {
    const CongressMap s = congress_map(r, rc, fit, 103, c.cuts);
    // The total stays 3 however few are drawn, so that a figure can say how many lines it leaves
    // out.
    EXPECT_EQ(s.total_cuts, 3u);
    std::vector<double> x0;
    for (const CutLine& l : s.cuts) x0.push_back(l.x0);
    EXPECT_EQ(x0, c.x0) << c.cuts.count;
  }
  EXPECT_TRUE(testing::stops_with([&] { congress_map(r, rc, fit, 120); }, 2, "no members in congress 120"));
}

TEST(PlotData, CutlinesOption) {
  EXPECT_EQ(parse_cutlines("all").mode, CutLines::kAll);
  EXPECT_EQ(parse_cutlines("none").mode, CutLines::kNone);
  EXPECT_EQ(parse_cutlines("25").count, 25);
  // A count is plain digits within a limit: a sign, an exponent as in 1e3, a number that is too
  // large and an empty text are all refused with the same message.
  for (const char* bad : {"", "-3", "some", "1e3", "9999999"})
    EXPECT_TRUE(testing::stops_with([&] { parse_cutlines(bad); }, 2, "not all, none or a count")) << bad;
}

TEST(PlotData, FitByPassTakesTheEndOfEachPass) {
  TempDir dir;
  const CsvTable fit = table(dir, "fit.csv",
                             "pass,phase,loglik,votes,correct,proportion_correct,gmp,weight1,weight2,beta\n"
                             "1,weights,-12,100,80,0.5,0.5,1,0.5,5\n"
                             "1,rollcalls,-11,100,80,0.8,0.6,1,0.5,5\n"
                             "1,legislators,-10,100,81,0.81,0.65,1,0.5,5\n"
                             "2,weights,-10,100,81,0.81,0.65,1,0.5,5\n"
                             "2,legislators,-9,100,82,0.82,0.66,1,0.5,5\n");
  // The legislators row is the last of both passes. In pass 1 its proportion of 0.81 differs from
  // 0.5 and 0.8 in the rows before it, so taking the first or the middle row would show.
  const auto f = fit_series(fit);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].pass, 1);
  EXPECT_EQ(f[0].proportion, 0.81);
  EXPECT_EQ(f[1].gmp, 0.66);
  EXPECT_EQ(f[0].loglik, -10);
  EXPECT_EQ(f[1].loglik, -9);
  // The figure draws the log-likelihood (a panel of its own) and says so.
  const Figure fig = fit_figure(f);
  EXPECT_NE(std::find(fig.legend.begin(), fig.legend.end(), "log-likelihood (lower panel; pass 2: -9.0)"),
            fig.legend.end());
}

TEST(PlotData, WholeNumbersOutOfRangeStop) {
  TempDir dir;
  // The first two lie outside the range of a 32-bit int, the second by just one; the third is a
  // valid double but far beyond any int. Converting such a double to int is undefined in C++, so
  // the range has to be checked first.
  for (const char* id : {"3000000000", "-2147483649", "1e300"}) {
    const std::string row = std::string("1,101,") + id + ",A,100,1,X,1,0,0.1,NA,0.1,NA,-1,10,1,0.7\n";
    EXPECT_TRUE(
        testing::stops_with([&] { results(dir, row); }, 2,
                            "legislators.csv, line 2, column 3 (id): out of range: \"" + std::string(id)))
        << id;
  }
  // Without rows the file holds just its header; that is reported as such instead of giving empty
  // results.
  EXPECT_TRUE(testing::stops_with([&] { results(dir, ""); }, 2, "legislators.csv: no rows"));
}

TEST(PlotLayout, NiceTicks) {
  const struct {
    // The target is a guide, not a promise, because the steps have to be round: 0 to 1 with a
    // target of 5 gives six ticks at steps of 0.2, and 0.69 to 0.83 with a target of 6 gives three
    // at steps of 0.05. A range of no width has no ticks.
    double lo, hi;
    int target;
    std::vector<double> want;
  } cases[] = {
      {-1.1, 1.1, 4, {-1, 0, 1}},
      {0, 1, 5, {0, 0.2, 0.4, 0.6, 0.8, 1}},
      {100.5, 108.5, 8, {101, 102, 103, 104, 105, 106, 107, 108}},
      {0.69, 0.83, 6, {0.7, 0.75, 0.8}},
      {1, 1, 5, {}},
  };
  for (const auto& c : cases) {
    const auto t = nice_ticks(c.lo, c.hi, c.target);
    // The sizes must agree before the loop, or it would read past the end of the expected values.
    ASSERT_EQ(t.size(), c.want.size()) << c.lo << " " << c.hi;
    // The tolerance is needed because steps such as 0.2 have no exact binary form, so a tick that
    // is computed may miss 0.6 in the last digit.
    for (std::size_t k = 0; k < t.size(); ++k) EXPECT_NEAR(t[k], c.want[k], 1e-12);
  }
}

TEST(PlotLayout, SpreadLabelsKeepTheirGapInsideTheRange) {
  const struct {
    std::vector<double> want;
    std::vector<double> got;
  } cases[] = {
      {{50, 20, 80}, {50, 20, 80}},  // apart already: unmoved
      {{50, 50, 50}, {50, 60, 70}},  // a pile: pushed down from the first
      {{99, 99, 0}, {85, 95, 5}},    // at the bottom edge: pushed up
      {{-30, -20}, {5, 15}},         // above the range
  };
  for (const auto& c : cases) {
    // The gap is 10 and the range 0 to 100. Labels keep half a gap from the ends, hence 5 and 95
    // as the extreme places. The results stay in the order of the input: for 99, 99, 0 the third
    // entry is the one moved to 5, while the other two end at 85 and 95.
    const auto y = spread_labels(c.want, 10, 0, 100);
    ASSERT_EQ(y.size(), c.got.size());
    for (std::size_t k = 0; k < y.size(); ++k) EXPECT_NEAR(y[k], c.got[k], 1e-9) << k;
  }
}

// Checks the label boxes of a finished figure in pairs, against the tick labels and against the
// area given. The area is a parameter because the labels of paths and maps must stay in the frame,
// while those of the dot plot may stand beside it.
void expect_apart_and_inside(const Figure& f, const Box& within) {
  SCOPED_TRACE(f.stem);
  for (std::size_t i = 0; i < f.labels.size(); ++i) {
    const Box& a = f.labels[i];
    EXPECT_TRUE(a.inside(within)) << i << ": " << a.x0 << " " << a.y0 << " " << a.x1 << " " << a.y1;
    for (std::size_t j = i + 1; j < f.labels.size(); ++j)
      EXPECT_FALSE(a.overlaps(f.labels[j])) << i << " " << j;
    for (const Box& t : f.ticks) EXPECT_FALSE(a.overlaps(t)) << i;
  }
}

// Many members ending at the same place, one at the very bottom and one at
// the top of the range: the labels that would pile up or fall out of the
// frame.
Results crowded(const TempDir& dir, int n) {
  std::string rows;
  for (int k = 0; k < n; ++k) {
    // Member 0 is at -1 and member 1 at 1; all the others share the three places 0, 0.05 and 0.1.
    // With 24 members that puts 22 labels on a tenth of a unit.
    const double x = k == 0 ? -1.0 : k == 1 ? 1.0 : 0.05 * (k % 3);
    for (int c = 101; c <= 102; ++c)
      rows += "1," + std::to_string(c) + "," + std::to_string(100 + k) + ",MEMBERNAME" + std::to_string(k) +
              "," + (k % 2 == 0 ? "100" : "200") + ",1,X,1,0," + std::to_string(x) + "," +
              std::to_string(-x / 2) + ",0.01,0.01,-1,10,1,0.7\n";
  }
  return results(dir, rows);
}

TEST(PlotLayout, LabelsStayInsideTheFrameApartAndOffTheTicks) {
  TempDir dir;
  const Results r = crowded(dir, 24);
  std::vector<int> ids;
  for (int k = 0; k < 24; ++k) ids.push_back(100 + k);
  const Figure paths = paths_figure(path_series(r, ids, 1), r, 1);
  // The paths figure must place a label for each of the 24 members; here none may be dropped to
  // make room.
  ASSERT_EQ(paths.labels.size(), 24u);
  expect_apart_and_inside(paths, paths.frame);

  const CsvTable fit = table(dir, "fit.csv", kFit);
  const CsvTable rc = table(dir, "rollcalls.csv", kRollcalls);
  std::vector<std::string> names;
  for (int k = 0; k < 24; ++k) names.push_back("MEMBERNAME" + std::to_string(k));
  const Figure map = map_figure(congress_map(r, rc, fit, 102, {}, names), r);
  // On the map some labels may be left out where there is no room for them, so only more than half
  // of the 24 is asked for.
  EXPECT_GT(map.labels.size(), 12u);
  expect_apart_and_inside(map, map.frame);

  // The dot plot names everyone (two columns beyond 55 members) or a subset
  // with leader lines; the names stay on the figure.
  for (int n : {24, 80, 300}) {
    // A directory for each size, so that the files of the larger chamber do not replace those that
    // the figures above were made from.
    TempDir d2;
    const Results big = crowded(d2, n);
    const Figure dots = dots_figure(dot_plot(big, 102, {}), big);
    // Up to 110 members (two columns of 55) there must be at least n labels, since more than n - 1
    // are asked for. Beyond that only a subset is named, and it must still have more than 30.
    EXPECT_GT(dots.labels.size(), n > 110 ? 30u : static_cast<std::size_t>(n - 1)) << n;
    expect_apart_and_inside(dots, Box{0, 0, dots.width, dots.height});
    if (n <= 110) continue;
    // A label of a dot plot that names some is joined to its member's point
    // inside the frame (at -1, 0, 0.05, 0.1 or 1), not to the frame's edge.
    ASSERT_EQ(dots.anchors.size(), dots.labels.size());
    // Anchors and labels are parallel lists. The x of the anchors is collected to see how many
    // different places they point to.
    std::vector<double> xs;
    for (const auto& a : dots.anchors) {
      // The margin of 1 keeps the anchor off the frame's edge: a leader line that stopped at the
      // edge would not lead to a member.
      EXPECT_GT(a[0], dots.frame.x0 + 1);
      EXPECT_LT(a[0], dots.frame.x1 - 1);
      EXPECT_GE(a[1], dots.frame.y0);
      EXPECT_LE(a[1], dots.frame.y1);
      xs.push_back(std::round(a[0] * 10));
    }
    // std::unique removes only neighbours that are equal, so the values must be sorted first. They
    // were rounded to a tenth of a unit to make anchors at the same position equal. The five
    // places also show that the subset holds both lone members, at -1 and at 1.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(std::unique(xs.begin(), xs.end()) - xs.begin(), 5) << "one place per position";
  }
}

TEST(PlotLayout, PartyColoursAreTheProgramsOnePalette) {
  TempDir dir;
  std::string rows;
  // The parties come out of code order, so the colours below can only be right if they are given
  // by code and not by first appearance.
  for (int party : {370, 200, 13, 100, 328})
    rows += "1,101," + std::to_string(party) + ",M," + std::to_string(party) +
            ",1,X,1,0,0.1,NA,0.1,NA,-1,10,1,0.7\n";
  const Results r = results(dir, rows);
  // Blue and vermillion for the main parties; the others in code order:
  // bluish green (far from both: the Independent of a two-party chamber),
  // reddish purple, sky blue.
  const struct {
    int party;
    const char* hex;
  } cases[] = {{100, "#0072B2"}, {200, "#D55E00"}, {13, "#009E73"}, {328, "#CC79A7"}, {370, "#56B4E9"}};
  for (const auto& c : cases) EXPECT_EQ(draw::party_colour(r, c.party).hex(), c.hex) << c.party;
  // With the main parties only beside it, the Independent is bluish green.
  EXPECT_EQ(party_colour_among({100, 200, 328, 100}, 328).hex(), "#009E73");
  // `kestal palette` prints the same table for the wrappers and the report.
  EXPECT_EQ(palette_text({328, 100, 200, 100}, false),
            "party,name,colour\n100,Democrat,#0072B2\n200,Republican,#D55E00\n328,Independent,#009E73\n");
  // A code without a name is listed under its label and takes the next free colour, the same green
  // that 328 has above: apart from the two main parties, a colour depends on which parties are
  // present.
  EXPECT_EQ(palette_text({100, 9999}, true),
            "[\n  {\"party\": 100, \"name\": \"Democrat\", \"colour\": \"#0072B2\"},\n"
            "  {\"party\": 9999, \"name\": \"party 9999\", \"colour\": \"#009E73\"}\n]\n");
  EXPECT_EQ(palette_text({}, true), "[]\n");
}

// The rules of the figures on what they draw: a party with fewer than five
// members in a congress is off its trend line (a hollow point, said in the
// legend), the distance is labelled in the order whose difference it plots,
// and every title names the chamber when it is known.
TEST(PlotRules, SmallPartiesSignedDistanceAndTheChamber) {
  struct Case {
    double dem, rep;    // the parties' positions
    const char* label;  // of the distance
  };
  // The two cases swap the sides of the parties. The label must turn with them, so that the
  // distance plotted stays positive in both.
  const Case cases[] = {{-0.5, 0.5, "distance: Republican \u2212 Democrat"},
                        {0.4, -0.6, "distance: Democrat \u2212 Republican"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    std::string rows;
    int id = 1;
    // The id runs on across parties and congresses, so no member appears twice. The positions go
    // up by 0.01 from x, which moves the medians slightly off the numbers in the table.
    const auto add = [&](int congress, int party, int n, double x) {
      for (int k = 0; k < n; ++k, ++id)
        rows += "1," + std::to_string(congress) + "," + std::to_string(id) + ",M" + std::to_string(id) + "," +
                std::to_string(party) + ",1,X,1,0," + std::to_string(x + 0.01 * k) +
                ",NA,0.1,NA,-1,10,1,0.7\n";
    };
    for (int congress : {101, 102, 103}) {
      add(congress, 100, 8, c.dem);
      add(congress, 200, 7, c.rep);
      add(congress, 328, congress == 102 ? 5 : 2, 0);  // on the trend in 102 only
      add(congress, 9999, 1, 0.9);                     // never
    }
    Results r = results(dir, rows);
    r.chamber = chamber_of_title("US SENATE CONGRESSES 101-103");
    const PartyTrends t = party_trends(r);
    ASSERT_EQ(t.parties.size(), 4u);
    EXPECT_EQ(t.distance.size(), 3u);
    // In the first case the medians are -0.465 (eight Democrats from -0.5 to -0.43) and 0.53
    // (seven Republicans from 0.5 to 0.56), so the distance is 0.995. In the second it is 0.435 -
    // (-0.57) = 1.005.
    for (double d : t.distance) EXPECT_GT(d, 0) << "the value plotted has the label's sign";
    const Figure fig = parties_figure(t, r);
    EXPECT_NE(std::find(fig.legend.begin(), fig.legend.end(), c.label), fig.legend.end());
    const PartyTrend& ind = t.parties[2];
    EXPECT_EQ(ind.party, 328);
    EXPECT_EQ(ind.members, (std::vector<int>{2, 5, 2}));
    // on_trend takes the index of the party's congress, not its number. Two members are too few in
    // 101 and 103, while exactly five in 102 are enough.
    EXPECT_FALSE(ind.on_trend(0));
    EXPECT_TRUE(ind.on_trend(1));
    EXPECT_FALSE(ind.on_trend(2));
    // A party that never reaches five members has no line at all, and its legend entry says so;
    // the Independents have one congress on the trend and keep their plain name.
    EXPECT_NE(std::find(fig.legend.begin(), fig.legend.end(), "party 9999 (points only)"), fig.legend.end());
    EXPECT_NE(std::find(fig.legend.begin(), fig.legend.end(), "Independent"), fig.legend.end());
    EXPECT_NE(std::find(fig.legend.begin(), fig.legend.end(), "hollow: fewer than 5 members, off the trend"),
              fig.legend.end());
    // The chamber in every title.
    const CsvTable fit = table(dir, "fit.csv", kFit);
    // rfind from position 0 compares the beginning of the title only. The dot plot belongs to one
    // congress and names it after the chamber; the other three cover the whole run.
    for (const Figure& f : {fig, paths_figure(path_series(r, {}, 1), r, 1),
                            dots_figure(dot_plot(r, 102, {}), r), fit_figure(fit_series(fit), r.chamber)})
      EXPECT_EQ(f.title.rfind(f.stem == "dots-102" ? "Senate, congress 102: " : "Senate: ", 0), 0u)
          << f.title;
    r.chamber = "";
    EXPECT_EQ(parties_figure(t, r).title, "Party medians of dimension 1") << "no chamber when unknown";
  }
  // The chamber must be a word of its own, in either case of letters: WHITEHOUSE does not count. A
  // title that names both chambers decides for neither.
  const struct {
    const char* title;
    const char* chamber;
  } titles[] = {{"US SENATE CONGRESSES 100-108 (REAL VOTES)", "Senate"},
                {"IMPORTED FROM members.csv (House)", "House"},
                {"SIMULATED LEGISLATURE", ""},
                {"HOUSE AND SENATE", ""},
                {"THE WHITEHOUSE PAPERS", ""}};
  for (const auto& c : titles) EXPECT_EQ(chamber_of_title(c.title), c.chamber) << c.title;

  // Where the medians cross, the distance is negative, and the bootstrap's
  // interval of its absolute value is turned about zero.
  TempDir dir;
  std::string rows;
  const auto add = [&](int congress, int id, int party, double x) {
    rows += "1," + std::to_string(congress) + "," + std::to_string(id) + ",M," + std::to_string(party) +
            ",1,X,1,0," + std::to_string(x) + ",NA,0.1,NA,-1,10,1,0.7\n";
  };
  add(101, 1, 100, -0.5), add(101, 2, 100, -0.5), add(101, 3, 100, -0.5), add(101, 4, 200, 0.5);
  add(102, 1, 100, -0.4), add(102, 2, 100, -0.4), add(102, 3, 100, -0.4), add(102, 4, 200, 0.4);
  // Here the parties change sides: 100 is at 0.2 and 200 at -0.1, while in 101 and 102 party 200
  // is above.
  add(103, 1, 100, 0.2), add(103, 2, 100, 0.2), add(103, 3, 100, 0.2), add(103, 4, 200, -0.1);
  testing::write_file(dir / "bootstrap_parties.csv",
                      "congress,chamber,party,statistic,estimate,sd,lo,hi,replicates\n"
                      "103,NA,100/200,distance_dim1,0.3,0.1,0.2,0.45,40\n");
  const Results res = results(dir, rows);
  const BootstrapParties b = read_bootstrap_parties(dir / "bootstrap_parties.csv");
  const PartyTrends t = party_trends(res, &b);
  // One order holds for all the congresses, so in 103 the distance is -0.1 - 0.2 = -0.3 and the
  // crossing can be seen in the figure.
  EXPECT_EQ(t.upper, 200);
  EXPECT_EQ(t.lower, 100);
  ASSERT_EQ(t.distance.size(), 3u);
  EXPECT_NEAR(t.distance[0], 1.0, 1e-12);
  EXPECT_NEAR(t.distance[2], -0.3, 1e-12);
  // The file has the absolute distance 0.3 with the interval 0.2 to 0.45. Turned about zero the
  // ends change places as well: the upper end 0.45 becomes the lower one, -0.45.
  EXPECT_DOUBLE_EQ(t.distance_lo[2], -0.45);
  EXPECT_DOUBLE_EQ(t.distance_hi[2], -0.2);
}

// ---- The plot command on a run ----

int sh(const std::string& cmd) {
  // std::system returns a wait status, not an exit code, so it has to be unpacked. A shell that
  // did not end by exiting gives -1, which no test here expects.
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Makes a finished run of congresses 101 to 108 in dir from the example files, with ns dimensions.
// An ASSERT leaves only this function, not the test that called it, and may be used here because
// the function returns void.
void run_example(const TempDir& dir, int ns) {
  for (const char* f :
       {"KESTALSTART.DAT", "CONGRESS.DAT", "RCSTART.DAT", "RCVOTES.DAT", "LEGSTART.DAT", "LEGVOTES.DAT"})
    std::filesystem::copy_file(std::filesystem::path(KESTAL_SOURCE_DIR) / "examples" / f, dir / f);
  // The line of run parameters is made by the program's own encoder, so that its layout is not
  // repeated here. With one dimension the line after it has to change as well.
  const std::string buf = kestal::codec::encode(kestal::codec::RunParameters{ns, 1, 101, 108, 1, 2});
  testing::replace_line(dir / "KESTALSTART.DAT", 9, buf);
  if (ns == 1) testing::replace_line(dir / "KESTALSTART.DAT", 10, "  5.0000");
  ASSERT_EQ(testing::run_in(dir.path(), KESTAL_BIN, "--quiet").status, 0);
}

// Runs the command inside dir, so that relative paths such as --out figs end there. Output and
// errors go to plot.out together, and each call overwrites it: a test must read it before the next
// call.
int plot(const TempDir& dir, const std::string& args) {
  return sh("cd '" + dir.path().string() + "' && '" + KESTAL_BIN + "' plot " + args + " > plot.out 2>&1");
}

bool have(const char* program) { return sh(std::string("command -v ") + program + " > /dev/null 2>&1") == 0; }

TEST(PlotCommand, WritesEveryFigureInEveryFormatAndEachRenders) {
  TempDir dir;
  run_example(dir, 2);
  // The title names the chamber: every figure's title does too.
  testing::replace_line(dir / "KESTALSTART.DAT", 8, "EXAMPLE LEGISLATURE (HOUSE)");
  // Congress 104 is asked for twice. The member options take one person by name, one by id and a
  // label on top.
  ASSERT_EQ(plot(dir, "--out figs --congress 104,108,104 --name FINVINSON --id 10963 --label WELBEL"), 0)
      << read_file(dir / "plot.out");
  // The converters are optional: each is used where it is installed, and the checks without them
  // always run.
  const bool rsvg = have("rsvg-convert"), pdftoppm = have("pdftoppm"), pdftotext = have("pdftotext");
  for (const char* stem :
       {"paths", "dots-104", "dots-108", "parties", "congress-104", "congress-108", "fit"}) {
    SCOPED_TRACE(stem);
    const std::filesystem::path base = dir / "figs" / stem;
    for (const char* ext : {".svg", ".png", ".pdf"}) {
      ASSERT_TRUE(std::filesystem::exists(base.string() + ext)) << ext;
      // The command prints the path of each file it writes on a line of its own; the newline in
      // the search keeps a longer name from matching.
      EXPECT_NE(read_file(dir / "plot.out").find("figs/" + std::string(stem) + ext + "\n"),
                std::string::npos);
    }
    // cairo returns a surface even when the file cannot be read and reports the error in its
    // status, so the status is what shows a broken PNG. The surface must be destroyed in either
    // case.
    cairo_surface_t* png = cairo_image_surface_create_from_png((base.string() + ".png").c_str());
    EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_GT(cairo_image_surface_get_width(png), 600);
    cairo_surface_destroy(png);
    EXPECT_EQ(read_file(base.string() + ".pdf").substr(0, 5), "%PDF-");
    if (rsvg) {
      EXPECT_EQ(
          sh("rsvg-convert '" + base.string() + ".svg' -o '" + (dir / "r.png").string() + "' 2>/dev/null"),
          0);
      EXPECT_GT(std::filesystem::file_size(dir / "r.png"), 1000u);
    }
    if (pdftoppm) {
      EXPECT_EQ(
          sh("pdftoppm -png -r 30 '" + base.string() + ".pdf' '" + (dir / "p").string() + "' 2>/dev/null"),
          0);
      EXPECT_GT(std::filesystem::file_size(dir / "p-1.png"), 500u);
    }
    if (pdftotext) {
      ASSERT_EQ(sh("pdftotext '" + base.string() + ".pdf' '" + (dir / "t.txt").string() + "' 2>/dev/null"),
                0);
      const std::string text = read_file(dir / "t.txt");
      // A stem with a hyphen, such as dots-104, is a figure of one congress, and its title goes on
      // with the congress; the others have a colon right after the chamber.
      EXPECT_NE(text.find(std::string(stem).find('-') != std::string::npos ? "House, congress " : "House: "),
                std::string::npos)
          << text.substr(0, 200);
      if (std::string(stem) == "fit") {
        EXPECT_NE(text.find("log-likelihood"), std::string::npos);
      }
    }
  }
  // A .tmp file left behind would mean that a figure was not moved to its final name.
  for (const auto& e : std::filesystem::directory_iterator(dir / "figs"))
    EXPECT_NE(e.path().extension(), ".tmp");
  // One format only.
  ASSERT_EQ(plot(dir, "--out pdfs --format pdf -q"), 0) << read_file(dir / "plot.out");
  for (const auto& e : std::filesystem::directory_iterator(dir / "pdfs"))
    EXPECT_EQ(e.path().extension(), ".pdf");
  // The skip comes last, so that all the checks possible without the tools have been made by then;
  // a failure among them still counts.
  if (!rsvg || !pdftoppm)
    GTEST_SKIP() << "rsvg-convert or pdftoppm is not installed: not every file was rendered";
}

// `kestal palette`: the colours of a run's parties for the wrappers; a run
// without results or a party code that is not one stops with status 2.
TEST(PlotCommand, PaletteOfTheRunsParties) {
  TempDir dir;
  run_example(dir, 1);
  // Writes to a file of its own, palette.out, which is overwritten by each call like plot.out.
  const auto palette = [&](const std::string& args) {
    return sh("cd '" + dir.path().string() + "' && '" + KESTAL_BIN + "' palette " + args +
              " > palette.out 2>&1");
  };
  ASSERT_EQ(palette("."), 0) << read_file(dir / "palette.out");
  const std::string csv = read_file(dir / "palette.out");
  EXPECT_EQ(csv.rfind("party,name,colour\n", 0), 0u) << csv;
  EXPECT_NE(csv.find("100,Democrat,#0072B2\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("200,Republican,#D55E00\n"), std::string::npos) << csv;
  // The parties are given as 328,100 but printed in code order, 100 first.
  ASSERT_EQ(palette("--party 328,100 --json"), 0);
  EXPECT_EQ(read_file(dir / "palette.out"),
            "[\n  {\"party\": 100, \"name\": \"Democrat\", \"colour\": \"#0072B2\"},\n"
            "  {\"party\": 328, \"name\": \"Independent\", \"colour\": \"#009E73\"}\n]\n");
  EXPECT_EQ(palette("nowhere"), 2);
  EXPECT_NE(read_file(dir / "palette.out").find("legislators.csv"), std::string::npos);
  std::filesystem::create_directories(dir / "bad");
  // The party in the only row is "x"; the message must point to its line and column.
  testing::write_file(dir / "bad" / "legislators.csv",
                      std::string(kHeader) + "1,101,7,A,x,1,X,1,0,0.1,NA,NA,NA,-1,1,0,0.5\n");
  EXPECT_EQ(palette("bad"), 2);
  EXPECT_NE(read_file(dir / "palette.out").find("legislators.csv, line 2, column 5 (party)"),
            std::string::npos)
      << read_file(dir / "palette.out");
}

TEST(PlotCommand, OneDimensionDrawsNoMap) {
  TempDir dir;
  run_example(dir, 1);
  ASSERT_EQ(plot(dir, "-q --congress 104"), 0) << read_file(dir / "plot.out");
  EXPECT_TRUE(std::filesystem::exists(dir / "plots" / "paths.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "plots" / "dots-104.pdf"));
  // The maps are the figures whose names begin with congress, and a cutting line needs two
  // dimensions. --congress 104 still gives the dot plot of that congress.
  for (const auto& e : std::filesystem::directory_iterator(dir / "plots"))
    EXPECT_EQ(e.path().filename().string().find("congress"), std::string::npos);
  EXPECT_EQ(plot(dir, "--dim 2 --out m"), 2);
  EXPECT_NE(read_file(dir / "plot.out").find("the results have 1 dimension; no dimension 2 (--dim)"),
            std::string::npos);
  // The missing dimension is found before the output directory is made.
  EXPECT_FALSE(std::filesystem::exists(dir / "m"));
}

TEST(PlotCommand, BadOptionsStopBeforeAnyFigure) {
  TempDir dir;
  run_example(dir, 2);
  // The messages are patterns in which * stands for any text, such as the path in front of
  // legislators.csv. Without --congress the label is looked for in 108, the last congress. GORHAM
  // is a name that two members of the example share.
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"--name NOBODY", "kestal: --name NOBODY: no member has that name"},
      {"--name GORHAM", "kestal: --name GORHAM: 2 members have that name*\n  GORHAM, id *\n  GORHAM, id "},
      {"--label NOBODY", "kestal: --label NOBODY: no member in congress 108 has that name"},
      {"--congress 101,102 --label NOBODY",
       "kestal: --label NOBODY: no member in congresses 101, 102 has that name"},
      {"--congress 99", "kestal: *legislators.csv: congress 99 is not in the results (101-108) (--congress)"},
      {"--id 1", "kestal: *legislators.csv: no rows of member id 1 (--id)"},
      {"--dim 3", "kestal: --dim 3: not 1 or 2"},
      {"--format svg,jpeg", "kestal: --format jpeg: not svg, png or pdf"},
      {"--cutlines many", "kestal: --cutlines many: not all, none or a count"},
      {"--colour red", "kestal: *not expected*--colour"},
      {"--chamber Senate",
       "kestal: --chamber Senate: *legislators.csv and members.csv have no chamber column*"},
      {"--chamber Lords", "kestal: --chamber: Lords not in {House,Senate}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(plot(dir, std::string(c.args) + " --out figs"), 2);
    EXPECT_TRUE(testing::wildcard_search(read_file(dir / "plot.out"), c.message))
        << read_file(dir / "plot.out");
    // Not even the directory may exist, so the options have to be checked against the results
    // before anything is created.
    EXPECT_FALSE(std::filesystem::exists(dir / "figs"));
  }
}

TEST(PlotCommand, BadInputStopsBeforeAnyFigure) {
  TempDir dir;
  run_example(dir, 2);
  struct Case {
    const char* name;
    const char* file;
    // Takes the good text of the file and returns the spoilt one. An empty result means that the
    // file is to be removed.
    std::function<std::string(const std::string&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"missing", "fit.csv", [](const std::string&) { return std::string(); },
       "kestal: cannot open *fit.csv"},
      {"not a number", "fit.csv",
       [](std::string s) {
         // The match begins at the newline, so + 1 reaches the pass number of the row, which
         // becomes "x".
         s[s.find("\n1,legislators,") + 1] = 'x';
         return s;
       },
       "fit.csv, line 4, column 1 (pass): not a number: \"x\""},
      {"short row", "fit.csv", [](const std::string& s) { return s + "1,weights\n"; },
       "fit.csv, line 8: 2 fields, the header has 13"},
      {"header only", "legislators.csv", [](const std::string& s) { return s.substr(0, s.find('\n') + 1); },
       "legislators.csv: no rows (the run has not finished a pass)"},
      {"no finished pass", "fit.csv", [](const std::string& s) { return s.substr(0, s.find('\n') + 1); },
       "fit.csv: no rows of a finished pass"},
      {"header-only roll calls", "rollcalls.csv",
       [](const std::string& s) { return s.substr(0, s.find('\n') + 1); }, "rollcalls.csv: no rows"},
      {"id too large", "legislators.csv",
       [](std::string s) {
         const std::size_t at = s.find('\n') + 1;
         const std::size_t id = s.find(',', s.find(',', at) + 1) + 1;  // the third field
         return s.replace(id, s.find(',', id) - id, "99999999999");
       },
       "legislators.csv, line 2, column 3 (id): out of range: \"99999999999\""},
      {"parties' intervals of other results", "bootstrap_parties.csv",
       [](const std::string&) {
         // The run itself writes no bootstrap_parties.csv, so this case adds one. Its form is
         // correct, but the median of 0.987 is not that of the run.
         return std::string(
             "congress,chamber,party,statistic,estimate,sd,lo,hi,replicates\n"
             "108,NA,100,median_dim1,0.987,0.01,0.9,1,20\n");
       },
       "bootstrap_parties.csv, line 2: median_dim1 of party 100 in congress 108 is 0.987000*of other "
       "results"},
      {"a record of another run", "run.json",
       [](std::string s) { return s.replace(s.find("\"passes_run\": 2"), 15, "\"passes_run\": 5"); },
       "run.json says 5 pass(es) run (the last pass 5), *legislators.csv holds pass 2: the files are of "
       "different runs"},
      {"roll calls of another pass", "rollcalls.csv",
       [](std::string s) {
         // Turns the rows of pass 2 into rows of pass 1. Matching the newline changes the first
         // field only, not a 2 elsewhere in the row.
         for (std::size_t at = s.find("\n2,"); at != std::string::npos; at = s.find("\n2,", at + 1))
           s[at + 1] = '1';
         return s;
       },
       "rollcalls.csv holds pass 1, *legislators.csv pass 2: the files are of different runs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For a file that does not exist the text is empty. The end of the loop relies on this: an
    // empty text removes the file again, and any other is written back, so each case spoils one
    // file of an otherwise good run.
    const std::string good = read_file(dir / c.file);
    const std::string bad = c.spoil(good);
    if (bad.empty())
      std::filesystem::remove(dir / c.file);
    else
      testing::write_file(dir / c.file, bad);
    EXPECT_EQ(plot(dir, ""), 2);
    EXPECT_TRUE(testing::wildcard_search(read_file(dir / "plot.out"), c.message))
        << read_file(dir / "plot.out");
    EXPECT_FALSE(std::filesystem::exists(dir / "plots"));
    if (good.empty())
      std::filesystem::remove(dir / c.file);
    else
      testing::write_file(dir / c.file, good);
  }
}

TEST(PlotCommand, AFailedWriteKeepsTheEarlierFigures) {
  TempDir dir;
  run_example(dir, 2);
  ASSERT_EQ(plot(dir, "-q"), 0) << read_file(dir / "plot.out");
  // The earlier figures are kept with their whole contents, since a file of the same name and size
  // could still have been changed.
  std::vector<std::pair<std::filesystem::path, std::string>> before;
  for (const auto& e : std::filesystem::directory_iterator(dir / "plots"))
    before.emplace_back(e.path(), read_file(e.path()));
  // Files may not grow beyond 64 KB: a disk that fills in the middle of the
  // figures (the signal is ignored, so that the write fails instead).
  const int rc = sh("cd '" + dir.path().string() + "' && (trap '' XFSZ; ulimit -f 64; exec '" + KESTAL_BIN +
                    "' plot --congress 104 --cutlines all) > plot.out 2>&1");
  EXPECT_EQ(rc, 2);
  EXPECT_TRUE(
      testing::wildcard_search(read_file(dir / "plot.out"), "kestal: cannot write *plots/*: File too large"))
      << read_file(dir / "plot.out");
  std::size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "plots")) {
    ++n;
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  }
  // The failed command asked for congress 104, which would add files to those of the default
  // congress. An equal count shows that nothing was added, and the contents below that nothing was
  // lost or replaced.
  EXPECT_EQ(n, before.size());
  for (const auto& [path, text] : before) EXPECT_EQ(read_file(path), text) << path;
}

// Results without a position (every dim1 NA, or a value the program never
// writes: "nan", "inf") stop with status 2 and the earlier figures stay as they were.
TEST(PlotCommand, ResultsWithoutPositionsKeepTheEarlierFigures) {
  TempDir dir;
  run_example(dir, 2);
  ASSERT_EQ(plot(dir, "-q"), 0) << read_file(dir / "plot.out");
  std::vector<std::pair<std::filesystem::path, std::string>> before;
  for (const auto& e : std::filesystem::directory_iterator(dir / "plots"))
    before.emplace_back(e.path(), read_file(e.path()));
  const std::string good = read_file(dir / "legislators.csv");
  const CsvTable t = read_csv(dir / "legislators.csv");
  // The spoilt fields are the four from dim1 on: the two positions and their standard errors,
  // which stand next to each other in the run's file.
  const std::size_t d1 = t.column("dim1"), last = t.header.size() - 1;
  // Each row with its positions and standard errors replaced by `value`.
  const auto with = [&](const std::string& value, bool first_only) {
    // The header line is kept as it is, so that the columns are still found and the values alone
    // are at fault.
    std::string text = good.substr(0, good.find('\n') + 1);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      for (std::size_t c = 0; c <= last; ++c) {
        const bool spoil = c >= d1 && c < d1 + 4 && (!first_only || r == 0);
        // The reader has taken the fields out of their CSV form, so those that stay go through
        // csv_text again instead of being joined raw.
        text += (spoil ? value : csv_text(t.rows[r][c])) + (c == last ? "\n" : ",");
      }
    }
    return text;
  };
  struct Case {
    std::string legislators, message;
  };
  const Case cases[] = {
      {with("NA", false),
       "legislators.csv: no row has a position (dim1 is NA in all 480 rows): nothing to draw"},
      {with("nan", true), "legislators.csv, line 2, column 12 (dim1): not a number: \"nan\""},
      {with("inf", true), "legislators.csv, line 2, column 12 (dim1): not a number: \"inf\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    testing::write_file(dir / "legislators.csv", c.legislators);
    EXPECT_EQ(plot(dir, "-q"), 2);
    EXPECT_NE(read_file(dir / "plot.out").find(c.message), std::string::npos) << read_file(dir / "plot.out");
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "plots")) {
      (void)e;
      ++n;
    }
    EXPECT_EQ(n, before.size());
    // Compared with == so that a failure names the path without printing two whole image files.
    for (const auto& [path, text] : before) EXPECT_TRUE(read_file(path) == text) << path;
  }
}

}  // namespace
}  // namespace kestal

namespace kestal {
namespace {

// A run of two chambers: the party trends of each chamber are its rows'
// medians (a member of both chambers in a congress among each), drawn in one
// panel with the chambers told apart; --chamber narrows the dot plots and
// maps to one chamber, and without it the Senate's members are squares.
TEST(PlotChambers, TrendsPerChamberInOnePanelAndDotPlotsAndMapsOfOneChamber) {
  TempDir dir;
  const testing::TwoChambers tc = testing::two_chamber_run(dir.path(), true);
  const CsvTable leg = read_csv(dir / "legislators.csv");
  const CsvTable members = read_csv(dir / "members.csv");
  const Results res = read_results(leg, &members, nullptr);
  ASSERT_EQ(res.chambers, (std::vector<std::string>{"House", "Senate"}));
  // (chamber, party, congress) -> dim1, straight from the files.
  std::map<std::tuple<std::string, int, int>, std::vector<double>> direct;
  const std::size_t cc = leg.column("congress"), ci = leg.column("id"), cp = leg.column("party"),
                    cd = leg.column("dim1");
  // The medians are computed a second time straight from the CSV files, without the code under
  // test. A member's chamber text may hold both names, and then the position is entered under each
  // of them.
  for (std::size_t r = 0; r < leg.rows.size(); ++r) {
    const int c = leg.whole(r, cc), id = leg.whole(r, ci);
    for (const char* ch : {"House", "Senate"})
      if (tc.chamber.at({c, id}).find(ch) != std::string::npos)
        direct[{ch, leg.whole(r, cp), c}].push_back(leg.number(r, cd));
  }
  const std::vector<ChamberTrends> trends = chamber_trends(res);
  ASSERT_EQ(trends.size(), 2u);
  std::size_t points = 0;
  for (const ChamberTrends& t : trends)
    for (const PartyTrend& p : t.trends.parties)
      for (std::size_t k = 0; k < p.congress.size(); ++k) {
        // at() throws if the trends have a point that the files do not give. With the count of
        // points below this shows that the two sides have the same points, none missing and none
        // extra.
        const auto& v = direct.at({t.chamber, p.party, p.congress[k]});
        EXPECT_DOUBLE_EQ(p.median[k], results::median(v))
            << t.chamber << " " << p.party << " " << p.congress[k];
        EXPECT_EQ(p.members[k], static_cast<int>(v.size()));
        ++points;
      }
  EXPECT_EQ(points, direct.size());
  const Figure f = parties_figure(trends, res);
  EXPECT_EQ(f.title, "House and Senate: party medians of dimension 1");
  EXPECT_TRUE(std::any_of(f.legend.begin(), f.legend.end(), [](const std::string& l) {
    return l.find("House solid, Senate dashed") != std::string::npos;
  }));

  // --chamber: the rows of that chamber alone, the member of both in each.
  const int last = tc.last_congress;
  for (const char* ch : {"House", "Senate"}) {
    SCOPED_TRACE(ch);
    const Results one = of_chamber(res, ch);
    const DotPlot d = dot_plot(one, last, {});
    std::size_t expected = 0;
    // The map is split by party, so the members of one chamber in the last congress are the sum
    // over its parties. A member of both chambers counts in either sum.
    for (const auto& [key, v] : direct)
      if (std::get<0>(key) == ch && std::get<2>(key) == last) expected += v.size();
    EXPECT_EQ(d.rows.size(), expected);
    EXPECT_TRUE(
        std::any_of(d.rows.begin(), d.rows.end(), [&](const DotRow& r) { return r.id == tc.both_id; }));
    // The squares tell the chambers apart; with one chamber in the plot there is nothing to tell
    // apart, so none are marked, not even in the Senate's own plot.
    EXPECT_TRUE(std::none_of(d.rows.begin(), d.rows.end(), [](const DotRow& r) { return r.senate; }));
    for (const DotRow& r : d.rows) EXPECT_NE(tc.chamber.at({last, r.id}).find(ch), std::string::npos) << r.id;
    EXPECT_EQ(dots_figure(d, one).title,
              std::string(ch) + ", congress " + std::to_string(last) + ": members by dimension 1");
    const CongressMap m = congress_map(one, read_csv(dir / "rollcalls.csv"), read_csv(dir / "fit.csv"), last);
    // The map must hold the same members as the dot plot of the chamber: both take them from the
    // narrowed results.
    EXPECT_EQ(m.members.size(), expected);
  }
  // Without --chamber: both, the Senate's own members as squares.
  const DotPlot both = dot_plot(res, last, {});
  // The comparison is with exactly "Senate", so the member of both chambers is not drawn as a
  // square.
  for (const DotRow& r : both.rows) EXPECT_EQ(r.senate, tc.chamber.at({last, r.id}) == "Senate") << r.id;

  // The command: the figures of one chamber, and a chamber the run lacks stops.
  ASSERT_EQ(plot(dir, "--out figs --chamber Senate --format svg"), 0) << read_file(dir / "plot.out");
  EXPECT_NE(read_file(dir / "figs" / ("dots-" + std::to_string(last) + ".svg")).find("<svg"),
            std::string::npos);
  // A chamber that the run does not have stops instead of giving results without rows.
  EXPECT_THROW(of_chamber(res, "President"), Stop);
}

}  // namespace
}  // namespace kestal
