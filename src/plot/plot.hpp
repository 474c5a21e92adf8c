// Figures from the tidy CSV results (never from the store): SVG and PNG with
// cairo, colour-blind-safe colours (Okabe-Ito), labelled axes with ticks and
// a legend.
//   paths.svg/.png        dimension 1 across congresses for chosen members,
//                         with +-1.96 standard-error bands, coloured by party
//   congress-C.svg/.png   one congress in two dimensions: the members coloured
//                         by party and the cutting lines of its roll calls
//   fit.svg/.png          proportion correct and geometric mean probability
//                         by pass
// The functions that map CSV rows to plotted points are separate from the
// drawing, so that the points can be checked against the files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tidy/tidy.hpp"

namespace kestal {

struct PlotOptions {
  std::filesystem::path dir = ".";  // the CSV results
  std::filesystem::path out;        // the figures
  std::vector<int> ids;             // members of the time-path figure (empty: default)
  int congress = 0;                 // congress of the map (0: the last one)
  bool quiet = false;
};

// The plot command: reads dir/legislators.csv, dir/rollcalls.csv and
// dir/fit.csv, writes the figures into `out` (created when missing) and lists
// them on standard output. A missing or malformed CSV file, an unknown --id,
// or a --congress that has no members or meets one-dimensional results stops
// with exit status 2 before any figure is written.
int plot_command(const PlotOptions& opt);

// ---- Data of the figures ----

struct PathPoint {
  int congress = 0;
  double x = 0;           // dimension 1
  double lo = 0, hi = 0;  // x -+ 1.96 se (or the bootstrap's interval); NaN when unknown
};

struct PathSeries {
  int id = 0;
  std::string name;
  int party = 0;
  std::vector<PathPoint> points;  // by congress, ascending
};

// One series per member of `ids` in that order (an id without rows stops
// with exit status 2), or, when `ids` is empty, the `nmax` members with the
// most rows (ties: the smaller id first), in id order.
std::vector<PathSeries> path_series(const CsvTable& legislators, const std::vector<int>& ids,
                                    std::size_t nmax = 12);

// The bands of the series from the bootstrap's percentile intervals
// (bootstrap.csv, dim1_lo and dim1_hi by congress and id) instead of the
// standard errors; a point without an interval there gets none. Returns the
// largest number of replicates of a row.
int bootstrap_bands(std::vector<PathSeries>& series, const CsvTable& bootstrap);

struct MapPoint {
  int id = 0;
  int party = 0;
  double x = 0, y = 0;
};

// A cutting line, clipped to the map's box.
struct CutLine {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct CongressMap {
  int congress = 0;
  std::vector<MapPoint> members;
  std::vector<CutLine> cuts;
  double box = 1.1;  // the map shows [-box, box] on both axes
};

// The congress map: its members' positions and the cutting lines of its
// estimated roll calls: the points at equal weighted distance from the yea
// outcome (midpoint - spread) and the nay outcome (midpoint + spread), i.e.
// the line through the midpoint with normal (w1^2 spread1, w2^2 spread2),
// w2 the second-dimension weight of the last row of fit.csv. Congress 0: the
// last congress of legislators.csv. Stops (exit 2) for one-dimensional
// results or a congress without members.
CongressMap congress_map(const CsvTable& legislators, const CsvTable& rollcalls, const CsvTable& fit,
                         int congress);

struct FitPoint {
  int pass = 0;
  double proportion = 0;  // proportion correct
  double gmp = 0;         // geometric mean probability
};

// The fit at the end of each pass (phase "legislators") of fit.csv.
std::vector<FitPoint> fit_series(const CsvTable& fit);

// ---- Drawing ----

// Writes stem.svg and stem.png for each figure; returns the files written.
// `band`: the legend's name of the bands.
std::vector<std::filesystem::path> draw_paths(const std::vector<PathSeries>& s,
                                              const std::filesystem::path& stem,
                                              const std::string& band = "\u00b11.96 standard error");
std::vector<std::filesystem::path> draw_map(const CongressMap& m, const std::filesystem::path& stem);
std::vector<std::filesystem::path> draw_fit(const std::vector<FitPoint>& f,
                                            const std::filesystem::path& stem);

// Tick positions: "nice" numbers (1, 2 or 5 times a power of ten) covering
// [lo, hi] with about `target` intervals.
std::vector<double> nice_ticks(double lo, double hi, int target = 6);

// The colour of a party code: Okabe-Ito blue for 100, vermillion for 200,
// the other colours of the palette in turn for the rest (by code).
struct Rgb {
  double r, g, b;
};
Rgb party_colour(int party);
// "Democrat" for 100, "Republican" for 200, otherwise "party N".
std::string party_label(int party);

}  // namespace kestal
