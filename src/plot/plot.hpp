// Figures from the tidy CSV results (never from the store), drawn with cairo
// as SVG, PNG and PDF in one look (plot/style.hpp):
//   paths      a dimension across congresses for chosen members, with their
//              intervals as outlined bands, coloured by party, labelled at
//              the right inside the frame
//   dots-C     the members of congress C ordered by dimension 1, a point and
//              its interval per member, named
//   parties    each party's median of dimension 1 by congress (a trend line
//              where it has at least 5 members, a hollow point where it
//              has fewer), and the signed distance between the medians of
//              the two largest parties
//   congress-C one congress in two dimensions: the members coloured by party,
//              a sample of the cutting lines of its roll calls, named members
//   fit        proportion correct and geometric mean probability by pass,
//              and the log-likelihood
// Every title names the chamber when the run's title (line 8 of
// KESTALSTART.DAT) names one; the parties are coloured by the program's one
// palette (parties/parties.hpp).
// Names and party names come from DIR/members.csv when it exists, intervals
// from DIR/bootstrap.csv when it exists (else +-1.96 outer-product standard
// errors, said to be several times the sampling spread), the parties' bands
// from DIR/bootstrap_parties.csv when it exists. The
// functions that map CSV rows to plotted points are separate from the
// drawing, so that the points can be checked against the files; the drawing
// returns the boxes of the labels it placed, so that their layout can be
// checked too.
#pragma once

#include <cairo.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "records/atomic_output.hpp"
#include "tidy/bootstrap_parties.hpp"
#include "tidy/tidy.hpp"

