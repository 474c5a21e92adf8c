// The figures: the points they plot equal the CSV rows, the cutting lines
// lie where the two outcomes are equally near, ticks, and the plot command
// on a real run (every file written, the SVG files render, bad input stops
// with status 2 before any figure is written).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "plot/plot.hpp"
#include "support/fixture.hpp"
#include "support/stops.hpp"
#include "support/test_run.hpp"
#include "support/text_match.hpp"

namespace kestal {
namespace {

using testing::read_file;
using testing::RunResult;
using testing::TempDir;

CsvTable table(const TempDir& dir, const std::string& name, const std::string& text) {
  testing::write_file(dir / name, text);
  return read_csv(dir / name);
}

const char* kLegislators =
    "pass,congress,id,name,party,state,state_name,district,time,dim1,dim2,se1,se2,loglik,votes,errors,gmp\n"
    "1,101,7,\"LONG, A.\",100,1,X,1,-1,-0.5,0.1,0.05,0.07,-10,40,5,0.7\n"
    "1,102,7,\"LONG, A.\",100,1,X,1,0,-0.4,0.2,NA,NA,-10,40,5,0.7\n"
    "1,103,7,\"LONG, A.\",100,1,X,1,1,-0.3,0.3,0.1,0.1,-10,40,5,0.7\n"
    "1,101,3,SHORT,200,2,Y,1,0,0.6,-0.2,0.2,0.2,-10,40,5,0.7\n"
    "1,103,5,MIDDLE,328,2,Y,2,-1,0.1,0.4,0.3,0.3,-10,40,5,0.7\n"
    "1,102,5,MIDDLE,328,2,Y,2,1,0.2,0.5,0.3,0.3,-10,40,5,0.7\n";

TEST(PlotData, PathPointsAreTheCsvRowsWithTheirBands) {
  TempDir dir;
  const CsvTable leg = table(dir, "legislators.csv", kLegislators);
  // Default: the members with the most rows, in id order.
  const auto top = path_series(leg, {}, 2);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].id, 5);
  EXPECT_EQ(top[1].id, 7);
  EXPECT_EQ(top[1].name, "LONG, A.");
  EXPECT_EQ(top[1].party, 100);
  const struct {
    int congress;
    double x, se;
  } want[] = {{101, -0.5, 0.05}, {102, -0.4, NAN}, {103, -0.3, 0.1}};
  ASSERT_EQ(top[1].points.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const PathPoint& p = top[1].points[k];
    EXPECT_EQ(p.congress, want[k].congress);
    EXPECT_EQ(p.x, want[k].x);
    if (std::isnan(want[k].se)) {
      EXPECT_TRUE(std::isnan(p.lo) && std::isnan(p.hi));
    } else {
      EXPECT_DOUBLE_EQ(p.lo, want[k].x - 1.96 * want[k].se);
      EXPECT_DOUBLE_EQ(p.hi, want[k].x + 1.96 * want[k].se);
    }
  }
  // Rows out of congress order are sorted.
  EXPECT_EQ(top[0].points[0].congress, 102);
  // Chosen members, in the order given.
  const auto chosen = path_series(leg, {3, 7});
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].id, 3);
  EXPECT_EQ(chosen[1].id, 7);
  EXPECT_TRUE(testing::stops_with([&] { path_series(leg, {99}); }, 2, "no rows of member id 99"));
}

// With a merged bootstrap the bands are its percentile intervals, matched
// by congress and id (not by row order); a point it has no interval for
// (not estimated, or absent) gets no band rather than a standard-error one.
TEST(PlotData, BootstrapIntervalsReplaceTheStandardErrorBands) {
  TempDir dir;
  const CsvTable leg = table(dir, "legislators.csv", kLegislators);
  const CsvTable boot =
      table(dir, "bootstrap.csv",
            "congress,id,name,party,dim1,dim1_sd,dim1_lo,dim1_hi,dim2,dim2_sd,dim2_lo,dim2_hi,"
            "replicates\n"
            "103,7,\"LONG, A.\",100,-0.3,0.1,-0.45,-0.2,NA,NA,NA,NA,40\n"
            "101,7,\"LONG, A.\",100,-0.5,0.1,-0.7,-0.35,NA,NA,NA,NA,38\n"
            "102,7,\"LONG, A.\",100,-0.4,NA,NA,NA,NA,NA,NA,NA,0\n");
  auto series = path_series(leg, {7, 3});
  EXPECT_EQ(bootstrap_bands(series, boot), 40);
  const PathPoint* p = series[0].points.data();
  EXPECT_EQ(p[0].lo, -0.7);
  EXPECT_EQ(p[0].hi, -0.35);
  EXPECT_TRUE(std::isnan(p[1].lo) && std::isnan(p[1].hi));
  EXPECT_EQ(p[2].lo, -0.45);
  EXPECT_EQ(p[2].hi, -0.2);
  EXPECT_TRUE(std::isnan(series[1].points[0].lo)) << "member 3 is not in the bootstrap";
}

