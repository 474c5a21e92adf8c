// `kestal report`: one self-contained HTML page to explore the results of a
// run in the browser (offline: the data, the chart libraries, the glue script
// and the styles are inline). The program reads the tidy CSV results, the
// member table, run.json and bootstrap.csv where they exist, and writes the
// data and the Vega-Lite chart definitions; web/report.js draws them with
// vega-embed and wires the controls (congress chooser, roll-call table,
// member search).
//
// The data go into <script type="application/json"> blocks, escaped for
// that context (no <, >, & or line separators in the text); the roll calls
// of each congress have a block of their own that the page parses only when
// the congress is chosen, so that a long legislature loads in seconds.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tidy/bootstrap_parties.hpp"
#include "tidy/tidy.hpp"
#include "webreport/assets.hpp"

namespace kestal::webreport {

struct ReportOptions {
  std::filesystem::path dir = ".";  // the results
  std::filesystem::path out;        // the page (default dir/report.html)
  bool quiet = false;
};

// Writes the page under a temporary name beside `out` and renames it into
// place; prints the file written unless quiet. Bad input (no results, files
// of two runs, a malformed file) stops with exit status 2 before anything is
// written, as do chart libraries that were not built in.
int report_command(const ReportOptions& opt);
// The same with the given libraries (the tests: a build without them).
int report_command(const ReportOptions& opt, const Assets& a);

// ---- Reading ----

// The files of a run as the report reads them. legislators.csv,
// rollcalls.csv and fit.csv are required; the others are read when present.
struct RunFiles {
  std::filesystem::path dir;
  CsvTable legislators, rollcalls, fit;
  std::optional<CsvTable> paths, members, bootstrap;
  std::optional<BootstrapParties> parties;  // bootstrap_parties.csv
  std::optional<nlohmann::json> run;        // run.json
  int pass = 0;                             // the pass the CSV files hold
  int dims = 1;                             // 1 or 2
};

// Reads and cross-checks the files of `dir`: every CSV of the same pass and
// the same number of dimensions, the roll calls' congresses among the
// legislators', bootstrap.csv with exactly the legislator rows, run.json an
// object with the run's dimensions. A directory without results, files of
// two runs and malformed files stop with exit status 2 naming the file.
RunFiles read_run_files(const std::filesystem::path& dir);

// ---- The data of the page ----

// One legislator-congress row as the page shows it.
struct MemberRow {
  int congress = 0, id = 0, party = 0;
  std::string name;         // the full name of the member table when it has the row
  std::string party_label;  // the party's name
  std::string state;        // state abbreviation where known, else the state name
  std::array<double, 2> dim{};
  // The interval of each coordinate: bootstrap.csv's _lo/_hi when present,
  // else the position -+ 1.96 standard errors; NaN when unknown.
  std::array<double, 2> lo{}, hi{};
  double votes = 0, errors = 0, gmp = 0;  // gmp NaN without votes
  // "House", "Senate", "House;Senate" in a run of more than one chamber
  // (tidy/chambers.hpp); empty in a run of one.
  std::string chamber;
};

std::vector<MemberRow> member_rows(const RunFiles& f);

// A party's median position in one congress (parties with at least
// kTrendMinMembers members there).
inline constexpr int kTrendMinMembers = 5;
struct TrendRow {
  int congress = 0, party = 0, members = 0;
  std::array<double, 2> median{};
};
// The distance between the medians of the two largest parties of a congress
// (most members; ties: the smaller code), per dimension.
struct DistanceRow {
  int congress = 0, first = 0, second = 0;
  std::array<double, 2> distance{};
};
std::vector<TrendRow> party_trends(const std::vector<MemberRow>& rows, int dims);
std::vector<DistanceRow> party_distances(const std::vector<MemberRow>& rows, int dims);

// The fit at the end of every pass: fit.csv's `legislators` rows, with the
// proportional reduction of error from its `apre` column, or where it has
// none, from the tallies of the estimated roll calls in rollcalls.csv
// ((minority votes - errors) / minority votes).
struct PassFit {
  int pass = 0;
  double loglik = 0, proportion = 0, apre = 0, gmp = 0;
};
std::vector<PassFit> pass_fits(const RunFiles& f);

// The warnings worth a reader's attention (a run that did not finish or did
// not converge, roll calls not estimated, rows without an interval, ...).
std::vector<std::string> run_warnings(const RunFiles& f, const std::vector<MemberRow>& rows);

// The page's main data block and the roll calls of each congress. With
// bootstrap_parties.csv the trends and the distances carry its intervals
// (lo1, hi1, ...; lo, hi) where it has them; a median or distance of the
// file that is not the results' stops (exit 2): the files are of two runs.
// A run of more than one chamber adds the members' "chamber" column, the
// list "chambers", and each chamber's trends and distances (without
// intervals) in "chamber_trends" and "chamber_distances", for the page's
// chamber filter; a run of one chamber's data are as before.
nlohmann::json page_data(const RunFiles& f);
std::map<int, nlohmann::json> rollcall_blocks(const RunFiles& f);

// The Vega-Lite definitions of the charts (their data filled in by the
// glue script where it changes: the congress map, the member path).
nlohmann::json chart_definitions(const nlohmann::json& data);

// ---- The page ----

// JSON text that can stand inside a <script> element of any type: <, >, &,
// U+2028 and U+2029 written as \u escapes (JSON.parse reads it back the same).
std::string script_json(const nlohmann::json& j);
// Text for HTML element content and attribute values (&, <, >, " and ').
std::string html_text(std::string_view s);

std::string render_page(const RunFiles& f, const Assets& a, std::string_view nonce);

}  // namespace kestal::webreport