namespace kestal {

// How many cutting lines the congress map draws.
struct CutLines {
  enum Mode { kAll, kNone, kAtMost } mode = kAtMost;
  int count = 40;  // kAtMost: an evenly spaced sample when there are more
};

// "all", "none" or a count; anything else stops (exit 2).
CutLines parse_cutlines(const std::string& s);

struct PlotOptions {
  std::filesystem::path dir = ".";  // the CSV results
  std::filesystem::path out;        // the figures
  std::vector<int> ids;             // members of the time paths (--id)
  std::vector<std::string> names;   // members of the time paths (--name)
  std::vector<std::string> labels;  // members named on the map and the dot plot
  std::vector<int> congresses;      // of the maps and dot plots (empty: the last one)
  std::vector<std::string> formats{"svg", "png", "pdf"};
  std::string cutlines = "40";  // all, none or N
  int dim = 1;                  // dimension of the time paths
  std::string chamber;          // of the dot plots and maps (--chamber; empty: every chamber)
  bool quiet = false;
};

// The plot command: reads DIR/legislators.csv, rollcalls.csv and fit.csv (and
// members.csv and bootstrap.csv when they exist), draws every figure under a
// temporary name, then renames them all into `out` (created when missing)
// and lists them on standard output. Bad input or options (a missing,
// malformed or empty CSV file, an unknown member, a congress not in the
// results, --dim 2 of a one-dimensional run, an unknown format) stop with
// exit status 2 before any figure is written; a figure that cannot be drawn
// or written leaves the earlier figures as they were.
int plot_command(const PlotOptions& opt);

// ---- Data of the figures ----

// One legislator-congress row of the results, with its names and intervals.
struct MemberRow {
  int congress = 0;
  int id = 0;
  int party = 0;
  std::string name;        // the full name when members.csv exists
  std::string state;       // state abbreviation; empty when unknown
  std::string state_name;  // as legislators.csv has it
  std::string party_name;  // from the member table; empty when unknown
  // "House", "Senate", "House;Senate" in a run of more than one chamber
  // (tidy/chambers.hpp); empty in a run of one.
  std::string chamber;
  std::array<double, 2> x{};   // dimensions 1 and 2 (NaN when absent)
  std::array<double, 2> lo{};  // interval per dimension; NaN when unknown
  std::array<double, 2> hi{};
};

struct Results {
  std::string file;  // legislators.csv, for messages
  std::vector<MemberRow> rows;
  int dims = 1;
  bool bootstrap = false;       // intervals from bootstrap.csv
  int replicates = 0;           // of the bootstrap (0: unknown)
  std::vector<int> congresses;  // ascending
  std::vector<int> parties;     // codes, ascending
  std::string chamber;          // "House", "Senate" or "" (unknown)
  // The chambers the rows name (a run of more than one chamber); empty in a
  // run of one.
  std::vector<std::string> chambers;
  int degree = -1;  // the highest degree of paths.csv (-1: unknown)
  // The name of the interval, for legends: the bootstrap's kind and
  // replicates, or what the standard errors' bands are.
  std::string interval_name() const;
  // The label of a party code: its name in the member table, else the party
  // table's name, else "party CODE".
  std::string party_text(int party) const;
};

// "bootstrap KIND interval (R replicates)", KIND the default one.
std::string bootstrap_interval_name(int replicates);

// The rows of legislators.csv with the names of `members` (members.csv; may
// be null) and the intervals of `bootstrap` (bootstrap.csv; may be null).
// No rows stops (exit 2).
Results read_results(const CsvTable& legislators, const CsvTable* members, const CsvTable* bootstrap);

// The ids of the members named (case-insensitively: the whole name, or its
// family name, the part before a comma or a blank; a number is an id).
// Among the rows of `congress` only when it is not 0. A name that matches
// several members (they are listed) stops (exit 2), and so does one that
// matches nobody unless `absent_ok`; `what` names the option.
std::vector<int> ids_of_names(const Results& r, const std::vector<std::string>& names, int congress,
                              const std::string& what, bool absent_ok = false);

struct PathPoint {
  int congress = 0;
  double x = 0;           // the dimension drawn
  double lo = 0, hi = 0;  // its interval; NaN when unknown
};

struct PathSeries {
  int id = 0;
  std::string name;
  int party = 0;
  std::vector<PathPoint> points;  // by congress, ascending
};

// Dimension `dim` (1 or 2) of the members `ids` in that order (an id without
// rows stops, exit 2), or, when `ids` is empty, up to `nmax` of the
// longest-serving members taken in turn from the two parties with the most
// rows (the longest first, ties: the smaller id), in id order.
std::vector<PathSeries> path_series(const Results& r, const std::vector<int>& ids, int dim,
                                    std::size_t nmax = 12);

struct DotRow {
  int id = 0;
  int party = 0;
  bool senate = false;  // drawn as a square: a member of the Senate (only) in a plot of both chambers
  std::string label;    // the name, and the state when known
  double x = 0, lo = 0, hi = 0;
  bool named = false;  // the label is drawn
};

struct DotPlot {
  int congress = 0;
  std::vector<DotRow> rows;  // by dimension 1, ascending (ties: id)
};

// The members of `congress` by dimension 1. Every row is named in a
// congress of up to `all_named` members; in a larger one, the members of
// `labels` when given (those not in the congress are passed over), else
// about 40 spread evenly over the order (both ends among them).
DotPlot dot_plot(const Results& r, int congress, const std::vector<std::string>& labels,
                 std::size_t all_named = 110);

// A party's median is a trend (a line) in the congresses where it has at
// least this many members; with fewer, a point of its own.
inline constexpr int kPartyTrendMinMembers = 5;

struct PartyTrend {
  int party = 0;
  std::vector<int> congress;   // where the party has members, ascending
  std::vector<double> median;  // of dimension 1
  std::vector<int> members;
  std::vector<double> lo, hi;  // the bootstrap's interval of the median; NaN when unknown
  // Whether the median of congress index k is on the trend line.
  bool on_trend(std::size_t k) const { return members[k] >= kPartyTrendMinMembers; }
};

struct PartyTrends {
  std::vector<PartyTrend> parties;  // by code
  int first = 0, second = 0;        // the two parties with the most rows (first: the larger)
  // The distance is median(upper) - median(lower), {upper, lower} the two
  // parties in the order that makes it positive in most congresses (ties:
  // first - second), so that its label reads with its sign.
  int upper = 0, lower = 0;
  std::vector<int> congress;     // where both have members
  std::vector<double> distance;  // median(upper) - median(lower)
  std::vector<double> distance_lo,
      distance_hi;     // its bootstrap interval (of the signed value); NaN when unknown
  int replicates = 0;  // of bootstrap_parties.csv (0: none)
};

// The medians and the distance of the results (bootstrap_parties.csv holds
// the distance's absolute value: its interval is turned where the signed
// one is negative), with the intervals of
// `boot` (bootstrap_parties.csv; may be null). A file whose medians or
// distances are not those of the results, or whose two parties are others,
// stops (exit 2): it is of other results.
PartyTrends party_trends(const Results& r, const BootstrapParties* boot = nullptr);
// One chamber's trends (a member of both chambers in a congress counts in
// each); the chamber's name in `chamber`.
struct ChamberTrends {
  std::string chamber;
  PartyTrends trends;
};
// The trends of each chamber of a run of more than one (no bootstrap
// intervals: bootstrap_parties.csv holds those of the whole run); empty for
// a run of one chamber.
std::vector<ChamberTrends> chamber_trends(const Results& r);
// The rows of `chamber` alone (a member of both in a congress among them),
// with the title's chamber set to it; stops (exit 2) when the results have
// no chambers or none of the rows is of `chamber` (--chamber).
Results of_chamber(const Results& r, const std::string& chamber);

struct MapPoint {
  int id = 0;
  int party = 0;
  bool senate = false;  // drawn as a square: a member of the Senate (only) in a map of both chambers
  double x = 0, y = 0;
  std::string label;  // empty: not named
};

// A cutting line, clipped to the map's box.
struct CutLine {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct CongressMap {
  int congress = 0;
  std::vector<MapPoint> members;
  std::vector<CutLine> cuts;   // those drawn
  std::size_t total_cuts = 0;  // of the congress's estimated roll calls
  double box = 1.1;            // the map shows [-box, box] on both axes
};

// The congress map: its members' positions and the cutting lines of its
// estimated roll calls: the points at equal weighted distance from the yea
// outcome (midpoint - spread) and the nay outcome (midpoint + spread), i.e.
// the line through the midpoint with normal (w1^2 spread1, w2^2 spread2),
// w2 the second-dimension weight of the last row of fit.csv; of those, the
// ones `cuts` asks for (a sample: evenly spaced in roll-call order). The
// members of `labels` in the congress are named. Stops (exit 2) for one-dimensional results
// or a congress without members.
CongressMap congress_map(const Results& r, const CsvTable& rollcalls, const CsvTable& fit, int congress,
                         CutLines cuts = {}, const std::vector<std::string>& labels = {});

struct FitPoint {
  int pass = 0;
  double proportion = 0;  // proportion correct
  double gmp = 0;         // geometric mean probability
  double loglik = 0;      // the log-likelihood
};

// The fit at the end of each pass (phase "legislators") of fit.csv.
std::vector<FitPoint> fit_series(const CsvTable& fit);

// ---- Drawing ----

struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // in points, y down
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool inside(const Box& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
};

// A figure laid out and ready to be rendered in any format.
struct Figure {
  std::string stem;                 // file name without the extension
  double width = 0, height = 0;     // points
  Box frame;                        // the data frame (of the first panel)
  std::string title;                // as drawn
  std::vector<std::string> legend;  // the legend's texts, in order
  std::vector<Box> labels;          // the member labels placed
  // The point each label is joined to (the dot plot), one per label.
  std::vector<std::array<double, 2>> anchors;
  std::vector<Box> ticks;  // the tick labels
  std::function<void(cairo_t*)> paint;
};

// The paths figure's legend when it draws no band: why (the bootstrap has
// no intervals for the members drawn; a degree of 2 or more, whose paths
// have no standard errors; or rows without them).
std::string no_bands_note(const Results& r);
Figure paths_figure(const std::vector<PathSeries>& s, const Results& r, int dim);
Figure dots_figure(const DotPlot& d, const Results& r);
Figure parties_figure(const PartyTrends& t, const Results& r);
// The trends of every chamber in one panel on the one scale (solid: the
// first chamber, dashed: the second, dotted: a third), the distances below.
Figure parties_figure(const std::vector<ChamberTrends>& t, const Results& r);
Figure map_figure(const CongressMap& m, const Results& r);
Figure fit_figure(const std::vector<FitPoint>& f, const std::string& chamber = "");

// A figure's title with the chamber when it is known: "Senate: party
// medians ..." from "Party medians ...", "Senate, congress 108: members ..."
// from "Congress 108: members ...".
std::string with_chamber(const std::string& chamber, const std::string& text);

// The files of figures being written, one AtomicOutputSet: each is rendered
// under its temporary name in `dir`; commit() renames them all, or none;
// the temporary files of a set not committed are removed. A surface or a
// file that fails stops (exit 2).
class FigureWriter {
 public:
  FigureWriter(std::filesystem::path dir, std::vector<std::string> formats);
  FigureWriter(const FigureWriter&) = delete;
  FigureWriter& operator=(const FigureWriter&) = delete;
  void add(const Figure& f);
  // Renames every file into place; returns them in the order drawn.
  std::vector<std::filesystem::path> commit();

 private:
  std::filesystem::path dir_;
  std::vector<std::string> formats_;
  AtomicOutputSet files_;
  std::vector<std::filesystem::path> finals_;
};

// Positions of labels of height `h` wanted at `want` (centres), moved as
// little as the simple two-sweep rule does so that no two are nearer than h
// and all lie within [lo + h/2, hi - h/2] (when they fit at all).
std::vector<double> spread_labels(const std::vector<double>& want, double h, double lo, double hi);

// Tick positions: "nice" numbers (1, 2 or 5 times a power of ten) covering
// [lo, hi] with about `target` intervals.
std::vector<double> nice_ticks(double lo, double hi, int target = 6);

}  // namespace kestal