TEST(PlotData, CuttingLinesLieWhereBothOutcomesAreEquallyNear) {
  TempDir dir;
  const CsvTable leg = table(dir, "legislators.csv", kLegislators);
  const CsvTable fit = table(dir, "fit.csv",
                             "pass,phase,loglik,votes,correct,proportion_correct,gmp,weight1,weight2,beta\n"
                             "1,legislators,-10,100,80,0.8,0.7,1,0.5,5\n");
  const CsvTable rc = table(dir, "rollcalls.csv",
                            "pass,congress,rollcall,position,spread1,midpoint1,spread2,midpoint2,yeas,nays,"
                            "not_voting,estimated,votes,correct_start,correct,gmp\n"
                            "1,103,1,1,0.5,0.2,0,0,10,9,0,1,19,15,16,0.7\n"
                            "1,103,2,2,0.3,0.1,0.4,-0.2,10,9,0,1,19,15,16,0.7\n"
                            "1,103,3,3,0,0,0,0,19,0,0,0,NA,NA,NA,NA\n"
                            "1,102,1,1,0.3,0.1,0.4,-0.2,10,9,0,1,19,15,16,0.7\n"
                            "1,103,4,4,0.1,5,0.1,5,10,9,0,1,19,15,16,0.7\n");  // misses the box
  const CongressMap m = congress_map(leg, rc, fit, 0);
  EXPECT_EQ(m.congress, 103);
  ASSERT_EQ(m.members.size(), 2u);
  EXPECT_EQ(m.members[0].id, 7);
  EXPECT_EQ(m.members[0].x, -0.3);
  EXPECT_EQ(m.members[0].y, 0.3);
  ASSERT_EQ(m.cuts.size(), 2u);
  // Spread along dimension 1 only: the vertical line through the midpoint.
  EXPECT_DOUBLE_EQ(m.cuts[0].x0, 0.2);
  EXPECT_DOUBLE_EQ(m.cuts[0].x1, 0.2);
  EXPECT_DOUBLE_EQ(std::fabs(m.cuts[0].y1 - m.cuts[0].y0), 2 * m.box);
  // Every point of a line is equally near the yea point (mid - spr) and the
  // nay point (mid + spr) under the weights (1, 0.5); its ends lie on the box.
  const double w2 = 0.25;  // 0.5 squared
  const double s1 = 0.3, m1 = 0.1, s2 = 0.4, m2 = -0.2;
  for (double a : {0.0, 0.3, 1.0}) {
    const double x = m.cuts[1].x0 + a * (m.cuts[1].x1 - m.cuts[1].x0);
    const double y = m.cuts[1].y0 + a * (m.cuts[1].y1 - m.cuts[1].y0);
    const double dyea = std::pow(x - m1 + s1, 2) + w2 * std::pow(y - m2 + s2, 2);
    const double dnay = std::pow(x - m1 - s1, 2) + w2 * std::pow(y - m2 - s2, 2);
    EXPECT_NEAR(dyea, dnay, 1e-12) << a;
  }
  for (double v : {m.cuts[1].x0, m.cuts[1].y0, m.cuts[1].x1, m.cuts[1].y1})
    EXPECT_LE(std::fabs(v), m.box + 1e-12);
  EXPECT_TRUE(std::fabs(std::fabs(m.cuts[1].x0) - m.box) < 1e-12 ||
              std::fabs(std::fabs(m.cuts[1].y0) - m.box) < 1e-12);
  EXPECT_TRUE(testing::stops_with([&] { congress_map(leg, rc, fit, 120); }, 2, "no members in congress 120"));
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
  const auto f = fit_series(fit);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].pass, 1);
  EXPECT_EQ(f[0].proportion, 0.81);
  EXPECT_EQ(f[1].gmp, 0.66);
}

TEST(PlotData, NiceTicks) {
  const struct {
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
    ASSERT_EQ(t.size(), c.want.size()) << c.lo << " " << c.hi;
    for (std::size_t k = 0; k < t.size(); ++k) EXPECT_NEAR(t[k], c.want[k], 1e-12);
  }
}

// ---- The plot command on a run ----

int sh(const std::string& cmd) {
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void run_example(const TempDir& dir, int ns) {
  for (const char* f :
       {"KESTALSTART.DAT", "CONGRESS.DAT", "RCSTART.DAT", "RCVOTES.DAT", "LEGSTART.DAT", "LEGVOTES.DAT"})
    std::filesystem::copy_file(std::filesystem::path(KESTAL_SOURCE_DIR) / "examples" / f, dir / f);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%5d%5d%5d%5d%5d%5d", ns, 1, 101, 108, 1, 2);
  testing::replace_line(dir / "KESTALSTART.DAT", 9, buf);
  if (ns == 1) testing::replace_line(dir / "KESTALSTART.DAT", 10, "  5.0000");
  ASSERT_EQ(testing::run_in(dir.path(), KESTAL_BIN, "--quiet").status, 0);
}

TEST(PlotCommand, WritesEveryFigureAndTheSvgFilesRender) {
  TempDir dir;
  run_example(dir, 2);
  const std::string out = (dir / "figs").string();
  std::string cmd = std::string("'") + KESTAL_BIN + "' plot '";
  cmd += dir.path().string() + "' --out '" + out + "' --congress 104 --id 10963,10763 > '";
  cmd += (dir / "plot.out").string() + "' 2>&1";
  ASSERT_EQ(sh(cmd), 0) << read_file(dir / "plot.out");
  const bool have_rsvg = sh("command -v rsvg-convert > /dev/null 2>&1") == 0;
  for (const char* stem : {"paths", "congress-104", "fit"}) {
    SCOPED_TRACE(stem);
    const std::filesystem::path svg = dir / "figs" / (std::string(stem) + ".svg");
    const std::filesystem::path png = dir / "figs" / (std::string(stem) + ".png");
    ASSERT_TRUE(std::filesystem::exists(svg));
    ASSERT_TRUE(std::filesystem::exists(png));
    EXPECT_EQ(read_file(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_NE(read_file(svg).find("<svg"), std::string::npos);
    EXPECT_NE(read_file(dir / "plot.out").find(svg.string()), std::string::npos);
    if (have_rsvg) {
      EXPECT_EQ(sh("rsvg-convert '" + svg.string() + "' -o '" + (dir / "r.png").string() + "' 2>/dev/null"),
                0);
      EXPECT_GT(std::filesystem::file_size(dir / "r.png"), 1000u);
    }
  }
  if (!have_rsvg) GTEST_SKIP() << "rsvg-convert is not installed: the SVG files were not rendered";
}

TEST(PlotCommand, OneDimensionDrawsNoMap) {
  TempDir dir;
  run_example(dir, 1);
  ASSERT_EQ(sh("cd '" + dir.path().string() + "' && '" + KESTAL_BIN + "' plot -q > plot.out 2>&1"), 0)
      << read_file(dir / "plot.out");
  EXPECT_TRUE(std::filesystem::exists(dir / "plots" / "paths.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "plots" / "fit.svg"));
  for (const auto& e : std::filesystem::directory_iterator(dir / "plots"))
    EXPECT_EQ(e.path().filename().string().find("congress"), std::string::npos);
  // Asking for the map all the same is an error.
  EXPECT_EQ(sh("cd '" + dir.path().string() + "' && '" + KESTAL_BIN +
               "' plot --congress 104 --out m > plot.out 2>&1"),
            2);
  EXPECT_NE(read_file(dir / "plot.out").find("the results have one dimension"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "m"));
}

TEST(PlotCommand, BadInputStopsBeforeAnyFigure) {
  TempDir dir;
  run_example(dir, 2);
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* message;
  };
  const std::string fit = read_file(dir / "fit.csv");
  const Case cases[] = {
      {"missing", [&] { std::filesystem::remove(dir / "fit.csv"); }, "kestal: cannot open *fit.csv"},
      {"not a number",
       [&] {
         std::string s = fit;
         s[s.find("\n1,legislators,") + 1] = 'x';
         testing::write_file(dir / "fit.csv", s);
       },
       "fit.csv, line 4, column 1 (pass): not a number: \"x\""},
      {"short row", [&] { testing::write_file(dir / "fit.csv", fit + "1,weights\n"); },
       "fit.csv, line 8: 2 fields, the header has 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    const int rc = sh("cd '" + dir.path().string() + "' && '" + KESTAL_BIN + "' plot > plot.out 2>&1");
    EXPECT_EQ(rc, 2);
    EXPECT_TRUE(testing::wildcard_search(read_file(dir / "plot.out"), c.message))
        << read_file(dir / "plot.out");
    EXPECT_FALSE(std::filesystem::exists(dir / "plots"));
    testing::write_file(dir / "fit.csv", fit);
  }
}

}  // namespace
}  // namespace kestal
